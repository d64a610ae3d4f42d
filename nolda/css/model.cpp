#include "nolda/css/model.hpp"

#include <fmt/format.h>

#include "nolda/css/scan.hpp"
#include "nolda/lines.hpp"

namespace nolda::css::model {
namespace {

// The length of the well-formed UTF-8 character starting at `s[i]`, or 0 when the bytes
// there do not form one.
std::size_t char_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  if (b >= 0xC2 && b <= 0xDF)
    len = 2;
  else if (b >= 0xE0 && b <= 0xEF)
    len = 3;
  else if (b >= 0xF0 && b <= 0xF4)
    len = 4;
  if (len == 0 || s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char c = byte(i + 1);
  if (b == 0xE0 && c < 0xA0) return 0;  // overlong
  if (b == 0xED && c > 0x9F) return 0;  // surrogate
  if (b == 0xF0 && c < 0x90) return 0;  // overlong
  if (b == 0xF4 && c > 0x8F) return 0;  // beyond U+10FFFF
  return len;
}

ParseOutcome<Stylesheet> read(std::string&& source) {
  scan::Scanned scanned = scan::scan(source);
  ParseOutcome<Stylesheet> out;
  out.diagnostics = lines::with_lines(std::move(scanned.diagnostics), source);
  Stylesheet sheet;
  sheet.source = std::move(source);
  sheet.blocks = std::move(scanned.blocks);
  sheet.clean = true;
  for (const Diagnostic& d : out.diagnostics)
    if (d.is_error()) sheet.clean = false;
  out.value = std::move(sheet);
  return out;
}

}  // namespace

bool is_char_boundary(std::string_view source, std::size_t offset) {
  if (offset > source.size()) return false;
  // Inside a character when a well-formed character starting up to three bytes earlier
  // reaches past `offset`. Characters never overlap, so the first lead byte found decides.
  for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
    const std::size_t at = offset - back;
    const auto b = static_cast<unsigned char>(source[at]);
    if ((b & 0xC0) == 0x80) continue;
    return char_length(source, at) <= back;
  }
  return true;
}

std::string no_value_message(std::string_view name) {
  return fmt::format("the declaration `{}` has no value", name);
}

ParseOutcome<Stylesheet> Stylesheet::parse(std::string&& source) { return read(std::move(source)); }

ParseOutcome<Stylesheet> Stylesheet::parse(std::string_view source) {
  return read(std::string(source));
}

std::string_view Stylesheet::text_at(std::string_view source, Span span) {
  if (span.start > span.end || span.end > source.size()) return {};
  if (!is_char_boundary(source, span.start) || !is_char_boundary(source, span.end)) return {};
  return source.substr(span.start, span.end - span.start);
}

}  // namespace nolda::css::model
