// Stylesheet scoping: a design system's stylesheet rewritten so that every rule applies
// only inside one scope element, its keyframes and cascade layers renamed with a prefix.
//
// Scoping works on the text with its own small scanners; the parser only decides whether
// the text reads as CSS. It never edits the input: the result is assembled from pieces,
// each copied verbatim from the input (rule blocks, keyframes bodies, with their comments)
// or built with fixed separators (selectors, at-rule preludes, the kept part of a lone
// `:root` rule, where comments are dropped). Pieces are joined with single line feeds.
// Every result passes `verify::is_scoped` before it is given out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"

namespace nolda::css::scope {

// What to scope to: the scope selector, copied unchanged into the output (for example
// `[data-design-system="kit"]`), and the prefix every keyframes and layer name gains
// (for example `kit-`).
struct SheetScope {
  std::string selector;
  std::string prefix;

  bool operator==(const SheetScope&) const = default;
};

// An item that scoping dropped: the first line of its text (without trailing `{`, at most
// 60 characters) and the 1-based line where it starts.
struct LeftOut {
  std::string text;
  std::uint32_t line = 0;

  bool operator==(const LeftOut&) const = default;
};

struct Scoped {
  // The custom properties of lone top-level `:root` rules, in source order: the name as
  // written (trimmed, escapes kept) and the trimmed value. They are not in `css`.
  std::vector<std::pair<std::string, std::string>> variables;
  // The scoped stylesheet, without a trailing line feed.
  std::string css;
  // One (family, rule) per `@font-face` rule, in source order: the first `font-family`
  // value without white space and quotes at either end (empty when none), and the whole
  // rule trimmed. They are not in `css`.
  std::vector<std::pair<std::string, std::string>> font_faces;
  std::vector<LeftOut> left_out;  // in source order
  // Each keyframes name as written (unquoted) to its new name; ordered by bytes.
  std::map<std::string, std::string> keyframes;

  bool operator==(const Scoped&) const = default;
};

// Why a stylesheet could not be scoped. Carries no sentences: the caller words them.
struct ScopeError {
  struct NotCss {  // the text does not read as CSS
    bool operator==(const NotCss&) const = default;
  };
  struct Import {  // an `@import` statement starts on `line` (1-based)
    std::uint32_t line = 0;
    bool operator==(const Import&) const = default;
  };
  struct Unscoped {  // the rewritten text does not pass scope verification
    bool operator==(const Unscoped&) const = default;
  };
  std::variant<NotCss, Import, Unscoped> kind;

  bool operator==(const ScopeError&) const = default;
};

// Scopes the stylesheet `text` to `scope`. Fails with `NotCss` when the text does not
// read cleanly or cannot be split into rules, with `Import` for the first `@import` (at top
// level or in a grouping rule), and with `Unscoped` when the result would style something
// outside the scope. A refusal leaves no partial result. Pure; `text` is only read.
Result<Scoped, ScopeError> scope_sheet(std::string_view text, const SheetScope& scope);

// The steps of `scope_sheet`, for its tests and for callers that need one of them.

// One item of a stretch of stylesheet text. Every view points into the whole text.
struct StyleRule {
  std::size_t start = 0;     // offset of the item's first character
  std::string_view prelude;  // from the first character up to the `{`
  std::string_view block;    // from the `{` through the matching `}`
};
struct AtBlock {
  std::size_t start = 0;
  std::string name;          // lower case, without `@`
  std::string_view prelude;  // from the `@` up to the `{`
  std::string_view body;     // between the braces
  std::string_view whole;    // from the `@` through the `}`
};
struct AtStatement {
  std::size_t start = 0;
  std::string name;        // lower case; empty when the item does not begin with `@`
  std::string_view whole;  // from the first character through the `;`
};
using Item = std::variant<StyleRule, AtBlock, AtStatement>;

// Splits `stretch` (a view into `text`) into items; white space and comments between
// items are skipped. Nothing when an item has neither `{` nor `;` outside strings,
// comments and brackets, or a block is not closed.
std::optional<std::vector<Item>> items(std::string_view text, std::string_view stretch);

// Each comment replaced by one space (an unclosed one removes the rest), then trimmed.
// Strings are not looked at.
std::string without_comments(std::string_view text);

// The declarations of a block body, comments removed, split at `;` outside strings and
// parentheses, each trimmed, empty ones dropped.
std::vector<std::string> declarations(std::string_view body);

// The record of a dropped item whose whole text starts at `start` of `text`.
LeftOut leave_out(std::string_view text, std::size_t start, std::string_view whole);

// A comma-separated list of layer names with `prefix` before each (empty names dropped),
// joined with ", ". Only the first segment of a dotted name gains the prefix.
std::string prefixed_layers(std::string_view list, std::string_view prefix);

// The 1-based line of `offset` in `text`, saturating.
std::uint32_t line_of(std::string_view text, std::size_t offset);

}  // namespace nolda::css::scope
