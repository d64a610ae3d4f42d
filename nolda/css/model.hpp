// The stylesheet model: a CSS text read into a flat list of declaration-bearing blocks,
// each given as byte spans into the unchanged text.
//
// Nothing of the text is rewritten; editors splice new text into the spans, the cascade
// ranks the declarations, scoping rewrites selectors in place. The syntax tree the read
// stands on is released when `parse` returns: a `Stylesheet` is plain owned data that can
// be moved between threads and read from several at once.
//
// Guarantees of every stylesheet `parse` gives:
//   - every span lies within `source`, start not after end, both on character boundaries;
//   - in a declaration, `name` starts where `span` starts, `value` lies within `span`,
//     `span` within `statement` and `statement` within `extent`;
//   - every `statement` of a block lies within its `body`, and `selector` ends at or
//     before the start of `body`;
//   - `blocks` is in increasing order of the start of `body`;
//   - an at-rule's `head` ends where its `block` starts; a block's `at_rules` are at-rules
//     whose `block` holds its `body`.
// Importance is not a field: a declaration is important when its `span` ends after its
// `value` (the text between holds `!important`).
//
// Limits and cost of `parse` and `scan`:
// - A source over 64 MiB (`text::parse::kMaxSourceBytes`, the safe-file module's read cap)
//   is not read: the stylesheet keeps the text, has no blocks, is not clean, and the one
//   diagnostic says how long the text is and what the limit is.
// - Nesting deeper than the syntax tree's `kMaxDepth` (256) is one part not understood.
// - Time is linear in the source. The peak is the syntax tree (about 12 bytes per source
//   byte for ordinary rules) with the blocks being gathered: about 14 bytes per source byte,
//   besides the source. The tree is gone when `parse` returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"

namespace nolda::css::model {

// One declaration written directly in a block.
struct Declaration {
  Span span;       // from the first byte of the name to the end of the value or `!important`
  Span name;       // the property name as written (escapes kept, `--` of a custom property kept)
  Span value;      // the value without `!important`; empty when the declaration has none
  Span statement;  // `span` with its `;` when it has one
  Span extent;     // the item with the whitespace and comments attached to it
  bool terminated = false;  // the item ends with `;`

  bool operator==(const Declaration&) const = default;
};

// One at-rule, at any depth, with or without a block: the conditions, layers and imports
// around the blocks, which the blocks alone do not show.
struct AtRule {
  // From just after the `;`, `{` or `}` before the rule (the start of the text when there is
  // none), so with the white space and comments in front of its `@`, to the start of the
  // `{`, `;` or other token that ends its prelude.
  Span head;
  Span block;               // from the `{` through the `}`; empty at the end of `head` when none
  bool closed = false;      // the block ends with its own `}`
  bool terminated = false;  // the rule ends with `;`

  bool operator==(const AtRule&) const = default;
};

// One brace block that holds declarations: a style rule at any depth, a keyframe, an
// at-rule whose body holds declarations (`@font-face`, `@page`, a conditional rule nested
// in a style rule). Grouping rules at the top level and `@keyframes` are not blocks; the
// rules inside them are.
struct Block {
  std::vector<Declaration> declarations;  // in source order; nested rules are not listed
  Span selector;        // the trimmed prelude (`.a, .b`, `@font-face`, `from`); empty when none
  Span body;            // from the opening `{` through the closing `}`
  bool nested = false;  // the rule lies inside another brace block
  // The at-rules whose blocks hold this one (not the rule's own), outermost first: indices
  // into the stylesheet's `at_rules`.
  std::vector<std::uint32_t> at_rules;

  bool operator==(const Block&) const = default;
};

struct Stylesheet {
  std::string source;            // the stylesheet exactly as given
  std::vector<Block> blocks;     // in order of the start of `body`; nesting shows in `nested`
  std::vector<AtRule> at_rules;  // in source order
  bool clean = true;             // no diagnostic of the read is an error

  bool operator==(const Stylesheet&) const = default;

  // Reads a stylesheet. The owned form takes the text over without copying; the borrowed
  // forms copy it once. The value is always set; the diagnostics carry line numbers, in
  // this order: the parser's findings, the byte-order mark, the parts that could not be
  // understood, then declarations without a value. Never fails.
  static ParseOutcome<Stylesheet> parse(std::string&& source);
  static ParseOutcome<Stylesheet> parse(std::string_view source);
  static ParseOutcome<Stylesheet> parse(const char* source) {
    return parse(std::string_view(source));
  }

  // The text of `span` in `source`, or the empty text when the span runs backwards,
  // reaches past the end, or starts or ends inside a character.
  static std::string_view text_at(std::string_view source, Span span);
  std::string_view text_at(Span span) const { return text_at(source, span); }
};

// Whether `offset` lies on a character boundary of `source`: within it (the end counts)
// and not inside a well-formed UTF-8 multi-byte character. Each byte that is not part of a
// well-formed character stands alone, so offsets around it are boundaries.
bool is_char_boundary(std::string_view source, std::size_t offset);

// The messages of the read, exactly.
inline constexpr std::string_view kByteOrderMarkMessage =
    "this stylesheet begins with a byte-order mark; the parser lexes it into the first "
    "selector, so a cascade would read a compound selector nobody wrote. Splicing is "
    "unaffected. Write theme.css without a BOM.";
inline constexpr std::string_view kNotUnderstoodMessage =
    "this part of the stylesheet could not be understood";
// "the declaration `{name}` has no value"
std::string no_value_message(std::string_view name);

// The reading step behind `Stylesheet::parse`: one parse of the text and one pre-order
// walk of its syntax tree, giving the blocks and the diagnostics without line numbers.
// The agent tools call it directly when they want the blocks of a text they do not keep.
struct Scanned {
  std::vector<Block> blocks;            // in pre-order of their declaration lists
  std::vector<AtRule> at_rules;         // in pre-order
  std::vector<Diagnostic> diagnostics;  // no `line` set

  bool operator==(const Scanned&) const = default;
};

// Reads `source`. Diagnostics come in this order: the parser's own findings, the
// byte-order mark (a warning), every unreadable part in document order, then every
// declaration with an empty value, block by block. Never fails.
Scanned scan(std::string_view source);

// The prelude of `rule` as the readers of a sheet's statements and blocks take it, beginning
// with its `@`: a statement's (ended by `;`) trimmed text as written, a closed block's text
// with each comment as one space, trimmed. Nothing for a rule that is neither, nor for a
// statement with a comment in front of it, which the comment hides.
std::optional<std::string> head_text(const Stylesheet& sheet, const AtRule& rule);

// The cascade layer names of a stylesheet in the order they are first declared, from
// `@layer a, b;` statements and `@layer a { … }` blocks (a block naming several layers is
// not a layer block and does not count). Dotted names are left out; names keep their case.
std::vector<std::string> layer_order(const Stylesheet& sheet);

}  // namespace nolda::css::model
