#include "nolda/core/utf8.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nolda::utf8 {
namespace {

TEST(Utf8, CharBoundaries) {
  std::string_view s = "a\xC3\xA9z";  // a, e-acute (two bytes), z
  EXPECT_TRUE(is_char_boundary(s, 0));
  EXPECT_TRUE(is_char_boundary(s, 1));
  EXPECT_FALSE(is_char_boundary(s, 2));
  EXPECT_TRUE(is_char_boundary(s, 3));
  EXPECT_TRUE(is_char_boundary(s, 4));
  EXPECT_FALSE(is_char_boundary(s, 5));
  EXPECT_EQ(floor_char_boundary(s, 2), 1u);
  EXPECT_EQ(floor_char_boundary(s, 9), 4u);
}

// Shows bytes as a readable escape string in failure traces.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\')
      out.push_back(c);
    else
      out += fmt::format("\\x{:02X}", b);
  }
  return out;
}

TEST(Utf8, DecodeAt) {
  struct Case {
    std::string_view text;
    std::size_t offset;
    Decoded want;
  };
  const Case cases[] = {
      // Well-formed, at each length's smallest and largest value.
      {"A", 0, {U'A', 1}},
      {std::string_view("\0", 1), 0, {0, 1}},
      {"\x7F", 0, {0x7F, 1}},
      {"\xC2\x80", 0, {0x80, 2}},
      {"\xDF\xBF", 0, {0x7FF, 2}},
      {"\xE0\xA0\x80", 0, {0x800, 3}},
      {"\xED\x9F\xBF", 0, {0xD7FF, 3}},  // just below the surrogates
      {"\xEE\x80\x80", 0, {0xE000, 3}},  // just above them
      {"\xEF\xBF\xBD", 0, {0xFFFD, 3}},  // a real U+FFFD takes 3 bytes
      {"\xEF\xBF\xBF", 0, {0xFFFF, 3}},
      {"\xF0\x90\x80\x80", 0, {0x10000, 4}},
      {"\xF4\x8F\xBF\xBF", 0, {0x10FFFF, 4}},
      {"a\xC3\xA9z", 1, {0xE9, 2}},
      {"a\xC3\xA9z", 3, {U'z', 1}},
      {"\xF0\x9F\x98\x80!", 0, {0x1F600, 4}},
      // Ill-formed: one U+FFFD per byte.
      {"\x80", 0, {kReplacementCharacter, 1}},              // lone continuation
      {"a\xC3\xA9z", 2, {kReplacementCharacter, 1}},        // inside a character
      {"\xC0\x80", 0, {kReplacementCharacter, 1}},          // overlong NUL
      {"\xC1\xBF", 0, {kReplacementCharacter, 1}},          // overlong
      {"\xE0\x9F\xBF", 0, {kReplacementCharacter, 1}},      // overlong 3-byte
      {"\xED\xA0\x80", 0, {kReplacementCharacter, 1}},      // surrogate D800
      {"\xED\xBF\xBF", 0, {kReplacementCharacter, 1}},      // surrogate DFFF
      {"\xF0\x8F\xBF\xBF", 0, {kReplacementCharacter, 1}},  // overlong 4-byte
      {"\xF4\x90\x80\x80", 0, {kReplacementCharacter, 1}},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, {kReplacementCharacter, 1}},
      {"\xFF", 0, {kReplacementCharacter, 1}},
      {"\xE2\x82", 0, {kReplacementCharacter, 1}},  // cut short by the end
      {"\xE2\x82"
       "A",
       0,
       {kReplacementCharacter, 1}},  // cut short by an ASCII byte
      {"\xF0\x9F\x98", 0, {kReplacementCharacter, 1}},
      {"\xC3\xC3\xA9", 0, {kReplacementCharacter, 1}},  // lead followed by a lead
      // At or past the end.
      {"", 0, {kReplacementCharacter, 0}},
      {"ab", 2, {kReplacementCharacter, 0}},
      {"ab", 7, {kReplacementCharacter, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", escaped(c.text), c.offset));
    Decoded got = decode_at(c.text, c.offset);
    EXPECT_EQ(got.code_point, c.want.code_point);
    EXPECT_EQ(got.length, c.want.length);
    // A well-formed sequence has its length; an ill-formed one (one byte of U+FFFD) none.
    const bool ill_formed = c.want.code_point == kReplacementCharacter && c.want.length == 1;
    EXPECT_EQ(sequence_length(c.text, c.offset), ill_formed ? 0 : c.want.length);
  }
}

// Where a text stops being UTF-8, and how long its first ill-formed sequence is.
TEST(Utf8, FirstInvalid) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> offset;  // of the first ill-formed sequence
    std::optional<std::size_t> length;  // of that sequence; nothing when cut short by the end
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"plain ASCII, longer than eight bytes", std::nullopt, std::nullopt},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", std::nullopt, std::nullopt},
      {"ab\xFF", 2, 1},
      {"a\x80", 1, 1},             // a lone continuation byte
      {"\xC0\x80", 0, 1},          // over-long
      {"\xE0\x80\x80", 0, 1},      // over-long: the second byte does not fit
      {"\xED\xA0\x80", 0, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 1},  // leads nothing
      {"a\xE2\x28\xA1", 1, 1},
      {"\xE2\x82\x28", 0, 2},
      {"\xF0\x9F\x98\x28", 0, 3},
      {"a\xC3", 1, std::nullopt},  // cut short by the end
      {"\xF0\x9F\x98", 0, std::nullopt},
      {"\xFF", 0, 1},  // alone at the end, yet it leads nothing
      // Past runs of ASCII long enough for the eight-byte steps, and after a character
      // that straddles one.
      {"0123456789abcdef\xFF", 16, 1},
      {"0123456\xC3\xA9"
       "89abcdefgh\xC3",
       19, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escaped(c.text));
    EXPECT_EQ(first_invalid(c.text), c.offset);
    EXPECT_EQ(is_valid(c.text), !c.offset.has_value());
    if (c.offset) {
      EXPECT_EQ(ill_formed_length(c.text, *c.offset), c.length);
    }
  }
  // At a well-formed sequence, its length; at or past the end, nothing.
  EXPECT_EQ(ill_formed_length("a\xE2\x82\xAC", 1), 3u);
  EXPECT_EQ(ill_formed_length("ab", 2), std::nullopt);
}

