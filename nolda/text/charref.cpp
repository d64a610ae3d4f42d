#include "nolda/text/charref.hpp"

#include <cstdint>
#include <optional>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::text::charref {
namespace {

// How many bytes the UTF-8 sequence begun by `lead` claims (1 for a byte that cannot lead).
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

int digit_value(char c, unsigned radix) {
  const int v = ascii::hex_value(c);
  return v >= 0 && static_cast<unsigned>(v) < radix ? v : -1;
}

// Digits with one optional leading "+", nothing else, at most 32 bits.
std::optional<std::uint32_t> parse_number(std::string_view digits, unsigned radix) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int d = digit_value(c, radix);
    if (d < 0) return std::nullopt;
    value = value * radix + static_cast<unsigned>(d);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The character a reference body stands for, or nothing when it is not a reference.
std::optional<char32_t> decode_body(std::string_view body) {
  if (body == "amp") return U'&';
  if (body == "lt") return U'<';
  if (body == "gt") return U'>';
  if (body == "quot") return U'"';
  if (body == "apos") return U'\'';
  if (body == "nbsp") return U'\u00A0';
  if (body == "ndash") return U'\u2013';
  if (body == "mdash") return U'\u2014';
  if (body.size() < 2 || body.front() != '#') return std::nullopt;
  std::optional<std::uint32_t> value;
  if (body[1] == 'x' || body[1] == 'X') {
    value = parse_number(body.substr(2), 16);
  } else {
    value = parse_number(body.substr(1), 10);
  }
  if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(*value);
}

constexpr std::size_t kMaxBody = 9;

}  // namespace

DecodedWithOffsets decode_with_offsets(std::string_view raw) {
  DecodedWithOffsets out;
  out.text.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    out.offsets.emplace_back(out.text.size(), i);
    if (raw[i] != '&') {
      // Copy the whole character; a malformed sequence is copied byte by byte so that a
      // following "&" is never swallowed.
      std::size_t len = sequence_length(static_cast<unsigned char>(raw[i]));
      std::size_t j = i + 1;
      while (j < raw.size() && j - i < len && (static_cast<unsigned char>(raw[j]) & 0xC0) == 0x80) {
        ++j;
      }
      out.text.append(raw.substr(i, j - i));
      i = j;
      continue;
    }
    // Only the first ";" after the "&" ends a body, and a body longer than kMaxBody never
    // counts, so the search need not look further than that.
    std::string_view window = raw.substr(i + 1, kMaxBody + 1);
    std::size_t semi = window.find(';');
    if (semi != std::string_view::npos && semi > 0) {
      if (auto c = decode_body(window.substr(0, semi))) {
        utf8::append_code_point(out.text, *c);
        i += semi + 2;
        continue;
      }
    }
    out.text.push_back('&');
    ++i;
  }
  out.offsets.emplace_back(out.text.size(), raw.size());
  return out;
}

Decoded decode_entities(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return Decoded::borrowed(raw);
  return Decoded::owned(std::move(decode_with_offsets(raw).text));
}

}  // namespace nolda::text::charref
