// Edits on the canvas: history, nodes, text, layout, gestures, boards, comments, the theme and
// fonts. The feature's commands, as its rows of the command table.
#pragma once

#include <span>

#include "nolda-app/backend/command_row.hpp"

namespace nolda_app::canvas_edits::commands {

// The feature's rows of the command table, in the table's order.
std::span<const backend::CommandRow> rows();

}  // namespace nolda_app::canvas_edits::commands