// Walking a text with decode_at visits every byte once and resynchronises after each
// ill-formed byte.
TEST(Utf8, DecodeWalk) {
  const std::string_view text =
      "a\xC3\xA9\xE2\x82\xAC\xE2\x82"
      "b\xF0\x9F\x98\x80\xFF";
  const std::vector<char32_t> want = {U'a',
                                      0xE9,
                                      0x20AC,
                                      kReplacementCharacter,
                                      kReplacementCharacter,
                                      U'b',
                                      0x1F600,
                                      kReplacementCharacter};
  std::vector<char32_t> got;
  for (std::size_t at = 0; at < text.size();) {
    Decoded d = decode_at(text, at);
    ASSERT_GE(d.length, 1u);
    got.push_back(d.code_point);
    at += d.length;
  }
  EXPECT_EQ(got, want);
}

TEST(Utf8, AppendCodePointRoundTrips) {
  const char32_t valid[] = {0,      0x41,   0x7F,   0x80,    0x7FF,   0x800,   0xD7FF,
                            0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
  for (char32_t c : valid) {
    SCOPED_TRACE(fmt::format("U+{:04X}", static_cast<std::uint32_t>(c)));
    std::string s;
    append_code_point(s, c);
    Decoded d = decode_at(s, 0);
    EXPECT_EQ(d.code_point, c);
    EXPECT_EQ(d.length, s.size());
  }
  for (char32_t c :
       {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    SCOPED_TRACE(fmt::format("U+{:04X}", static_cast<std::uint32_t>(c)));
    std::string s = "x";
    append_code_point(s, c);
    EXPECT_EQ(s, "x\xEF\xBF\xBD");
  }
}

TEST(Utf8, UnicodeWhitespaceIsTheWhiteSpaceProperty) {
  const char32_t yes[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                          0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  const char32_t no[] = {0x00,
                         0x08,
                         0x0E,
                         0x1C,
                         0x1F,
                         0x21,
                         0x84,
                         0x86,
                         0x9F,
                         0xA1,
                         0x167F,
                         0x1681,
                         0x180E /* no longer a space */,
                         0x1FFF,
                         0x200B /* zero width */,
                         0x2027,
                         0x202A,
                         0x202E,
                         0x2030,
                         0x205E,
                         0x2060,
                         0x2FFF,
                         0x3001,
                         0xFEFF /* byte-order mark */,
                         0xFFFD,
                         0x110000};
  for (char32_t c : yes)
    EXPECT_TRUE(is_unicode_whitespace(c)) << fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
  for (char32_t c : no)
    EXPECT_FALSE(is_unicode_whitespace(c))
        << fmt::format("U+{:04X}", static_cast<std::uint32_t>(c));
  // Every code point agrees with ICU's White_Space property.
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    if (is_unicode_whitespace(static_cast<char32_t>(c)) != static_cast<bool>(u_isUWhiteSpace(c))) {
      ADD_FAILURE() << fmt::format("U+{:04X} disagrees with ICU", c);
      break;
    }
  }
}

TEST(Utf8, Trim) {
  struct Case {
    std::string_view text;
    std::string_view start, end, both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\n\v\f\r", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"  a b  ", "a b  ", "  a b", "a b"},
      // U+3000 ideographic space, U+00A0 no-break space, U+2028 line separator, U+0085.
      {"\xE3\x80\x80x\xC2\xA0", "x\xC2\xA0", "\xE3\x80\x80x", "x"},
      {"\xE2\x80\xA8\xC2\x85x y\xE2\x80\xA9\xE2\x80\x8A", "x y\xE2\x80\xA9\xE2\x80\x8A",
       "\xE2\x80\xA8\xC2\x85x y", "x y"},
      // Not whitespace: zero-width space, byte-order mark.
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B",
       "\xE2\x80\x8Bx\xE2\x80\x8B"},
      {"\xEF\xBB\xBF x", "\xEF\xBB\xBF x", "\xEF\xBB\xBF x", "\xEF\xBB\xBF x"},
      // Lone bytes 0x85 and 0xA0 are ill-formed, not U+0085 or U+00A0; they stop trimming.
      {" \x85 x \xA0 ", "\x85 x \xA0 ", " \x85 x \xA0", "\x85 x \xA0"},
      // A cut-short sequence before trailing spaces stays, and so does its lead byte.
      {"x\xE3\x80 ", "x\xE3\x80 ", "x\xE3\x80", "x\xE3\x80"},
      // The tail bytes of U+3000 after a stray lead byte still form U+3000.
      {"x\xE3\xE3\x80\x80", "x\xE3\xE3\x80\x80", "x\xE3", "x\xE3"},
      {"\xC2\xA0", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escaped(c.text));
    std::string_view s = trim_start(c.text);
    std::string_view e = trim_end(c.text);
    std::string_view b = trim_unicode_whitespace(c.text);
    EXPECT_EQ(escaped(s), escaped(c.start));
    EXPECT_EQ(escaped(e), escaped(c.end));
    EXPECT_EQ(escaped(b), escaped(c.both));
    // Results view the input's own bytes.
    EXPECT_EQ(s.data() + s.size(), c.text.data() + c.text.size());
    EXPECT_EQ(e.data(), c.text.data());
    EXPECT_TRUE(b.data() >= c.text.data() && b.data() + b.size() <= c.text.data() + c.text.size());
  }
}

TEST(Utf8, FullCaseMapping) {
  struct Case {
    std::string_view text, lower, upper, fold;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!", "hello, world 42!"},
      // ß upper-cases to two letters and folds to "ss"; it has no lower-case change.
      {"stra\xC3\x9F"
       "e",
       "stra\xC3\x9F"
       "e",
       "STRASSE", "strasse"},
      // İ lower-cases and folds to i followed by a combining dot above (no Turkish rule).
      {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0", "i\xCC\x87"},
      // Root locale: I lowers to i and i uppers to I.
      {"Ii", "ii", "II", "ii"},
      // Final sigma lower-cases to ς at the end of a word; folding does not look at context.
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x91",
       "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82 \xCF\x83\xCE\xB1",
       "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x91",
       "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83 \xCF\x83\xCE\xB1"},
      // The ligature ﬁ becomes two letters when upper-cased or folded.
      {"\xEF\xAC\x81", "\xEF\xAC\x81", "FI", "fi"},
      // ŉ upper-cases to ʼN.
      {"\xC5\x89", "\xC5\x89", "\xCA\xBCN", "\xCA\xBCn"},
      // Letters outside the Basic Multilingual Plane: Deseret 𐐀 / 𐐨.
      {"\xF0\x90\x90\x80\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8\xF0\x90\x90\xA8",
       "\xF0\x90\x90\x80\xF0\x90\x90\x80", "\xF0\x90\x90\xA8\xF0\x90\x90\xA8"},
      // Ill-formed bytes pass through unchanged between mapped letters.
      {"a\xFF"
       "B\xC3"
       "c\xED\xA0\x80"
       "D",
       "a\xFF"
       "b\xC3"
       "c\xED\xA0\x80"
       "d",
       "A\xFF"
       "B\xC3"
       "C\xED\xA0\x80"
       "D",
       "a\xFF"
       "b\xC3"
       "c\xED\xA0\x80"
       "d"},
      // NUL bytes are text like any other.
      {std::string_view("A\0b", 3), std::string_view("a\0b", 3), std::string_view("A\0B", 3),
       std::string_view("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escaped(c.text));
    EXPECT_EQ(escaped(to_lower_full(c.text)), escaped(c.lower));
    EXPECT_EQ(escaped(to_upper_full(c.text)), escaped(c.upper));
    EXPECT_EQ(escaped(case_fold_full(c.text)), escaped(c.fold));
  }
  // Caseless comparison through folding.
  EXPECT_EQ(case_fold_full("STRASSE"), case_fold_full("stra\xC3\x9F"
                                                      "e"));
}

}  // namespace
}  // namespace nolda::utf8

namespace nolda::utf8 {
namespace {

TEST(Utf8, ReplaceInvalidKeepsGoodTextAndMarksEachBadSequenceOnce) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain/é.html", "plain/é.html"},
      {"a\xff"
       "b",
       "a\uFFFD"
       "b"},
      {"\xe2\x82", "\uFFFD"},  // cut short at the end
      {"\xe2\x82x", "\uFFFDx"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},  // an over-long form is two bad bytes
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(replace_invalid(text), want);
  }
}

}  // namespace
}  // namespace nolda::utf8
