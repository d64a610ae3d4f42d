// A light scanner of stylesheet text, and the small splitters built on it.
//
// `scan_source` finds every brace block with its prelude and every `@` statement in one
// pass, without the CSS parser: strings and comments are skipped, nothing else is
// understood. Callers that need only the shape of a stylesheet (its at-rule nesting, its
// layer statements, its imports) use it where a full read would be wasted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nolda::css::scan::source {

// One closed brace block.
struct ScannedBlock {
  // The text between the previous `;`, `{` or `}` and this block's `{`, each comment
  // replaced by one space, then trimmed.
  std::string prelude;
  std::uint32_t start = 0;  // offset of the `{`
  std::uint32_t end = 0;    // offset just after the matching `}`

  bool operator==(const ScannedBlock&) const = default;
};

// One `;`-terminated piece of text that begins with `@`.
struct Statement {
  std::string text;         // trimmed, without the `;`; comments kept
  std::uint64_t start = 0;  // offset of the `@`

  bool operator==(const Statement&) const = default;
};

struct SourceScan {
  std::vector<ScannedBlock> blocks;   // in order of the closing brace: inner before outer
  std::vector<Statement> statements;  // in source order

  bool operator==(const SourceScan&) const = default;
};

// Scans a stylesheet text. Unbalanced `}` are ignored; blocks still open at the end are
// not recorded; an unclosed string or comment runs to the end. Never fails.
SourceScan scan_source(std::string_view text);

// An at-rule prelude split into its name and the rest.
struct AtRuleParts {
  std::string name;       // ASCII lower case, without the leading `@`
  std::string_view rest;  // trimmed; a slice of the prelude

  bool operator==(const AtRuleParts&) const = default;
};

// Skips every leading `@`; the name runs to the first Unicode white space or `(`.
// `@MEDIA screen` gives `media` and `screen`; `@media(x)` gives `media` and `(x)`.
AtRuleParts at_rule_parts(std::string_view prelude);

// The selectors of a selector list: split at the commas outside quotes, parentheses and
// square brackets, each trimmed, empty ones dropped. Slices of `text`.
std::vector<std::string_view> split_selector_list(std::string_view text);

// The cascade layer names of a stylesheet in the order they are first declared, from
// `@layer a, b;` statements and `@layer a { … }` blocks (a block naming several layers is
// not a layer block and does not count). Dotted names are left out; names keep their case.
std::vector<std::string> layer_order(const SourceScan& scan);

}  // namespace nolda::css::scan::source
