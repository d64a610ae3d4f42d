#include "nolda/css/decl_scanner.hpp"
#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

#include <limits>

namespace nolda::css::decl_scanner {
namespace {

// The offset just after the `*/` that closes a comment whose `/*` starts at `open`, or `to`.
std::size_t comment_end(std::string_view text, std::size_t open, std::size_t to) {
  std::string_view rest = text.substr(0, to);
  std::size_t close = rest.find("*/", open + 2);
  return close == std::string_view::npos ? to : close + 2;
}

bool starts_comment(std::string_view text, std::size_t at, std::size_t to) {
  return at + 1 < to && text[at] == '/' && text[at + 1] == '*';
}


// Adds the base to a span's ends, saturating, and keeps the end from falling before the start.
Span shifted(Range r, ByteOffset base) {
  ByteOffset start = text::span::saturate(static_cast<std::uint64_t>(r.start) + base);
  ByteOffset end = text::span::saturate(static_cast<std::uint64_t>(r.end) + base);
  if (end < start) end = start;
  return Span{start, end};
}

}  // namespace

Range trim_range(std::string_view text, std::size_t from, std::size_t to) {
  if (to > text.size()) to = text.size();
  if (from >= to) return Range{from, from};
  std::optional<std::size_t> first;
  std::size_t last_end = from;
  std::size_t i = from;
  while (i < to) {
    char c = text[i];
    if (is_css_space(c)) {
      ++i;
    } else if (starts_comment(text, i, to)) {
      i = comment_end(text, i, to);
    } else if (c == '"' || c == '\'') {
      if (!first) first = i;
      std::size_t close = text.substr(0, to).find(c, i + 1);
      i = close == std::string_view::npos ? to : close + 1;
      last_end = i;
    } else {
      if (!first) first = i;
      ++i;
      last_end = i;
    }
  }
  if (!first) return Range{from, from};
  return Range{*first, last_end};
}

std::optional<std::size_t> important_start(std::string_view text, std::size_t from,
                                           std::size_t to) {
  if (to > text.size()) to = text.size();
  if (from >= to) return std::nullopt;
  std::optional<std::size_t> bang;
  std::size_t depth = 0;
  char quote = 0;
  std::size_t i = from;
  while (i < to) {
    char c = text[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (quote != 0) {
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      if (depth < std::numeric_limits<std::size_t>::max()) ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (starts_comment(text, i, to)) {
      i = comment_end(text, i, to);
      continue;
    } else if (c == '!' && depth == 0) {
      bang = i;
    }
    ++i;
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
  std::size_t depth = 0;
  char quote = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      if (depth < std::numeric_limits<std::size_t>::max()) ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (starts_comment(text, i, text.size())) {
      i = comment_end(text, i, text.size());
      continue;
    } else if (c == ':' && depth == 0) {
      if (!colon) colon = i;
    } else if (c == ';' && depth == 0) {
      push_declaration(text, start, i, colon, base, out);
      start = i + 1;
      colon.reset();
    }
    ++i;
  }
  push_declaration(text, start, text.size(), colon, base, out);
  return out;
}

}  // namespace nolda::css::decl_scanner
