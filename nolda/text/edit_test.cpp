#include "nolda/text/edit.hpp"

#include <gtest/gtest.h>

#include "nolda/test_support/edit_check.hpp"

namespace nolda::text::edit {
namespace {

Edit ed(ByteOffset start, ByteOffset end, std::string_view text) {
  return Edit::make(Span{start, end}, text);
}

TEST(EditApply, AppliesInSpanOrderWhateverTheListOrder) {
  struct Case {
    const char* name;
    std::string_view source;
    std::vector<Edit> edits;
    std::string_view want;
  };
  const Case cases[] = {
      {"empty list copies", "hello", {}, "hello"},
      {"empty source, insertion", "", {ed(0, 0, "x")}, "x"},
      {"replacement", "hello world", {ed(6, 11, "there")}, "hello there"},
      {"deletion", "hello world", {ed(5, 11, "")}, "hello"},
      {"append at length", "abc", {ed(3, 3, "d")}, "abcd"},
      {"two edits in order", "0123456789", {ed(1, 2, "x"), ed(5, 7, "")}, "0x234789"},
      {"two edits reversed", "0123456789", {ed(5, 7, ""), ed(1, 2, "x")}, "0x234789"},
      {"touching spans", "0123456789", {ed(2, 4, "A"), ed(4, 6, "B")}, "01AB6789"},
      {"insertion before a replacement at one offset",
       "0123456789",
       {ed(5, 8, "R"), ed(5, 5, "I")},
       "01234IR89"},
      {"insertion after a replacement's end",
       "0123456789",
       {ed(5, 8, "R"), ed(8, 8, "I")},
       "01234RI89"},
      {"multi-byte text", "a\u00E9b", {ed(1, 3, "e")}, "aeb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = apply_edits(c.source, c.edits);
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    EXPECT_EQ(*got, c.want);
    test_support::edit_check::check_valid_list(c.source, c.edits);
  }
}

TEST(EditApply, RefusesBadListsWithTheFirstFailureInSpanOrder) {
  struct Case {
    const char* name;
    std::string_view source;
    std::vector<Edit> edits;
    ApplyError want;
    std::string_view sentence;
  };
  const std::string_view ten = "0123456789";
  // "é" is two bytes at 1..3, "€" three bytes at 3..6.
  const std::string_view accents = "a\u00E9\u20ACz";
  const Case cases[] = {
      {"past the end",
       ten,
       {ed(8, 11, "")},
       {PastEnd{Span{8, 11}, 10}},
       "edit 8..11 reaches past the end of a 10-byte input"},
      {"start inside a character",
       accents,
       {ed(2, 3, "")},
       {InsideCharacter{2}},
       "edit boundary 2 is inside a multi-byte character"},
      {"end inside a character",
       accents,
       {ed(3, 5, "")},
       {InsideCharacter{5}},
       "edit boundary 5 is inside a multi-byte character"},
      {"start reported before end",
       accents,
       {ed(2, 4, "")},
       {InsideCharacter{2}},
       "edit boundary 2 is inside a multi-byte character"},
      {"two insertions at one offset",
       ten,
       {ed(4, 4, "a"), ed(4, 4, "b")},
       {IdenticalSpan{Span{4, 4}}},
       "two edits target the identical span 4..4; the result would depend on their order"},
      {"identical replacements",
       ten,
       {ed(2, 5, "a"), ed(2, 5, "a")},
       {IdenticalSpan{Span{2, 5}}},
       "two edits target the identical span 2..5; the result would depend on their order"},
      {"insertion strictly inside a replacement",
       ten,
       {ed(7, 7, "x"), ed(5, 10, "y")},
       {Overlap{Span{5, 10}, Span{7, 7}}},
       "edits 5..10 and 7..7 overlap"},
      {"overlapping replacements",
       ten,
       {ed(4, 8, "x"), ed(2, 5, "y")},
       {Overlap{Span{2, 5}, Span{4, 8}}},
       "edits 2..5 and 4..8 overlap"},
      {"bounds checked before overlaps",
       ten,
       {ed(1, 5, ""), ed(2, 3, ""), ed(9, 12, "")},
       {PastEnd{Span{9, 12}, 10}},
       "edit 9..12 reaches past the end of a 10-byte input"},
      {"first failure in span order",
       ten,
       {ed(9, 12, ""), ed(8, 11, "")},
       {PastEnd{Span{8, 11}, 10}},
       "edit 8..11 reaches past the end of a 10-byte input"},
      {"an edit built without its checked constructor",
       ten,
       {Edit{Span{5, 3}, "x"}},
       {PastEnd{Span{5, 3}, 10}},
       "edit 5..3 reaches past the end of a 10-byte input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = apply_edits(c.source, c.edits);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.want);
    EXPECT_EQ(got.error().to_string(), c.sentence);
    EXPECT_EQ(fmt::format("{}", got.error()), c.sentence);
    // invert validates the same way.
    auto inv = invert(c.source, c.edits);
    ASSERT_FALSE(inv.has_value());
    EXPECT_EQ(inv.error(), c.want);
  }
  EXPECT_EQ(ApplyError{ComposeMismatch{}}.to_string(),
            "the composed edits do not reproduce the two-pass result");
}

TEST(EditApply, AnEditEndingAtTheLengthIsAccepted) {
  auto got = apply_edits("0123456789", {ed(8, 10, "!")});
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "01234567!");
}

TEST(EditInvert, GivesOneInversePerEditInSpanOrder) {
  const std::string_view source = "0123456789";
  std::vector<Edit> edits = {ed(6, 9, ""), ed(0, 0, "ab"), ed(2, 4, "XYZ")};
  auto inv = invert(source, edits);
  ASSERT_TRUE(inv.has_value());
  // After "ab" is inserted at 0 (+2) and 2..4 grows by one (+1), 6..9 starts at 9.
  EXPECT_EQ(*inv, (std::vector<Edit>{ed(0, 2, ""), ed(4, 7, "23"), ed(9, 9, "678")}));
  EXPECT_EQ(invert(source, {}).value(), std::vector<Edit>{});
  test_support::edit_check::check_valid_list(source, edits);
}

TEST(EditCompose, Cases) {
  struct Case {
    const char* name;
    std::string_view source;
    std::vector<Edit> first;
    std::vector<Edit> second;
    std::vector<Edit> want;
  };
  const Case cases[] = {
      {"two empty lists", "abc", {}, {}, {}},
      {"only a first list", "abcdef", {ed(1, 2, "X")}, {}, {ed(1, 2, "X")}},
      {"only a second list", "abcdef", {}, {ed(1, 2, "X")}, {ed(1, 2, "X")}},
      // "hello" inserted at 3, then "ell" replaced by "ipp": one insertion of "hippo".
      {"second edit inside inserted text",
       "abcdef",
       {ed(3, 3, "hello")},
       {ed(4, 7, "ipp")},
       {ed(3, 3, "hippo")}},
      {"second list undoes the first", "abcdef", {ed(1, 3, "XYZW")}, {ed(1, 5, "bc")}, {}},
      // "X" replaces "c" (2..3); the second list replaces "d" just after it. The region is
      // widened to the first edit's span, merged with it and trimmed.
      {"second edit just after the first's text",
       "abcdef",
       {ed(2, 3, "X")},
       {ed(3, 4, "Y")},
       {ed(2, 4, "XY")}},
      {"second edit touching the first's start",
       "abcdef",
       {ed(2, 3, "X")},
       {ed(1, 2, "Y")},
       {ed(1, 3, "YX")}},
      {"apart edits stay apart",
       "abcdefghij",
       {ed(1, 2, "X")},
       {ed(6, 7, "Y")},
       {ed(1, 2, "X"), ed(6, 7, "Y")}},
      {"second edit in a gap after growth",
       "abcdefghij",
       {ed(0, 0, "123")},
       {ed(9, 10, "G")},
       {ed(0, 0, "123"), ed(6, 7, "G")}},
      // "abaa" becomes "abaaa": the region 1..2 ("a" to "ba") is trimmed to an insertion.
      {"widened region trimmed back", "aaaa", {ed(1, 2, "b")}, {ed(2, 2, "a")}, {ed(1, 1, "b")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = compose(c.source, c.first, c.second);
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    EXPECT_EQ(*got, c.want) << test_support::edit_check::describe(*got);
    test_support::edit_check::check_compose(c.source, c.first, c.second);
  }
}

TEST(EditCompose, ReportsAFailingPassUnchangedFirstPassFirst) {
  const std::string_view source = "0123456789";
  auto bad_first = compose(source, {ed(8, 11, "")}, {ed(50, 60, "")});
  ASSERT_FALSE(bad_first.has_value());
  EXPECT_EQ(bad_first.error(), (ApplyError{PastEnd{Span{8, 11}, 10}}));
  // The middle text is 12 bytes long.
  auto bad_second = compose(source, {ed(0, 0, "ab")}, {ed(3, 3, "x"), ed(3, 3, "y")});
  ASSERT_FALSE(bad_second.has_value());
  EXPECT_EQ(bad_second.error(), (ApplyError{IdenticalSpan{Span{3, 3}}}));
  auto past_middle = compose(source, {ed(0, 2, "")}, {ed(9, 9, "x")});
  ASSERT_FALSE(past_middle.has_value());
  EXPECT_EQ(past_middle.error(), (ApplyError{PastEnd{Span{9, 9}, 8}}));
}

// Random lists over multi-byte text: every valid list applies, inverts and re-applies
// cleanly, and composing any two consecutive lists gives the two-pass text.
TEST(EditInvariants, RandomListsAndCompositions) {
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    SCOPED_TRACE(fmt::format("seed {}", seed));
    test_support::edit_check::RandomEdits random(seed);
    const std::string source = random.text(12);
    const std::vector<Edit> first = random.edits(source, 4);
    const std::string middle = test_support::edit_check::check_valid_list(source, first);
    const std::vector<Edit> second = random.edits(middle, 4);
    test_support::edit_check::check_valid_list(middle, second);
    test_support::edit_check::check_compose(source, first, second);
    // A list followed by its own inverse composes to nothing.
    auto inverse = invert(source, first);
    ASSERT_TRUE(inverse.has_value());
    auto round = compose(source, first, *inverse);
    ASSERT_TRUE(round.has_value()) << round.error().to_string();
    EXPECT_TRUE(round->empty()) << test_support::edit_check::describe(*round);
    if (HasFailure()) break;
  }
}

// Random lists that may be invalid: apply and invert refuse exactly the same lists with the
// same error, and a refusal is never a crash or a partial text.
TEST(EditInvariants, RandomListsValidateAlike) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(fmt::format("seed {}", seed));
    test_support::edit_check::RandomEdits random(seed);
    const std::string source = random.text(8);
    std::vector<Edit> edits;
    const std::size_t n = random.pick(1, 3);
    for (std::size_t i = 0; i < n; ++i) {
      auto a = static_cast<ByteOffset>(random.pick(0, source.size() + 2));
      auto b = static_cast<ByteOffset>(random.pick(a, source.size() + 2));
      edits.push_back(ed(a, b, random.text(2)));
    }
    auto applied = apply_edits(source, edits);
    auto inverse = invert(source, edits);
    ASSERT_EQ(applied.has_value(), inverse.has_value());
    if (!applied) {
      EXPECT_EQ(applied.error(), inverse.error());
    } else {
      test_support::edit_check::check_valid_list(source, edits);
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace nolda::text::edit
