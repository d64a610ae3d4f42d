#include "nolda/core/ascii.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace nolda::ascii {
namespace {

// Bytes as printable ASCII with every other byte as \xNN, for failure messages.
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

TEST(Ascii, AsciiLower) {
  struct Case {
    std::string_view text, want;
  };
  const Case cases[] = {
      {"", ""},
      {"HeLLo WORLD 123", "hello world 123"},
      {"AZaz", "azaz"},
      // Neighbours of the letter ranges stay.
      {"@[`{", "@[`{"},
      // Non-ASCII letters and bytes stay: À, İ, ill-formed 0xC1.
      {"\xC3\x80 \xC4\xB0 \xC1", "\xC3\x80 \xC4\xB0 \xC1"},
      {"Content-TYPE: Text/HTML", "content-type: text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(escaped(c.text));
    EXPECT_EQ(lower(c.text), c.want);
    std::string in_place(c.text);
    lower_in_place(in_place);
    EXPECT_EQ(in_place, c.want);
  }
  EXPECT_EQ(lower('Q'), 'q');
  EXPECT_EQ(lower('@'), '@');
  EXPECT_EQ(lower('\xC3'), '\xC3');
}

TEST(Ascii, AsciiCaseInsensitiveComparison) {
  struct Case {
    std::string_view a, b;
    bool equal, starts;  // equals_ci(a, b), starts_with_ci(a, b)
  };
  const Case cases[] = {
      {"", "", true, true},
      {"x", "", false, true},
      {"", "x", false, false},
      {"abc", "ABC", true, true},
      {"aBc", "AbC", true, true},
      {"abc", "abd", false, false},
      {"abc", "ab", false, true},
      {"ab", "abc", false, false},
      {"Content-Type", "content-", false, true},
      // A fold by setting bit 0x20 would wrongly match these.
      {"@", "`", false, false},
      {"[", "{", false, false},
      {"^", "~", false, false},
      // Non-ASCII is compared byte for byte: é and É differ.
      {"\xC3\xA9", "\xC3\x89", false, false},
      {"\xC3\xA9", "\xC3\xA9", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} | {}", escaped(c.a), escaped(c.b)));
    EXPECT_EQ(equals_ci(c.a, c.b), c.equal);
    EXPECT_EQ(equals_ci(c.b, c.a), c.equal);
    EXPECT_EQ(starts_with_ci(c.a, c.b), c.starts);
  }
}

TEST(Ascii, FindAsciiCaseInsensitive) {
  constexpr std::size_t npos = std::string_view::npos;
  struct Case {
    std::string_view haystack, needle;
    std::size_t from, want;
  };
  const Case cases[] = {
      {"Hello World", "WORLD", 0, 6},
      {"Hello World", "world", 6, 6},
      {"Hello World", "world", 7, npos},
      {"Hello World", "o", 0, 4},
      {"Hello World", "O", 5, 7},
      {"Hello World", "", 3, 3},
      {"Hello World", "", 11, 11},
      {"Hello World", "", 12, npos},
      {"Hello World", "x", 99, npos},
      {"", "", 0, 0},
      {"", "a", 0, npos},
      {"ab", "abc", 0, npos},
      {"aaab", "AAB", 0, 1},  // a false start must not skip the real one
      {"abcABCabc", "ABC", 1, 3},
      {"abcABCabc", "cab", 0, 2},
      {"x-Y", "-y", 0, 1},  // first needle byte is not a letter
      {"a@b`c", "`C", 0, 3},
      {"a@b`c", "@B", 0, 1},
      {"<SCRIPT>", "<script", 0, 0},
      {"caf\xC3\xA9 CAF\xC3\xA9", "caf\xC3\xA9", 1, 6},
      {"caf\xC3\x89", "caf\xC3\xA9", 0, npos},
      {"tail match", "TCH", 0, 7},
      {"Aa", "a", 0, 0},  // the nearer of the two cases
      {"aA", "A", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} in {} from {}", escaped(c.needle), escaped(c.haystack), c.from));
    EXPECT_EQ(find_ci(c.haystack, c.needle, c.from), c.want);
  }
}

// Against a plain reference search on random texts over a small alphabet that mixes
// cases and the bytes next to the letter ranges.
TEST(Ascii, FindAsciiCaseInsensitiveMatchesReference) {
  const std::string alphabet = "aAbB@`[{";
  std::mt19937 rng(12345);
  auto random_text = [&](std::size_t max_len) {
    std::string s(rng() % (max_len + 1), ' ');
    for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
    return s;
  };
  auto reference = [](std::string_view h, std::string_view n, std::size_t from) -> std::size_t {
    if (from > h.size()) return std::string_view::npos;
    for (std::size_t i = from; i + n.size() <= h.size(); ++i) {
      bool ok = true;
      for (std::size_t j = 0; j < n.size() && ok; ++j) {
        char x = h[i + j], y = n[j];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        ok = x == y;
      }
      if (ok) return i;
    }
    return std::string_view::npos;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string h = random_text(24);
    std::string n = random_text(3);
    std::size_t from = rng() % (h.size() + 2);
    ASSERT_EQ(find_ci(h, n, from), reference(h, n, from))
        << "needle " << n << " in " << h << " from " << from;
  }
}

TEST(Ascii, HexValue) {
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(hex_value(c), c - '0');
  for (char c = 'a'; c <= 'f'; ++c) EXPECT_EQ(hex_value(c), c - 'a' + 10);
  for (char c = 'A'; c <= 'F'; ++c) EXPECT_EQ(hex_value(c), c - 'A' + 10);
  for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC3'}) {
    EXPECT_EQ(hex_value(c), -1);
    EXPECT_FALSE(is_hex_digit(c));
  }
}

}  // namespace
}  // namespace nolda::ascii
