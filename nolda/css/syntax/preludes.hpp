// Small readers of prelude text that the stylesheet's shape readers share: an at-rule's
// name and the rest, a selector list's selectors, a prelude with its comments blanked.
// Plain text functions on the shared cursor; none of them runs the parser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nolda::css::syntax::preludes {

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
// square brackets, each trimmed, empty ones dropped. Slices of `text`. A backslash outside
// quotes is an ordinary character.
std::vector<std::string_view> split_selector_list(std::string_view text);

// `text` with each comment outside strings replaced by one space, then trimmed of Unicode
// white space. An unclosed comment or string runs to the end.
std::string comments_as_spaces(std::string_view text);

}  // namespace nolda::css::syntax::preludes
