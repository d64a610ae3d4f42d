// Reading CSS into the lossless syntax tree.
//
// Each entry point tokenizes the text and builds the tree by recursive descent along the
// CSS Syntax Level 3 structure, with style-rule nesting: a brace block of a style rule
// (and of at-rules that hold declarations) is a `DeclarationList` that may mix
// declarations, nested rules and at-rules; the blocks of grouping at-rules at the top
// level (`@media`, `@supports`, `@container`, `@layer`, `@scope`, `@starting-style`,
// `@document`) and of `@keyframes` are `RuleList`s, as the at-rule table (at_rules.hpp) says.
// Nothing ever fails: what the grammar drops becomes a bogus node that keeps its tokens, with a
// diagnostic in the tree.
//
// Shapes:
//   Stylesheet     RuleList; the root also owns the end-of-file token
//   QualifiedRule  Prelude Block
//   AtRule         token(@name) Prelude [Block]      (a closing `;` is the rule's last token)
//   Block          `{` (RuleList | DeclarationList) `}`
//   DeclarationItem  Declaration [`;`]
//   Declaration    Property [Important]
//   Property       token(name) `:` Value
//   SimpleBlock, Function: their component values between the brackets
// In a declaration list, `name:` starts a declaration, except that a value holding a
// top-level `{}` block (and not of a custom property) is read again as a nested rule, so
// `a:hover { ... }` nests; anything else that is not an at-rule or `;` is a nested rule,
// and one that meets `;` or the block's end before its own block is a `BogusRule`.
//
// Preludes and values keep this generic shape. Once a prelude (or a declaration's value) is
// read, the recognisers of grammar.hpp check it against the grammar of its place (selector
// list, keyframe selectors, the prelude of a known at-rule, `unicode-range`) and each stretch
// that does not fit is moved under a bogus node of its category, in place: the arena stays in
// pre-order and every token stays where it was.
//
// Limits and cost:
// - Blocks, functions and brackets nested deeper than `kMaxDepth` (256) levels are not read
//   into nodes: the too-deep block is one `BogusBlock` that keeps its tokens, with a
//   diagnostic. The descent never recurses deeper than that.
// - A source of 4 GiB or more is cut at the 32-bit limit (see tokenizer.hpp). These entry
//   points refuse nothing below that: the size limit of whole stylesheets is the model's
//   (`Stylesheet::parse`, 64 MiB), and embedded texts are parts of a page within the page's.
// - Time is linear in the source. Memory is the tree itself: 20 bytes per token and 24 per
//   node (about 1.2 nodes per token), nothing per node besides; 11 to 12 bytes per source
//   byte for ordinary style rules. The lists are sized from the source up front.
#pragma once

#include <string_view>

#include "nolda/css/syntax/tree.hpp"

namespace nolda::css::syntax {

// A whole stylesheet (a file or a `<style>` element's text).
Tree parse_stylesheet(std::string_view source);
// A list of declarations with no enclosing braces (a `style` attribute); the root is the
// `DeclarationList`.
Tree parse_declaration_list(std::string_view source);
// A list of rules not at the top level of a sheet; the root is the `RuleList`.
Tree parse_rule_list(std::string_view source);
// Free component values; the root is a `ComponentList`.
Tree parse_component_values(std::string_view source);

}  // namespace nolda::css::syntax
