// What this engine knows of each at-rule name, in one table: how the parser reads the rule
// and checks its prelude, and what scoping and scope verification do with a block of it.
//
// At-rule names are ASCII case-insensitive (`@MEDIA` is `@media`); a name escaped in the
// source is looked up decoded by the parser and as written by scoping. A name the table
// does not hold gets the row of an unknown at-rule.
#pragma once

#include <cstdint>
#include <string_view>

namespace nolda::css::syntax::at_rules {

// How the parser checks a prelude: each value names the grammar it is read against.
enum class Prelude : std::uint8_t {
  Unchecked,         // any component values
  Charset,           // one string
  Import,            // a URL, then optional layer, supports and media conditions
  Namespace,         // an optional prefix and a URL
  MediaQueries,      // a media query list
  Empty,             // nothing at all
  KeyframesName,     // one identifier (not `none` nor a CSS-wide keyword) or string
  PageSelectors,     // page selectors
  LayerNames,        // layer names: one before a block, a list before `;`
  ScopeRange,        // `(<scope-start>) to (<scope-end>)`, both optional
  DocumentMatchers,  // `url()`, `url-prefix()`, `domain()`, `regexp()` matchers
  ContainerQuery,    // an optional container name and a query
  CounterStyleName,  // a custom identifier other than the predefined styles
  DashedName,        // one `--name`
};

// What follows the prelude.
enum class Block : std::uint8_t {
  Required,   // a `{}` block
  Forbidden,  // a `;`
  Optional,   // either
};

// What a block holds.
enum class Contents : std::uint8_t {
  Declarations,  // declarations and nested rules, as a style rule's block does
  Rules,         // rules, except in a rule nested among declarations, where it is declarations
  ScopedRules,   // as `Rules`, but selectors may start with a combinator: relative to the root
  Keyframes,     // keyframe rules (`from`, `to`, percentages), wherever the at-rule stands
};

// What scoping does with a block of the at-rule.
enum class Scoping : std::uint8_t {
  Descend,    // keeps the at-rule and scopes the rules inside it
  Keyframes,  // keeps the body and gives the keyframes a prefixed name
  FontFace,   // takes the rule out of the sheet, into the font faces
  LeaveOut,   // drops it, and says so
};

struct AtRule {
  std::string_view name;  // ASCII lower case, without `@`
  Prelude prelude = Prelude::Unchecked;
  Block block = Block::Optional;
  Contents contents = Contents::Declarations;
  Scoping scoping = Scoping::LeaveOut;
  // Scope verification lets a block of it stand in a scoped sheet: it cannot style anything
  // outside the rules around it.
  bool in_scoped_sheet = false;
};

// The row of the at-rule named `name` (without `@`), or the row of an unknown at-rule (an
// empty name): any prelude, a block or none, declarations inside, left out by scoping and
// refused by verification.
const AtRule& find(std::string_view name);

}  // namespace nolda::css::syntax::at_rules
