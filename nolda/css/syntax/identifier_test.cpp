#include "nolda/css/syntax/identifier.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nolda::css::syntax::identifier {
namespace {

TEST(CssIdentifier, HexDigitsStopAtSixAndMapWhatNoCharacterHolds) {
  struct Case {
    std::string_view text;
    std::size_t from;
    std::optional<HexDigits> digits;
  };
  const Case cases[] = {
      {"\\41 b", 1, HexDigits{U'A', 3}},
      {"\\00004142", 1, HexDigits{U'A', 7}},  // a seventh digit is not read
      {"\\aBcD", 1, HexDigits{0xABCD, 5}},
      {"\\0", 1, HexDigits{0xFFFD, 2}},
      {"\\dfff", 1, HexDigits{0xFFFD, 5}},
      {"\\110000", 1, HexDigits{0xFFFD, 7}},
      {"\\g", 1, std::nullopt},
      {"\\", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hex_digits(c.text, c.from), c.digits);
  }
}

TEST(ScanSelectors, DecodeCssIdentifier) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain-name", "plain-name"},
      {"\\31 23", "123"},
      {"a\\ b", "a b"},
      {"\\1F600", "\xF0\x9F\x98\x80"},
      {"\\D800x", "\xEF\xBF\xBDx"},
      {"\\0", "\xEF\xBF\xBD"},
      {"\\110000", "\xEF\xBF\xBD"},
      {"\\10FFFF", "\xF4\x8F\xBF\xBF"},
      {"abc\\", "abc"},
      {"\\", ""},
      {"\\.", "."},
      {"\\\\", "\\"},
      // One whitespace character after the digits is consumed, a CR LF pair is not one.
      {"\\41\r\nB", "A\nB"},
      {"\\41\tB", "AB"},
      {"\\41  B", "A B"},
      // A seventh hex digit is an ordinary character.
      {"\\0000411", "A1"},
      // A backslash before a line break drops both.
      {"a\\\nb", "ab"},
      {"a\\\fb", "ab"},
      {"a\\\rb", "ab"},
      // Multi-byte characters pass through, escaped or not.
      {"\\\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"\\e9", "\xC3\xA9"},
      {"\\7FF\\800", "\xDF\xBF\xE0\xA0\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(decode(c.in), c.out);
  }
}

}  // namespace
}  // namespace nolda::css::syntax::identifier
