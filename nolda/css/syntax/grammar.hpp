// Typed recognisers for the preludes and values the generic tree leaves as component values.
//
// The parser reads every prelude and value as a flat run of component values. While it
// builds one, it asks these recognisers where the run does not fit the grammar of its place
// (a style rule's selector list, a keyframe selector, the prelude of a known at-rule, a
// `unicode-range` value) and wraps each faulty stretch in a bogus node of the matching
// kind, so a reader can say which part of the stylesheet it could not understand. The
// recognisers only read the tree; each answers with the runs to wrap.
//
// Every answer is a list of `Wrap`s: runs of sibling nodes (first and last are children of
// the same node, first not after last), never overlapping one another. The stretch is the
// smallest that shows the fault: the one simple selector, pseudo-class, media query, layer
// name or range. Where a well-formed outer construct holds a faulty inner one (a selector
// inside `:not()`), only the inner one is wrapped. Grammars are checked for syntax only and
// generously: unknown pseudo-classes, pseudo-elements and at-rules are fine, and so is any
// parenthesised stretch where a media feature may stand.
#pragma once

#include <string_view>
#include <vector>

#include "nolda/css/syntax/tree.hpp"

namespace nolda::css::syntax {

struct Wrap {
  NodeId first = kNoNode;
  NodeId last = kNoNode;
  NodeKind kind = NodeKind::Bogus;

  bool operator==(const Wrap&) const = default;
};

// How the qualified rules of a list read their preludes.
enum class RuleGrammar {
  Selectors,          // a selector list
  RelativeSelectors,  // a selector list whose selectors may start with a combinator (nested)
  KeyframeSelectors,  // `from`, `to`, percentages: the rules of a `@keyframes` body
};

// The faults of a qualified rule's prelude (`prelude` is its Prelude node).
std::vector<Wrap> qualified_prelude_faults(const Tree& tree, NodeId prelude, RuleGrammar grammar);

// The faults of an at-rule whose at-keyword leaf and Prelude node are given, inside those
// two; `has_block` tells whether a `{` block follows the prelude. A rule that needs a block
// and has none, or has one it must not have (`@import ... {}`), wraps its at-keyword; an
// at-rule this reader does not know is never faulty.
std::vector<Wrap> at_rule_faults(const Tree& tree, NodeId keyword, NodeId prelude, bool has_block);

// The faults of a declaration's value: the ranges of `unicode-range`, and closing brackets
// that close nothing in the value of any other property but a custom one.
std::vector<Wrap> value_faults(const Tree& tree, NodeId name, NodeId value);

}  // namespace nolda::css::syntax
