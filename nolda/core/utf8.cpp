#include "nolda/core/utf8.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringoptions.h>
#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace nolda::utf8 {

std::size_t floor_char_boundary(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  while (offset > 0 && !is_char_boundary(text, offset)) --offset;
  return offset;
}

namespace {

// How the bytes from an offset inside the text measure up as one UTF-8 sequence.
struct Checked {
  std::size_t length = 0;   // of the well-formed sequence there (1..4), or 0
  std::size_t fitting = 0;  // bytes that fit a sequence, up to the first that does not
  bool cut_short = false;   // every byte fit, but the text ended before the sequence did
};

// The lead byte gives the sequence's length and the range its second byte must fall in,
// narrowed for E0, ED, F0 and F4 to exclude overlong forms, surrogates and values above
// U+10FFFF; later bytes are continuation bytes.
Checked check_at(std::string_view text, std::size_t offset) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {1, 1, false};
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return {0, 1, false};  // a continuation byte, C0, C1 or F5..FF
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (offset + i >= text.size()) return {0, i, true};
    const unsigned char b = byte(i);
    if (i == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF)) return {0, i, false};
  }
  return {length, length, false};
}

}  // namespace

Decoded decode_at(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return {kReplacementCharacter, 0};
  const std::size_t length = check_at(text, offset).length;
  if (length == 0) return {kReplacementCharacter, 1};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[offset + i]); };
  // The lead byte keeps 7, 5, 4 or 3 bits of the code point; each later byte adds 6.
  constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = byte(0) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return {c, length};
}

std::size_t sequence_length(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return 0;
  return check_at(text, offset).length;
}

std::optional<std::size_t> first_invalid(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Runs of ASCII are the common case: step over eight bytes at a time.
    while (at + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      if (word & 0x8080808080808080ull) break;
      at += 8;
    }
    if (at >= text.size()) break;
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = check_at(text, at).length;
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

bool is_valid(std::string_view text) { return !first_invalid(text).has_value(); }

std::optional<std::size_t> ill_formed_length(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return std::nullopt;
  const Checked checked = check_at(text, offset);
  if (checked.cut_short) return std::nullopt;
  return checked.fitting;
}

void append_code_point(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view trim_start(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded d = decode_at(text, at);
    // An ill-formed byte decodes to U+FFFD, which is not whitespace.
    if (!is_unicode_whitespace(d.code_point)) break;
    at += d.length;
  }
  return text.substr(at);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // The character that ends at `end`, if a well-formed one does: decode from the
    // boundary before it and check that it reaches exactly `end`.
    const std::size_t start = floor_char_boundary(text, end - 1);
    const Decoded d = decode_at(text, start);
    if (start + d.length != end || !is_unicode_whitespace(d.code_point)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  return trim_end(trim_start(text));
}

namespace {

enum class CaseMapping { Lower, Upper, Fold };

// ICU takes 32-bit lengths; longer texts are mapped in pieces. A piece ends after an
// ASCII space or line break where there is one near the limit (so that context-sensitive
// mappings such as the final sigma see whole words), else at a character boundary.
constexpr std::size_t kPieceLimit = std::size_t{1} << 28;
constexpr std::size_t kBreakSearch = std::size_t{1} << 20;

std::size_t piece_end(std::string_view text, std::size_t start) {
  if (text.size() - start <= kPieceLimit) return text.size();
  const std::size_t limit = start + kPieceLimit;
  for (std::size_t i = limit; i > limit - kBreakSearch; --i) {
    const char c = text[i - 1];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') return i;
  }
  const std::size_t boundary = floor_char_boundary(text, limit);
  return boundary > start ? boundary : limit;
}

std::string map_case(std::string_view text, CaseMapping mapping) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = piece_end(text, start);
    const std::string_view piece = text.substr(start, end - start);
    const icu::StringPiece source(piece.data(), static_cast<int32_t>(piece.size()));
    std::string mapped;
    icu::StringByteSink<std::string> sink(&mapped);
    UErrorCode status = U_ZERO_ERROR;
    switch (mapping) {
      case CaseMapping::Lower:
        icu::CaseMap::utf8ToLower("", 0, source, sink, nullptr, status);
        break;
      case CaseMapping::Upper:
        icu::CaseMap::utf8ToUpper("", 0, source, sink, nullptr, status);
        break;
      case CaseMapping::Fold:
        icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, source, sink, nullptr, status);
        break;
    }
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    // No other failure is expected for a piece of this size; should one occur, the piece
    // is kept as it was, as ill-formed bytes are.
    out.append(U_SUCCESS(status) ? std::string_view(mapped) : piece);
    start = end;
  }
  return out;
}

}  // namespace

std::string to_lower_full(std::string_view text) { return map_case(text, CaseMapping::Lower); }
std::string to_upper_full(std::string_view text) { return map_case(text, CaseMapping::Upper); }
std::string case_fold_full(std::string_view text) { return map_case(text, CaseMapping::Fold); }

std::string replace_invalid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t good = sequence_length(text, at);
    if (good > 0) {
      out.append(text.substr(at, good));
      at += good;
      continue;
    }
    out.append("\xEF\xBF\xBD");
    at += ill_formed_length(text, at).value_or(text.size() - at);
  }
  return out;
}

}  // namespace nolda::utf8
