// Matched declarations: the declarations that style one element, the strongest per
// property, for the element itself, its `::before` and its `::after`, with the selectors
// whose effect could not be decided.
//
// Declarations come from the rules of the cascade's stylesheet and from the element's own
// `style` attribute. Matching is done in the board view, where top-level artboards and
// design-space items sit inside their `nolda-item` wrappers as on the canvas.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nolda/cascade/candidate.hpp"
#include "nolda/cascade/cascade.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::cascade::matched {

// One winning declaration.
struct Matched {
  std::string name;   // ASCII lower case
  std::string value;  // trimmed, without `!important`
  bool important = false;

  bool operator==(const Matched&) const = default;
};

struct MatchedDeclarations {
  std::vector<Matched> element;  // one entry per property, weakest winner first
  std::vector<Matched> before;   // the same for `::before`
  std::vector<Matched> after;    // the same for `::after`
  // The selectors that may style the element but cannot be decided, each once, in the
  // order first met; or only kUnparsableNote.
  std::vector<std::string> unresolved;

  bool operator==(const MatchedDeclarations&) const = default;
};

inline constexpr std::string_view kUnparsableNote = "a stylesheet that does not parse";

enum class PseudoTarget { Element, Before, After };

// One candidate declaration while an answer is built.
struct Ranked {
  std::string name;
  std::string value;
  bool important = false;
  candidate::RankKey key;
  PseudoTarget target = PseudoTarget::Element;

  bool operator==(const Ranked&) const = default;
};

// The declarations that style element `node` of the page (`source`, `document`). `node`
// should name an element; anything else gets only the rules that match every element
// (unparsable selectors). Reads the cascade only.
MatchedDeclarations matched_declarations(const Cascade& cascade, std::string_view source,
                                         const tree::Document& document, tree::NodeIndex node);

// The list of `target` from `ranked` (sorted weakest first): the last, strongest
// declaration of each property, ordered by where each winner stands in the ranking.
std::vector<Matched> strongest(const std::vector<Ranked>& ranked, PseudoTarget target);

// Handles one rule of the cascade for `element` (a board-view reference): appends its
// candidates to `ranked` or its selector text to `unresolved`, or does nothing.
void rank_rule(const Cascade& cascade, const Rule& rule, const select::element::ElementRef& element,
               std::vector<Ranked>& ranked, std::vector<std::string>& unresolved);

}  // namespace nolda::cascade::matched
