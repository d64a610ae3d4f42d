// The cascade: the prepared, queryable form of one stylesheet.
//
// Construction does all the work that does not depend on an element: each style
// rule's selector list is split and each selector parsed once (a rule nested in a style
// rule against its parent's selectors), each rule's conditions (the at-rules around it,
// its nesting) are collected, each declaration is copied with its lower-case name, its
// offsets, its line and its importance, the stylesheet's layer order is computed, and
// every rule is filed under the id, class or type its rightmost compound requires, so a
// query about one element looks only at the rules that can match it.
//
// The queries (`matched::matched_declarations`, `provenance::provenance_matching` and
// `provenance::provenance_of`) take the cascade by const reference together with a page.
//
// Sharing. A cascade holds its stylesheet through a shared pointer, so it can never outlive
// it. Everything but `viewport_width` is fixed at construction; the only thing a query
// changes is the cache of candidate rules per property, which sits behind a mutex (never
// held while a list is worked out). A `const Cascade` may therefore be queried from any
// number of threads at once; set the viewport width before sharing it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "nolda/cascade/rules.hpp"
#include "nolda/core/guarded.hpp"
#include "nolda/css/model.hpp"
#include "nolda/select/element.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::cascade {

// One declaration as the cascade keeps it.
struct RuleDeclaration {
  std::string name;         // the written name, trimmed, ASCII lower case (`COLOR` gives `color`)
  std::string value;        // the written value, trimmed, case kept, never with `!important`
  std::uint32_t start = 0;  // the declaration's span in the stylesheet source
  std::uint32_t end = 0;
  // Position among all declarations of the stylesheet in block order, from 0, counting the
  // declarations of blocks that yield no rule too: the source-order tie-break.
  std::uint64_t index = 0;
  std::uint32_t line = 1;  // 1 + the line feeds before `start`
  bool important = false;

  bool operator==(const RuleDeclaration&) const = default;
};

// A selector the selector engine accepted.
struct Parsed {
  select::element::SharedSelector parsed;
  std::string text;  // as split from the list, trimmed
  select::element::Specificity specificity;
  bool state_pseudo_class = false;  // `:hover` and the other four, anywhere in it
  bool pseudo_element = false;
  bool uses_nesting_selector = false;  // a written `&`
  select::element::PseudoElement which = select::element::PseudoElement::None;
  // The selector reduced to its structure (`strip_pseudos`), parsed the same way; the
  // selector itself when it holds neither a state nor a pseudo-element; null when the
  // reduction is empty or does not parse, which may match every element.
  select::element::SharedSelector structural;

  bool operator==(const Parsed&) const = default;
};

// A selector the selector engine refused.
struct Unparsed {
  std::string text;   // as split from the list
  std::string error;  // the engine's message

  bool operator==(const Unparsed&) const = default;
};

using RuleSelector = std::variant<Parsed, Unparsed>;

// One selector of one style block, with its own copy of the block's conditions and
// declarations.
struct Rule {
  std::vector<rules::Condition> conditions;   // outermost first
  std::vector<RuleDeclaration> declarations;  // source order
  RuleSelector selector;

  bool operator==(const Rule&) const = default;
};

// The selector text of a rule, parsed or not.
const std::string& selector_text(const Rule& rule);

// The rules that may declare one property: their indices ascending, and the same as a bit
// set for quick membership tests.
struct Candidates {
  std::vector<std::uint32_t> rules;
  std::vector<std::uint64_t> bits;

  bool contains(std::uint32_t rule) const {
    const std::size_t word = rule / 64;
    return word < bits.size() && ((bits[word] >> (rule % 64)) & 1u) != 0;
  }
};

class Cascade {
 public:
  // Builds the cascade of `sheet`; `file` labels its rules in provenance answers
  // ("theme.css", "style", "page"). Never fails: a stylesheet that did not read cleanly
  // still gives a cascade, whose queries say so. A null sheet counts as an empty one.
  static Cascade make(std::shared_ptr<const css::model::Stylesheet> sheet, std::string file);
  static Cascade make(css::model::Stylesheet sheet, std::string file);

  const std::string& file() const { return file_; }
  const std::vector<Rule>& rules() const { return rules_; }
  // Cascade layer names in the order of their first declaration.
  const std::vector<std::string>& layers() const { return layers_; }
  const css::model::Stylesheet& sheet() const { return *sheet_; }
  const std::shared_ptr<const css::model::Stylesheet>& shared_sheet() const { return sheet_; }

  // The width in CSS pixels against which `@media` conditions are decided; absent after
  // construction, which leaves every `@media` rule undecided.
  std::optional<std::uint32_t> viewport_width() const { return viewport_width_; }
  void set_viewport_width(std::optional<std::uint32_t> width) { viewport_width_ = width; }

  // The rules having a declaration of `property` (lower case) or of a property that
  // competes with it; worked out once per property and shared afterwards.
  std::shared_ptr<const Candidates> candidates(std::string_view property) const;

  // The rules that may match element `node` in the board view or in the page tree as
  // written, by the id, classes and type their rightmost compound requires; ascending.
  // Every other rule certainly matches neither the element nor (for a rule with a state or
  // a pseudo-element) its structural part.
  std::vector<std::uint32_t> reachable_rules(std::string_view source,
                                             const tree::Document& document,
                                             tree::NodeIndex node) const;

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Buckets =
      std::unordered_map<std::string, std::vector<std::uint32_t>, StringHash, std::equal_to<>>;
  using CandidateMap = std::map<std::string, std::shared_ptr<const Candidates>, std::less<>>;

  // A cache that copies and moves as empty: it only ever holds what can be worked out
  // again from the rules, and its mutex cannot travel.
  struct CandidateCache {
    CandidateCache() = default;
    CandidateCache(const CandidateCache&) {}
    CandidateCache(CandidateCache&&) noexcept {}
    CandidateCache& operator=(const CandidateCache&) {
      map.lock()->clear();
      return *this;
    }
    CandidateCache& operator=(CandidateCache&&) noexcept {
      map.lock()->clear();
      return *this;
    }
    Guarded<CandidateMap> map;
  };

  void file_rule(std::uint32_t index);

  std::string file_;
  std::vector<Rule> rules_;
  std::vector<std::string> layers_;
  std::optional<std::uint32_t> viewport_width_;
  std::shared_ptr<const css::model::Stylesheet> sheet_;
  Buckets by_id_, by_class_, by_type_;
  std::vector<std::uint32_t> universal_;
  mutable CandidateCache candidates_;  // filled by const queries, behind its mutex
};

namespace selectors {

// Whether the structural part of the rule's selector (its pseudo-classes and pseudo-
// elements that matching cannot decide removed) matches the element, or may match it: true
// for a selector that did not parse and for one whose structural part is empty or does not
// parse.
bool structural_part_matches(const Rule& rule, const select::element::ElementRef& element);

}  // namespace selectors

}  // namespace nolda::cascade
