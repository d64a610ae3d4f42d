#include "nolda/css/syntax/identifier.hpp"

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::css::syntax::identifier {
namespace {

constexpr std::size_t kMaxHexDigits = 6;

bool is_escape_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool is_line_break(char c) { return c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<HexDigits> hex_digits(std::string_view text, std::size_t from) {
  if (from >= text.size() || !ascii::is_hex_digit(text[from])) return std::nullopt;
  char32_t value = 0;
  std::size_t at = from;
  while (at < text.size() && at - from < kMaxHexDigits && ascii::is_hex_digit(text[at]))
    value = value * 16 + static_cast<char32_t>(ascii::hex_value(text[at++]));
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
    value = utf8::kReplacementCharacter;
  return HexDigits{value, at};
}

std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone backslash at the end
    const char e = text[i + 1];
    if (is_line_break(e)) {
      i += 2;
      continue;
    }
    if (const std::optional<HexDigits> hex = hex_digits(text, i + 1)) {
      i = hex->end;
      if (i < text.size() && is_escape_space(text[i])) ++i;
      utf8::append_code_point(out, hex->code_point);
      continue;
    }
    out.push_back(e);
    i += 2;
  }
  return out;
}

}  // namespace nolda::css::syntax::identifier
