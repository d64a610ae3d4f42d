// CSS escapes: the one decoder of identifiers (and of string and URL contents) as written,
// and the hex digits of an escape, which the tokenizer reads the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nolda::css::syntax::identifier {

// The hex digits of an escape: up to six, from `from` (just after the backslash).
struct HexDigits {
  char32_t code_point = 0;  // U+FFFD for zero, a surrogate or a value above U+10FFFF
  std::size_t end = 0;      // just after the last digit
  bool operator==(const HexDigits&) const = default;
};

// The hex digits at `from`; nothing when `from` holds no hex digit.
std::optional<HexDigits> hex_digits(std::string_view text, std::size_t from);

// `text` (an identifier, or a URL or string value without its quotes) with CSS escapes
// decoded: a hex escape of up to six digits (plus one following whitespace byte; a CR LF
// pair is two) gives its code point, with zero, surrogates and values above U+10FFFF as
// U+FFFD; a backslash before a line break drops both; a backslash at the end is dropped; a
// backslash before any other byte gives that byte. Bytes outside escapes are kept as they
// are. Never fails.
std::string decode(std::string_view text);

}  // namespace nolda::css::syntax::identifier
