#include "nolda/session/theme/design_guide.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::session::theme::design_guide {
namespace {

using css::model::Stylesheet;
using css::scope_values::Values;
using Cells = std::vector<std::optional<Cell>>;

TEST(DesignGuideCells, ReadsCodeCellsWithTheirPlaceInTheLine) {
  struct Case {
    const char* line;
    Cells expected;
  };
  const Case cases[] = {
      // A variable name in code and plain text beside it.
      {"| `--brand` | Brand colour |", {Cell{"--brand", 3, 10}, std::nullopt}},
      {"|`--a`|`#fff`|", {Cell{"--a", 2, 5}, Cell{"#fff", 8, 12}}},
      {"  | `x` |  ", {Cell{"x", 5, 6}}},
      {"| `--a` |\r\n", {Cell{"--a", 3, 6}}},
      {"| `--a` |\n", {Cell{"--a", 3, 6}}},
      // Doubled pipes at the ends are one edge; an empty piece in between is a cell.
      {"||`a`||`b`||", {Cell{"a", 3, 4}, std::nullopt, Cell{"b", 8, 9}}},
      // A code span holding another backtick is no code cell.
      {"| `a`b` | `c` |", {std::nullopt, Cell{"c", 11, 12}}},
      {"| `` |", {Cell{"", 3, 3}}},
      {"| ` |", {std::nullopt}},
      {"| `a` text |", {std::nullopt}},
      {"|---|:---:|", {std::nullopt, std::nullopt}},
      {"|", {std::nullopt}},
      // Non-ASCII text and white space count in bytes.
      {"| `—` | \xC2\xA0`é`\xC2\xA0 |", {Cell{"—", 3, 6}, Cell{"é", 13, 15}}},
      // Not a table row.
      {"text | `--a` |", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Cells got = cells(c.line);
    EXPECT_EQ(got, c.expected);
    for (const auto& cell : got) {
      if (!cell) continue;
      EXPECT_EQ(std::string_view(c.line).substr(cell->start, cell->end - cell->start), cell->text);
    }
  }
}

Values values_of(std::string_view css, std::optional<std::string_view> system = std::nullopt) {
  return Values::of(*Stylesheet::parse(css).value, system);
}

TEST(DesignGuideChange, DecidesTheCellOfAVariable) {
  const Values before = values_of(":root { --a: 1; --b: 2; --old: 3 }");
  const Values after = values_of(":root { --a: 10; --new: 3; --c: 4 }");
  const std::optional<std::pair<std::string, std::string>> rename =
      std::make_pair(std::string("--old"), std::string("--new"));
  struct Case {
    const char* name;
    std::optional<std::pair<std::string, std::string>> rename;
    std::string cell;
    Change expected;
  };
  const Case cases[] = {
      {"renamed, though the old name is gone",
       rename,
       "--old",
       {cell_edit::Text{"--new"}, left::Variable{"--old", "--new"}}},
      {"removed", rename, "--b", {cell_edit::Dash{}, left::Removed{"--b"}}},
      {"removed when no rename was made",
       std::nullopt,
       "--old",
       {cell_edit::Dash{}, left::Removed{"--old"}}},
      {"changed value", rename, "--a", {cell_edit::Keep{}, left::Variable{"--a", "--a"}}},
      {"added", rename, "--c", {cell_edit::Keep{}, left::Variable{"--c", "--c"}}},
      {"unknown to both", rename, "--zzz", {cell_edit::Keep{}, left::Variable{"--zzz", "--zzz"}}},
      {"the new name itself",
       rename,
       "--new",
       {cell_edit::Keep{}, left::Variable{"--new", "--new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Change::variable(before, after, c.rename, c.cell), c.expected);
  }
}

TEST(DesignGuideChange, DesignSystemValuesFallBackOnTheRoot) {
  // A name the system takes from the root scope is a variable of the system; removing it
  // from the root removes it from the system too.
  const Values before = values_of(":root { --base: 1 } [data-design-system=\"x\"] { --a: 2 }", "x");
  const Values after = values_of(":root { } [data-design-system=\"x\"] { --a: 2 }", "x");
  EXPECT_EQ(Change::variable(before, after, std::nullopt, "--base"),
            (Change{cell_edit::Dash{}, left::Removed{"--base"}}));
  EXPECT_EQ(Change::variable(before, after, std::nullopt, "--a"),
            (Change{cell_edit::Keep{}, left::Variable{"--a", "--a"}}));
}

TEST(DesignGuideChange, SameComparesNothing) {
  EXPECT_EQ(same("--a", "--b"), Left(left::Variable{"--a", "--b"}));
  EXPECT_EQ(same("", ""), Left(left::Variable{"", ""}));
}

}  // namespace
}  // namespace nolda::session::theme::design_guide
