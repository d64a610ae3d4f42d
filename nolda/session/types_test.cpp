#include "nolda/session/types.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace nolda::session {
namespace {

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

TEST(HistoryLabel, FirstLineCleanedTrimmedAndCut) {
  struct Case {
    std::string words;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"  Move\tbox\nsecond line\nthird", "Movebox"},
      {"Rename layer\r\nmore", "Rename layer"},
      {"", "Change"},
      {"   \t  ", "Change"},
      {"\nafter an empty first line", "Change"},
      {"\x01\x1f\x7f", "Change"},
      {"a\u0085b\u009fc", "abc"},                  // C1 controls go too
      {"\u00a0 Set colour \u3000", "Set colour"},  // Unicode white space is trimmed
      {"ends with a lone carriage return\r", "ends with a lone carriage return"},
      {repeat("a", 80), repeat("a", 80)},
      {repeat("a", 81), repeat("a", 79) + "\u2026"},
      // Characters are counted, not bytes.
      {repeat("\u00e9", 80), repeat("\u00e9", 80)},
      {repeat("\u00e9", 81), repeat("\u00e9", 79) + "\u2026"},
      // The cut is trimmed before the ellipsis.
      {repeat("a", 77) + "  " + repeat("b", 10), repeat("a", 77) + "\u2026"},
      // An ill-formed byte cannot reach a label.
      {"bad \xff byte", "bad \ufffd byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(history_label(c.words), c.label);
  }
}

TEST(CheckUtf8, ReportsValidPrefixAndBadSequenceLength) {
  struct Case {
    std::string bytes;
    std::optional<Utf8Error> error;
  };
  const std::vector<Case> cases = {
      {"", std::nullopt},
      {"plain <p>text</p>", std::nullopt},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd", std::nullopt},
      {"ab\xff", Utf8Error{2, 1}},
      {"a\x80", Utf8Error{1, 1}},
      {"a\xc3", Utf8Error{1, std::nullopt}},
      {"a\xe2\x82", Utf8Error{1, std::nullopt}},
      {"\xf0\x9f\x98", Utf8Error{0, std::nullopt}},
      {"a\xe2\x28\xa1", Utf8Error{1, 1}},
      {"\xe2\x82\x28", Utf8Error{0, 2}},
      {"\xf0\x9f\x98"
       "A",
       Utf8Error{0, 3}},
      {"\xc0\x80", Utf8Error{0, 1}},          // over-long
      {"\xe0\x80\x80", Utf8Error{0, 1}},      // over-long
      {"\xed\xa0\x80", Utf8Error{0, 1}},      // surrogate
      {"\xf4\x90\x80\x80", Utf8Error{0, 1}},  // above U+10FFFF
      {"\xf5\x80\x80\x80", Utf8Error{0, 1}},
      {"ok \xc3\xa9 then \xc3", Utf8Error{11, std::nullopt}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(check_utf8(cases[i].bytes), cases[i].error);
  }
}

TEST(Taken, CarriesLabelFlagAndStepOrMakesAFreshStep) {
  HistoryEntry entry;
  entry.label = "Resize";
  entry.step = 42;
  entry.mergeable = true;
  EXPECT_EQ(taken(entry), (Taken{"Resize", true, 42}));

  const Taken first = taken(std::nullopt);
  const Taken second = taken(std::nullopt);
  EXPECT_EQ(first.label, "Change");
  EXPECT_FALSE(first.mergeable);
  EXPECT_LT(first.step, second.step);
}

TEST(Counters, StepsAreUniqueAcrossThreads) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::vector<std::uint64_t>> seen(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&seen, t] {
        for (int i = 0; i < kEach; ++i) seen[t].push_back(next_step());
      });
    }
  }
  std::set<std::uint64_t> all;
  for (const auto& list : seen) {
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_GE(*all.begin(), 1u);
}

TEST(Transitions, ReversedExchangesBeforeAndAfter) {
  const std::vector<MarkTransition> marks = {{"pages/a.html#n1", 0, 1}, {"k", 2, 3}};
  EXPECT_EQ(types::reversed(marks),
            (std::vector<MarkTransition>{{"pages/a.html#n1", 1, 0}, {"k", 3, 2}}));
  const std::vector<BoardTransition> boards = {{"b", {1, -2}, {30, 40}}};
  EXPECT_EQ(types::reversed(boards), (std::vector<BoardTransition>{{"b", {30, 40}, {1, -2}}}));
}

TEST(PreparedWrite, WithMarksAndBoardsReplaceTheLists) {
  PreparedWrite write;
  write.marks = {{"old", 0, 1}};
  write = with_marks(std::move(write), {{"new", 1, 0}});
  write = with_boards(std::move(write), {{"board", {0, 0}, {5, 6}}});
  EXPECT_EQ(write.marks, (std::vector<MarkTransition>{{"new", 1, 0}}));
  EXPECT_EQ(write.boards, (std::vector<BoardTransition>{{"board", {0, 0}, {5, 6}}}));
  EXPECT_EQ(write.label, "Change");
}

}  // namespace
}  // namespace nolda::session
