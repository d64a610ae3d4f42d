// The design systems of the library: listing, naming, details, menus and examples.
// The feature's commands, as its rows of the command table.
#pragma once

#include <span>

#include "nolda-app/backend/command_row.hpp"

namespace nolda_app::design_systems::commands {

// The feature's rows of the command table, in the table's order.
std::span<const backend::CommandRow> rows();

}  // namespace nolda_app::design_systems::commands
