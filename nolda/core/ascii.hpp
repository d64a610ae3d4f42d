// ASCII helpers for text that is matched by ASCII rules (tag and attribute names, CSS
// keywords, hex escapes): only A-Z and a-z are folded; every other byte, ASCII or not, is
// compared and kept as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nolda::ascii {

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
std::string lower(std::string_view text);
void lower_in_place(std::string& text);

bool equals_ci(std::string_view a, std::string_view b);
bool starts_with_ci(std::string_view text, std::string_view prefix);
// The first offset at or after `from` where `needle` occurs in `haystack`, ignoring
// ASCII case; npos when there is none or `from` is past the end. An empty needle is
// found at `from`.
std::size_t find_ci(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// The value 0..15 of a hex digit (either case), or -1 for any other byte.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr bool is_hex_digit(char c) { return hex_value(c) >= 0; }

}  // namespace nolda::ascii
