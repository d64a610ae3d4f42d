// Reading the tables of a design system's guide `DESIGN.md` and deciding what a cell that
// names a theme variable becomes after a theme change. The row-by-row rewrite that walks a
// table with these lives with the theme write that keeps the guide in step.
//
// A table row is a line that starts with `|`; its cells sit between the `|`s. A cell that
// is one code span (`` `--brand` ``) is a code cell; the guide writes variable names and
// their values that way, and only code cells are ever rewritten.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/css/scope_values.hpp"

namespace nolda::session::theme::design_guide {

// A code cell: the text between its backticks and where that text lies in the line.
struct Cell {
  std::string text;
  std::uint32_t start = 0;  // byte offsets within the line, end exclusive
  std::uint32_t end = 0;
  bool operator==(const Cell&) const = default;
};

// The cells of one line, left to right: a code cell, or nothing for any other cell. A line
// that is not a table row (after trimming it does not start with `|`) has no cells.
std::vector<std::optional<Cell>> cells(std::string_view line);

// What a cell leaves for the cell to its right.
namespace left {
struct Nothing {  // no variable to the left
  bool operator==(const Nothing&) const = default;
};
struct Variable {  // a variable: its name in the old theme and in the new one
  std::string before;
  std::string after;
  bool operator==(const Variable&) const = default;
};
struct Removed {  // a variable the change removed
  std::string name;
  bool operator==(const Removed&) const = default;
};
struct Unaliased {  // the variable shown no longer points at another one
  bool operator==(const Unaliased&) const = default;
};
}  // namespace left
using Left = std::variant<left::Nothing, left::Variable, left::Removed, left::Unaliased>;

// What happens to one cell.
namespace cell_edit {
struct Keep {
  bool operator==(const Keep&) const = default;
};
struct Dash {  // the cell, backticks included, becomes "—"
  bool operator==(const Dash&) const = default;
};
struct Text {  // new text between the backticks
  std::string text;
  bool operator==(const Text&) const = default;
};
}  // namespace cell_edit
using CellEdit = std::variant<cell_edit::Keep, cell_edit::Dash, cell_edit::Text>;

struct Change {
  CellEdit cell;
  Left left;
  bool operator==(const Change&) const = default;

  // The change of a cell naming `name`, given the system's values in the old theme
  // (`before`) and the new one (`after`) and the rename the change made (old, new): the
  // renamed variable takes its new name; a variable the change removed becomes a dash;
  // anything else is kept.
  static Change variable(const css::scope_values::Values& before,
                         const css::scope_values::Values& after,
                         const std::optional<std::pair<std::string, std::string>>& rename,
                         std::string_view name);
};

// The state after a cell showing `before` in the old theme and `after` in the new one.
Left same(std::string_view before, std::string_view after);

}  // namespace nolda::session::theme::design_guide
