// UTF-8 helpers shared by every reader and editor.
//
// Texts are byte strings that are meant to be UTF-8 but may hold ill-formed bytes; no
// function here fails on them. Decoding turns each ill-formed byte into U+FFFD and moves
// on by one byte; trimming and ASCII case helpers leave such bytes as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nolda::utf8 {

// A character boundary is offset 0, the text's length, or an offset inside the text whose
// byte is not a continuation byte (0x80..0xBF). An offset beyond the length never is.
constexpr bool is_char_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The nearest boundary at or before `offset` (clamped to the length).
std::size_t floor_char_boundary(std::string_view text, std::size_t offset);

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One decoded code point and how many bytes it took.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool operator==(const Decoded&) const = default;
};

// Decodes the code point that starts at `offset`. A well-formed sequence (shortest
// form, no surrogates, at most U+10FFFF) gives its code point and length 1..4. Anything
// else, including a sequence cut short by the end of the text or by a byte that cannot
// continue it, gives U+FFFD with length 1. At or past the end: U+FFFD with length 0.
Decoded decode_at(std::string_view text, std::size_t offset);

// The length (1..4) of the well-formed sequence that starts at `offset`, or 0 when the
// bytes there do not form one or `offset` is at or past the end.
std::size_t sequence_length(std::string_view text, std::size_t offset);

// Whether all of `text` is well-formed UTF-8: shortest forms only, no surrogates, nothing
// above U+10FFFF.
bool is_valid(std::string_view text);

// Where the first ill-formed sequence of `text` starts (the length of its well-formed
// prefix), or nothing when all of it is well-formed, for callers that say where a text
// stops being UTF-8.
std::optional<std::size_t> first_invalid(std::string_view text);

// How many bytes from `offset` make one ill-formed sequence: the lead byte and the bytes
// after it that fit a sequence it could start, up to the first that does not (1 to 3; a
// byte that leads nothing is 1 alone). Nothing when the text ends before such a sequence
// could be completed, or at or past the end. At a well-formed sequence, its length.
std::optional<std::size_t> ill_formed_length(std::string_view text, std::size_t offset);

// `text` with every ill-formed sequence (as `ill_formed_length` measures it, a cut-off tail
// as one) replaced by U+FFFD: the text form of bytes that are shown but need not be kept.
std::string replace_invalid(std::string_view text);

// Appends the UTF-8 form of `code_point`; a surrogate or a value above U+10FFFF appends
// U+FFFD instead.
void append_code_point(std::string& out, char32_t code_point);

// The Unicode White_Space property.
constexpr bool is_unicode_whitespace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The text without Unicode whitespace at its start, its end, or both. The result views
// the same bytes as `text`; ill-formed bytes are not whitespace and stop the trimming.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string_view trim_unicode_whitespace(std::string_view text);

// Full Unicode case mapping of UTF-8 text in the root locale (no language rules), where
// one character may become several: "ß" upper-cases to "SS", "İ" lower-cases to "i̇"
// (i and U+0307). Ill-formed bytes are copied through unchanged.
std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);
// Default full case folding, for caseless comparison: "ß" and "SS" both fold to "ss".
std::string case_fold_full(std::string_view text);

}  // namespace nolda::utf8
