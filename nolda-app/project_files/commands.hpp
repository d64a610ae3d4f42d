// The pages, folders and files of a project, the resources served from it and its assets.
// The feature's commands, as its rows of the command table.
#pragma once

#include <span>

#include "nolda-app/backend/command_row.hpp"

namespace nolda_app::project_files::commands {

// The feature's rows of the command table, in the table's order.
std::span<const backend::CommandRow> rows();

}  // namespace nolda_app::project_files::commands
