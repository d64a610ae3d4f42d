#include "nolda/text/text.hpp"

#include <gtest/gtest.h>

#include "nolda/test_support/edit_check.hpp"
#include "nolda/text/charref.hpp"

namespace nolda::text {
namespace {

TEST(TextSingleEdit, IsMinimalAndLandsAsLateAsPossible) {
  struct Case {
    const char* name;
    std::string_view old_text;
    std::string_view new_text;
    Span span;
    std::string_view replacement;
  };
  const Case cases[] = {
      {"append one character", "abc", "abcd", {3, 3}, "d"},
      {"remove the last character", "abcd", "abc", {3, 4}, ""},
      {"remove the middle of a symmetric word", "aba", "aa", {1, 2}, ""},
      {"three equal letters to two", "aaa", "aa", {2, 3}, ""},
      {"two equal letters to three", "aa", "aaa", {2, 2}, "a"},
      {"prefix and suffix never overlap", "abab", "ab", {2, 4}, ""},
      {"from empty", "", "xyz", {0, 0}, "xyz"},
      {"to empty", "xyz", "", {0, 3}, ""},
      {"replacement in the middle", "hello world", "hello there", {6, 11}, "there"},
      // é (C3 A9) to è (C3 A8): the shared first byte does not split the character.
      {"accent sharing a first byte", "caf\xC3\xA9", "caf\xC3\xA8", {3, 5}, "\xC3\xA8"},
      // € (E2 82 AC) to ₭ (E2 82 AD) inside text: both bytes of the common prefix and the
      // differing last byte stay one character.
      {"three-byte characters", "a\u20ACb", "a\u20ADb", {1, 4}, "\xE2\x82\xAD"},
      // Common trailing continuation bytes do not pull the suffix into a character:
      // é (C3 A9) to © (C2 A9).
      {"shared last byte", "x\xC3\xA9", "x\xC2\xA9", {1, 3}, "\xC2\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = edit::compute_single_edit(c.old_text, c.new_text);
    ASSERT_TRUE(got.has_value());
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->span, c.span);
    EXPECT_EQ((*got)->replacement, c.replacement);
    EXPECT_EQ(test_support::edit_check::check_valid_list(c.old_text, {**got}), c.new_text);
  }
  auto equal = edit::compute_single_edit("same", "same");
  ASSERT_TRUE(equal.has_value());
  EXPECT_FALSE(equal->has_value());
}

// Any two texts: the one edit turns the old text into the new, sits on character boundaries
// and cannot be shrunk.
TEST(TextSingleEdit, RandomTextsRoundTrip) {
  for (std::uint32_t seed = 1; seed <= 500; ++seed) {
    SCOPED_TRACE(fmt::format("seed {}", seed));
    test_support::edit_check::RandomEdits random(seed);
    const std::string a = random.text(10);
    const std::string b = seed % 3 == 0 ? a : random.text(10);
    auto got = edit::compute_single_edit(a, b);
    ASSERT_TRUE(got.has_value());
    if (a == b) {
      EXPECT_FALSE(got->has_value());
      continue;
    }
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(test_support::edit_check::check_valid_list(a, {**got}), b);
    test_support::edit_check::check_compose(a, {**got}, {});
    if (HasFailure()) break;
  }
}

// Writes text back into a double-quoted attribute value.
std::string escape_attribute(std::string_view piece) {
  std::string out;
  for (char c : piece) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

TEST(TextDecodedEdit, ReplacesOnlyTheRawBytesThatChange) {
  struct Case {
    const char* name;
    std::string_view raw;
    ByteOffset base;
    std::string_view wanted;
    DecodedEdit want;
  };
  const Case cases[] = {
      {"last character after a reference", "x&amp;y", 100, "x&z", {"z", "x&amp;z", {106, 107}}},
      {"character before a reference", "x&amp;y", 0, "w&y", {"w", "w&amp;y", {0, 1}}},
      {"new ampersand is escaped", "ab", 10, "a&b", {"&amp;", "a&amp;b", {11, 11}}},
      {"reference removed", "a&quot;b", 0, "ab", {"", "ab", {1, 7}}},
      {"numeric reference kept when its neighbour changes",
       "&#65;B",
       0,
       "AC",
       {"C", "&#65;C", {5, 6}}},
      // The raw text "&amp" (no semicolon) reads as itself. Appending ";" naively would make
      // a reference that reads as "&"; the piece widens to the start, where the encoder
      // escapes the ampersand, and is then narrowed to the bytes that differ.
      {"widened until it reads back", "&amp", 7, "&amp;", {";amp;", "&amp;amp;", {11, 11}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decoded_edit(c.raw, c.base, c.wanted, escape_attribute);
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(**got, c.want);
    EXPECT_EQ(text::charref::decode_entities((*got)->source), c.wanted);
    // The planned edit applied to the raw fragment gives the new fragment.
    Edit local{Span{(*got)->span.start - c.base, (*got)->span.end - c.base}, (*got)->text};
    EXPECT_EQ(test_support::edit_check::check_valid_list(c.raw, {local}), (*got)->source);
  }
}

TEST(TextDecodedEdit, NoEditWhenTheDecodedTextIsUnchanged) {
  for (std::string_view raw : {"&#65;&amp;", "A&", "plain", ""}) {
    SCOPED_TRACE(raw);
    const std::string wanted = text::charref::decode_entities(raw).str();
    auto got = decoded_edit(raw, 3, wanted, escape_attribute);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
  }
}

TEST(TextDecodedEdit, Failures) {
  // An encoder that escapes nothing can never write a literal "&amp;".
  auto identity = [](std::string_view piece) { return std::string(piece); };
  auto none = decoded_edit("&amp", 0, "&amp;", identity);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), DecodedEditError{NoRoundTrip{}});
  EXPECT_EQ(none.error().to_string(),
            "no splice of this fragment reads back as the requested text");

  // The span would end beyond the 4 GiB limit.
  auto big = decoded_edit("abc", 4294967294u, "abd", escape_attribute);
  ASSERT_FALSE(big.has_value());
  EXPECT_EQ(big.error(), DecodedEditError{text::span::OffsetTooLarge{4294967296u}});
  EXPECT_EQ(fmt::format("{}", big.error()), "byte offset 4294967296 exceeds the 4 GiB file limit");

  EXPECT_EQ((DecodedEditError{NotABoundary{7}}).to_string(),
            "decoded offset 7 is not a boundary between whole units");
  EXPECT_EQ(DecodedEditError::from(SpanError::inverted(5, 3)).to_string(),
            "span end 3 precedes start 5");
}

// Random raw fragments and wanted texts: whenever an edit is planned, splicing it into the
// fragment gives its `source`, which decodes to the wanted text.
TEST(TextDecodedEdit, RandomFragmentsReadBack) {
  static constexpr std::string_view kPieces[] = {"a",        "&amp;",  "&", "&lt;",   ";",
                                                 "\xC3\xA9", "&#233;", "b", "&#x26;", "amp"};
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(fmt::format("seed {}", seed));
    test_support::edit_check::RandomEdits random(seed);
    std::string raw;
    for (std::size_t i = random.pick(0, 6); i > 0; --i) raw += kPieces[random.pick(0, 9)];
    std::string wanted;
    for (std::size_t i = random.pick(0, 6); i > 0; --i) wanted += kPieces[random.pick(0, 9)];
    auto got = decoded_edit(raw, 50, wanted, escape_attribute);
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    if (!got->has_value()) {
      EXPECT_EQ(text::charref::decode_entities(raw), wanted);
      continue;
    }
    const DecodedEdit& e = **got;
    EXPECT_EQ(text::charref::decode_entities(e.source), wanted);
    ASSERT_GE(e.span.start, 50u);
    Edit local{Span{e.span.start - 50, e.span.end - 50}, e.text};
    EXPECT_EQ(test_support::edit_check::check_valid_list(raw, {local}), e.source);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace nolda::text
