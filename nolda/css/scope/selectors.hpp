// Scoping one selector: the forms of a selector that match only inside a scope element.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolda::css::scope::selectors {

// The scoped forms of one selector of a selector list, for the scope selector `scope`
// (copied unchanged into every form).
//   - An empty selector gives `scope` alone.
//   - Leading `html`, `body` and `:root` compounds stand for the scope element itself: they
//     are replaced by `scope` followed by what else they held (`html.dark .card` gives
//     `S.dark .card`), one form.
//   - Otherwise the descendant form `S sel`, and, unless the first compound is followed by
//     `+` or `~`, the attached form where `S` joins the first compound before its
//     pseudo-element (`a:hover::before` gives `a:hoverS::before`).
// Separators between compounds are written " ", " > ", " + " or " ~ " in the attached and
// shell forms; the descendant form keeps the selector as written. Never fails.
std::vector<std::string> scope_selector(std::string_view selector, std::string_view scope);

// The written form of a separator: a space stays " ", a combinator gains one space on
// each side (" > ").
std::string_view flush(char pending);

// Appends compounds `first..` of `compounds` to `out`, each after its separator
// (separator i lies between compound i and i + 1; one space when the separators ran out).
void push_rest(std::string& out, const std::vector<std::string>& compounds,
               const std::vector<std::string_view>& separators, std::size_t first);

// When `compound` begins, ignoring ASCII case, with `html`, `body` or `:root` not followed
// by an ASCII letter, digit, `-` or `_`: the rest of the compound after that word, as
// written (`html.dark` gives `.dark`, `body` gives the empty text). Otherwise nothing.
std::optional<std::string_view> shell_extras(std::string_view compound);

}  // namespace nolda::css::scope::selectors
