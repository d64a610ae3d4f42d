#include "nolda/css/decl_scanner.hpp"

#include "nolda/core/ascii.hpp"
#include "nolda/css/syntax/cursor.hpp"

namespace nolda::css::decl_scanner {
namespace {

using syntax::cursor::Cursor;
using syntax::cursor::Kind;
using syntax::cursor::Step;
using syntax::cursor::Syntax;

// A declaration list knows comments, parentheses and quoted strings; a backslash means
// nothing to it.
constexpr Syntax kListSyntax{.escapes = false, .string_escapes = false, .square_brackets = false};
// The search for `!important` steps over escapes too, so an escaped `!` is no marker.
constexpr Syntax kImportantSyntax{.square_brackets = false};

// Adds the base to a span's ends, saturating, and keeps the end from falling before the start.
Span shifted(Range r, ByteOffset base) {
  ByteOffset start = text::span::saturate(static_cast<std::uint64_t>(r.start) + base);
  ByteOffset end = text::span::saturate(static_cast<std::uint64_t>(r.end) + base);
  if (end < start) end = start;
  return Span{start, end};
}

// A plain byte outside every bracket.
bool top_level(const Step& s, std::string_view text, char c) {
  return s.kind == Kind::Byte && s.depth == 0 && text[s.start] == c;
}

}  // namespace

Range trim_range(std::string_view text, std::size_t from, std::size_t to) {
  if (to > text.size()) to = text.size();
  if (from >= to) return Range{from, from};
  std::optional<std::size_t> first;
  std::size_t last_end = from;
  Cursor cursor(text, kListSyntax, from, to);
  while (!cursor.done()) {
    const Step s = cursor.next();
    if (s.kind == Kind::Comment) continue;
    if (s.kind == Kind::Byte && is_css_space(text[s.start])) continue;
    if (!first) first = s.start;
    last_end = s.end;
  }
  if (!first) return Range{from, from};
  return Range{*first, last_end};
}

std::optional<std::size_t> important_start(std::string_view text, std::size_t from,
                                           std::size_t to) {
  if (to > text.size()) to = text.size();
  if (from >= to) return std::nullopt;
  std::optional<std::size_t> bang;
  Cursor cursor(text, kImportantSyntax, from, to);
  while (!cursor.done()) {
    const Step s = cursor.next();
    if (top_level(s, text, '!')) bang = s.start;
  }
  if (!bang) return std::nullopt;
  Range rest = trim_range(text, *bang + 1, to);
  if (!ascii::equals_ci(text.substr(rest.start, rest.end - rest.start), "important")) {
    return std::nullopt;
  }
  return bang;
}
void push_declaration(std::string_view text, std::size_t start, std::size_t end,
                      std::optional<std::size_t> colon, ByteOffset base,
                      std::vector<Declaration>& out) {
  if (end > text.size()) end = text.size();
  if (start > end) start = end;
  Range name = trim_range(text, start, colon ? *colon : end);
  if (name.start == name.end) return;
  Range whole = trim_range(text, start, end);
  Range value = colon ? trim_range(text, *colon + 1, end) : Range{end, end};
  if (auto bang = important_start(text, value.start, value.end)) {
    Range before = trim_range(text, value.start, *bang);
    value = before.start == before.end ? Range{value.start, value.start} : before;
  }
  out.push_back(Declaration{shifted(whole, base), shifted(name, base), shifted(value, base)});
}

std::vector<Declaration> scan_declarations(std::string_view text, ByteOffset base) {
  std::vector<Declaration> out;
  std::size_t start = 0;
  std::optional<std::size_t> colon;
  Cursor cursor(text, kListSyntax);
  while (!cursor.done()) {
    const Step s = cursor.next();
    if (top_level(s, text, ':')) {
      if (!colon) colon = s.start;
    } else if (top_level(s, text, ';')) {
      push_declaration(text, start, s.start, colon, base, out);
      start = s.end;
      colon.reset();
    }
  }
  push_declaration(text, start, text.size(), colon, base, out);
  return out;
}

}  // namespace nolda::css::decl_scanner
