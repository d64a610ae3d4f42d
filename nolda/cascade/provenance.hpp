// Declaration provenance: where one element's value of one property comes from.
//
// The answer names the winning declaration (in the element's `style` attribute or in a
// rule of the cascade's stylesheet), or says that nothing declares the property, or says
// why it cannot be decided. Nothing is guessed: the first rule, in cascade order, that may
// affect the property but whose effect cannot be evaluated turns the whole answer into an
// unresolved one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/cascade/candidate.hpp"
#include "nolda/cascade/cascade.hpp"
#include "nolda/text/span.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::cascade::provenance {

// Why an answer cannot be decided. All reasons but UnparsableStylesheet carry a detail.
enum class UnresolvedReason : std::uint8_t {
  ConditionalRule,       // detail: the undecided condition's label ("@media", "nesting", …)
  StatePseudoClass,      // detail: the selector text
  PseudoElement,         // detail: the selector text
  ShorthandCompetition,  // detail: the declared property that overlaps the asked one
  UnparsableSelector,    // detail: the selector text
  UnparsableStylesheet,
  ReservedWrapperName,  // detail: the selector text
  ArtboardContext,      // detail: the selector text
  DesignSpaceContext,   // detail: the selector text
};

// "conditional-rule", "state-pseudo-class", …
std::string_view to_wire(UnresolvedReason reason);

// The value is set in the element's `style` attribute.
struct Inline {
  std::string declared;  // as written, trimmed, without `!important`
  Span span;             // the whole declaration in the page source
  bool important = false;
  bool operator==(const Inline&) const = default;
};

// The value is set by a rule of the cascade's stylesheet.
struct Rule {
  std::string file;  // the cascade's label
  Span span;         // the declaration in the stylesheet source
  std::uint32_t line = 1;
  std::string selector;  // as written
  select::element::Specificity specificity;
  std::string declared;
  bool important = false;
  std::optional<std::string> layer;
  std::optional<std::string> media;
  bool operator==(const Rule&) const = default;
};

// Nothing declares the property for this element.
struct None {
  bool operator==(const None&) const = default;
};

struct Unresolved {
  UnresolvedReason reason = UnresolvedReason::UnparsableStylesheet;
  std::string detail;  // empty for UnparsableStylesheet
  bool operator==(const Unresolved&) const = default;
};

using Provenance = std::variant<Inline, Rule, None, Unresolved>;

// "inline", "rule", "none" or "unresolved".
std::string_view word_of(const Provenance& provenance);

// Where the value of `property` (any case) of the element with node id `node_id` comes
// from; nothing when the id is not in the page. `facts` belongs to that one element: pass
// an empty one first and the same one for every further property of it.
std::optional<Provenance> provenance_matching(const Cascade& cascade, const tree::page::Page& page,
                                              std::string_view node_id, std::string_view property,
                                              candidate::NodeFacts& facts);

// The same for the element at index `node` of the page's document (which must be an
// element), for callers that walk the tree rather than name nodes by id.
Provenance provenance_at(const Cascade& cascade, const tree::page::Page& page, tree::NodeIndex node,
                         std::string_view property, candidate::NodeFacts& facts);

// The answers for several properties of one element, keyed by the names exactly as given
// (byte order; a name given twice keeps its last answer). Empty when the id is not in the
// page.
std::map<std::string, Provenance> provenance_of(const Cascade& cascade,
                                                const tree::page::Page& page,
                                                std::string_view node_id,
                                                const std::vector<std::string>& properties);

// Whether the page shows boards on the canvas: a child of the document root is a top-level
// artboard, or the page has a design-space template.
bool page_has_boards(const tree::Document& document);

// Whether a selector text names a board-view wrapper: "nolda-item" or "nolda-design-space"
// anywhere (ASCII case-insensitive), or "[data-node" followed, after white space, by one of
// `$ * = ] ^ | ~` (so `[data-node-id]` does not count).
bool names_reserved_wrapper(std::string_view selector);

}  // namespace nolda::cascade::provenance
