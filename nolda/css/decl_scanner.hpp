// A byte scanner for declaration lists: the text between the braces of a rule or the value
// of a `style` attribute, such as `color: red; margin: 0 !important`.
//
// It keeps exact byte spans and never rewrites anything. Quoted strings, parentheses and
// comments are respected when splitting; a backslash means nothing to the splitter.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "nolda/text/span.hpp"

namespace nolda::css::decl_scanner {

// One declaration of a scanned list; every span already includes the scan's base offset.
struct Declaration {
  // From the first to the last significant byte, `!important` included, `;` excluded.
  Span span;
  // The trimmed property name; without a colon, the whole trimmed declaration.
  Span name;
  // The trimmed value after the colon, without a trailing `!important` (nor the white
  // space and comments before its `!`); without a colon, empty at the end of the stretch.
  Span value;

  bool operator==(const Declaration&) const = default;
};

// Splits `text` into declarations in source order. `base` is where `text` starts in its
// file; spans saturate at the 32-bit limit and never end before they start. Never fails.
std::vector<Declaration> scan_declarations(std::string_view text, ByteOffset base);

// Turns the raw stretch [start, end) of `text`, whose first top-level colon is `colon`,
// into a declaration appended to `out`; a stretch with an empty name adds nothing.
void push_declaration(std::string_view text, std::size_t start, std::size_t end,
                      std::optional<std::size_t> colon, ByteOffset base,
                      std::vector<Declaration>& out);

// Whether the range [from, to) of `text` ends with `!important` (any letter case, white
// space and comments allowed after the `!`); gives the offset of that `!`. `to` is first
// lowered to the text's length.
std::optional<std::size_t> important_start(std::string_view text, std::size_t from, std::size_t to);

// Trivia: the five white-space bytes of CSS.
constexpr bool is_css_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The range [from, to) without leading and trailing white space and comments; a quoted
// string is content through its closing quote. A range without content trims to the empty
// range at `from`. Offsets are machine-sized; `to` must not exceed the text's length.
struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Range&) const = default;
};
Range trim_range(std::string_view text, std::size_t from, std::size_t to);

}  // namespace nolda::css::decl_scanner
