#include "nolda/session/theme/beside.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/test_support/edit_check.hpp"

namespace nolda::session::theme::beside {
namespace {

Edit edit_of(std::uint32_t start, std::uint32_t end, std::string_view text) {
  return Edit::make(Span{start, end}, text);
}

HistoryEntry entry(std::vector<Edit> edits, std::uint64_t step, bool present = true,
                   std::optional<std::uint64_t> group = std::nullopt) {
  return HistoryEntry{group, std::move(edits), std::nullopt, step, present};
}

std::string describe(const std::vector<HistoryEntry>& stack) {
  std::string out;
  for (const auto& e : stack)
    out += fmt::format("\n  step {} present {} group {} {}", e.step, e.present,
                       e.group ? fmt::format("{}", *e.group) : "-",
                       test_support::edit_check::describe(e.edits));
  return out;
}

TEST(ThemeHistoryCarried, Cases) {
  struct Case {
    const char* name;
    std::vector<HistoryEntry> stack;  // oldest first
    Edit outside;
    std::vector<HistoryEntry> expected;
  };
  const Case cases[] = {
      {"an insertion at the very start moves every edit that ends after it",
       {entry({edit_of(0, 0, "p"), edit_of(4, 6, "")}, 1), entry({edit_of(3, 5, "xy")}, 2)},
       edit_of(0, 0, "ZZ"),
       {entry({edit_of(0, 0, "p"), edit_of(6, 8, "")}, 1), entry({edit_of(5, 7, "xy")}, 2)}},
      {"an edit exactly covering an entry's edit drops it and the empty entry",
       {entry({edit_of(6, 7, "")}, 1), entry({edit_of(2, 4, "ab")}, 2)},
       edit_of(2, 4, "zz"),
       {entry({edit_of(6, 7, "")}, 1)}},
      {"an entry of a group stays without edits",
       {entry({edit_of(6, 7, "")}, 1), entry({edit_of(2, 4, "ab")}, 2, true, 3)},
       edit_of(2, 4, "zz"),
       {entry({edit_of(6, 7, "")}, 1), entry({}, 2, true, 3)}},
      {"an edit straddling the region's start ends the history there",
       {entry({edit_of(0, 1, "")}, 1), entry({edit_of(1, 3, "q")}, 2),
        entry({edit_of(8, 9, "k")}, 3)},
       edit_of(2, 4, ""),
       {entry({edit_of(6, 7, "k")}, 3)}},
      {"an edit straddling the region's end ends the history there",
       {entry({edit_of(3, 6, "q")}, 1)},
       edit_of(2, 4, "x"),
       {}},
      {"an insertion straddled by an entry edit is a conflict",
       {entry({edit_of(1, 5, "")}, 1)},
       edit_of(3, 3, "x"),
       {}},
      {"an entry edit that inserts where the region ends moves after it",
       {entry({edit_of(4, 4, "i")}, 1)},
       edit_of(2, 4, "xyz"),
       {entry({edit_of(5, 5, "i")}, 1)}},
      {"an entry edit that inserts where an insertion goes stays before it",
       {entry({edit_of(3, 3, "i")}, 1)},
       edit_of(3, 3, "xyz"),
       {entry({edit_of(3, 3, "i")}, 1)}},
      {"an insertion makes a missing state present",
       {entry({edit_of(0, 3, "")}, 1, false)},
       edit_of(3, 3, "x"),
       {entry({edit_of(0, 3, "")}, 1, true)}},
      {"a deletion leaves a missing state missing",
       {entry({edit_of(0, 3, "")}, 1, false)},
       edit_of(3, 4, ""),
       {entry({edit_of(0, 3, "")}, 1, false)}},
      {"an edit inside the region widens it for older entries",
       {entry({edit_of(10, 11, "t")}, 1), entry({edit_of(9, 10, "")}, 2),
        entry({edit_of(6, 7, "xyz")}, 3)},
       edit_of(5, 8, ""),
       {entry({edit_of(6, 7, "t")}, 1)}},
      {"an empty stack stays empty", {}, edit_of(0, 0, "x"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = carried(c.stack, c.outside);
    EXPECT_EQ(got, c.expected) << "got" << describe(got) << "\nexpected" << describe(c.expected);
  }
}

TEST(ThemeHistoryCarried, KeepsGroupSystemAndStep) {
  const SystemPart system{"brand", GuidePart{std::make_pair("--a", "--b"), std::nullopt}};
  const std::vector<HistoryEntry> stack = {
      HistoryEntry{8, {edit_of(9, 10, "z")}, system, 41, true}};
  const auto got = carried(stack, edit_of(0, 2, ""));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (HistoryEntry{8, {edit_of(7, 8, "z")}, system, 41, true}));
}

// The carried history walked back from the edited text passes through the old states with
// the outside edit's bytes in place of the region, and ends where the old history ended.
TEST(ThemeHistoryCarried, CarriedStepsStillLeadBack) {
  const std::string current = "0123456789";
  // Oldest first. Undoing the newest step takes out the "23" it inserted; undoing the older
  // one turns the "9" of the text before the newest step back into "Q".
  const std::vector<HistoryEntry> stack = {entry({edit_of(7, 8, "Q")}, 1),
                                           entry({edit_of(2, 4, "")}, 2)};
  const Edit outside = edit_of(6, 8, "ABC");
  auto after_outside = text::edit::apply_edits(current, {outside});
  ASSERT_TRUE(after_outside.has_value());
  ASSERT_EQ(*after_outside, "012345ABC89");

  const auto got = carried(stack, outside);
  ASSERT_EQ(got.size(), 2u) << describe(got);
  EXPECT_EQ(got[1].edits, stack[1].edits);                         // before the region: unchanged
  EXPECT_EQ(got[0].edits, std::vector<Edit>{edit_of(8, 9, "Q")});  // after it: moved
  auto one_back = text::edit::apply_edits(*after_outside, got[1].edits);
  ASSERT_TRUE(one_back.has_value());
  EXPECT_EQ(*one_back, "0145ABC89");  // "01456789" with "67" given to the outside edit
  auto two_back = text::edit::apply_edits(*one_back, got[0].edits);
  ASSERT_TRUE(two_back.has_value());
  EXPECT_EQ(*two_back, "0145ABC8Q");
}

}  // namespace
}  // namespace nolda::session::theme::beside
