// Scope verification: whether every rule of a stylesheet stays inside one scope.
//
// The check is textual and works from the stylesheet model alone. A top-level style rule
// passes when each of its selectors carries the scope selector in its first compound and
// does not go on to a sibling of that compound; a rule nested in another style rule passes
// unless it reaches a sibling of the enclosing element through `&`; keyframe selectors are
// not examined; an at-rule block passes only when its name is one of the few that cannot
// style anything outside the rules around it. Scoping runs it on every sheet it writes,
// and a design kit's own `theme.css` is checked with it after the kit is rewritten.
#pragma once

#include <string_view>

namespace nolda::css::scope::verify {

// What follows the first compound of a selector.
enum class Combinator : char {
  None = 0,          // the selector ends with the compound
  Descendant = ' ',  // white space and then another compound
  Child = '>',
  NextSibling = '+',
  LaterSibling = '~',
};

struct FirstCompound {
  std::string_view compound;  // a prefix of the selector text
  Combinator combinator = Combinator::None;

  bool operator==(const FirstCompound&) const = default;
};

// The first compound of `selector` and the combinator after it. The compound ends at the
// first white space (ASCII or Unicode) or `+`, `>`, `~` that lies outside strings and
// brackets; a selector without such a place is one compound. A selector that begins with
// white space or a combinator has an empty first compound. Never fails.
FirstCompound first_compound(std::string_view selector);

// True when the stylesheet `text` reads cleanly and none of its rules can match outside
// an element matched by `scope_selector` (for example `[data-design-system="kit"]`). A
// stylesheet without blocks passes; an empty scope selector is found in no rule, so any
// style rule fails against it. Pure; never fails.
bool is_scoped(std::string_view text, std::string_view scope_selector);

}  // namespace nolda::css::scope::verify
