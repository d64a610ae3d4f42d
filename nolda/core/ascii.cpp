#include "nolda/core/ascii.hpp"

#include <cstring>

namespace nolda::ascii {

std::string lower(std::string_view text) {
  std::string out(text);
  lower_in_place(out);
  return out;
}

void lower_in_place(std::string& text) {
  for (char& c : text) c = lower(c);
}

bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ci(text.substr(0, prefix.size()), prefix);
}

std::size_t find_ci(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  if (needle.size() > haystack.size() - from) return std::string_view::npos;
  const std::size_t last = haystack.size() - needle.size();  // last possible start
  const char first_lower = lower(needle[0]);
  const char first_upper = (first_lower >= 'a' && first_lower <= 'z')
                               ? static_cast<char>(first_lower - 32)
                               : first_lower;
  const std::string_view rest = needle.substr(1);
  std::size_t at = from;
  while (at <= last) {
    // Jump to the next candidate first byte with memchr; for a letter, to the nearer of
    // its two cases.
    const char* base = haystack.data() + at;
    const std::size_t span = last - at + 1;
    const char* hit = static_cast<const char*>(std::memchr(base, first_lower, span));
    if (first_upper != first_lower) {
      const std::size_t upper_span = hit ? static_cast<std::size_t>(hit - base) : span;
      if (const char* up = static_cast<const char*>(std::memchr(base, first_upper, upper_span)))
        hit = up;
    }
    if (!hit) return std::string_view::npos;
    at += static_cast<std::size_t>(hit - base);
    if (equals_ci(haystack.substr(at + 1, rest.size()), rest)) return at;
    ++at;
  }
  return std::string_view::npos;
}

}  // namespace nolda::ascii
