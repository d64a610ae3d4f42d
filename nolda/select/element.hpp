// Selector matching over the page tree.
//
// The cascade parses each selector of a stylesheet once (`parse_selector`) and later asks,
// one element at a time, whether it matches (`matches`). Elements are seen through
// `ElementRef`, an adapter over the page's `tree::Document` with an optional board view:
// on the canvas every top-level artboard and every direct item of the page's design space
// sits inside a virtual wrapper element of its own, and selectors are matched against the
// page as the canvas shows it.
//
// The board view (`boards` set) differs from the page tree in three ways:
//   1. Every wrapped node W (a top-level artboard or a design-space item) has a virtual
//      parent V, its wrapper, between W and W's parent: V's parent is W's parent (when that
//      is an element), V's only child is W, V's siblings are W's siblings; W has no
//      siblings of its own.
//   2. A wrapper has the local name `nolda-item` and one attribute, `data-node`, holding
//      the raw value of W's `data-node-id` (no attribute when W has none). It has no id and
//      no classes, is never a link, is never empty, and is of the same type as every other
//      wrapper and of no element's type.
//   3. The top-level design-space template has the local name `nolda-design-space`.
//
// What the parser accepts. Type and universal selectors (with the namespace prefixes `*|`
// and `|`; no namespace is ever declared, so a named prefix is refused and `|E` matches
// nothing, every element being in the HTML namespace), `#id`, `.class`, attribute selectors
// with every operator and the `i`/`s` flags, the four combinators, the nesting selector
// `&`, `:root`, `:empty`, `:scope`, the child and of-type families with An+B (and `of S`
// for the two child ones), `:is()`, `:where()`, `:not()`, `:has()` (not nested in another
// `:has()`), and exactly five state pseudo-classes, `:hover`, `:focus`, `:active`,
// `:focus-within` and `:focus-visible`, which never match. Every other pseudo-class is
// refused. Pseudo-elements: `::before` and `::after` (also written `:before`, `:after`),
// `:first-line` and `:first-letter` in both forms, the other standard names (`marker`,
// `placeholder`, `selection`, `backdrop`, `file-selector-button`, `grammar-error`,
// `spelling-error`, `target-text`, `cue`, `cue-region`, `details-content`) and the
// functional ones (`part()`, `slotted()`, `highlight()`, `cue()`, `cue-region()`,
// `view-transition-*()`), and vendor-prefixed names (beginning with `-`). A pseudo-element
// stands at the end of the selector, followed by nothing but state pseudo-classes; it is
// refused inside `:is()` and the other logical pseudo-classes. A selector with a
// pseudo-element never matches an element itself.
//
// Names: type names and attribute names are compared in ASCII lower case with the names
// the tree keeps (already lower case); ids, classes and attribute values are compared case-
// sensitively, byte for byte with the raw source text (character references not decoded),
// unless the `i` flag asks for ASCII case-insensitivity.
//
// Specificity follows Selectors Level 4: `:is()`, `:not()`, `:has()` count as their most
// specific argument, `:where()` as nothing, `:nth-child(An+B of S)` and
// `:nth-last-child(An+B of S)` as one pseudo-class plus the most specific of S, `&` as the
// most specific of the parent selectors (nothing at the top level), a pseudo-element as a
// type. Each count stops at 1,023.
//
// Cost: matching a selector without `:has()` walks each combinator's candidates at most
// a bounded number of times (failures restart from the nearest combinator that can still
// succeed, so descendant chains never backtrack exponentially); the `:nth-*` families count
// siblings. `:has()` searches the anchor's subtree (or its later siblings' subtrees), and
// each (`:has()`, element) answer is remembered for the rest of one `matches` call.
//
// Parsed selectors are immutable and shared; matching allocates its own caches per call.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::select::element {

// The configuration of our selector engine: the state pseudo-classes it accepts (and
// never matches), and the local names of the board view.
struct NoldaSelectors {
  static constexpr std::array<std::string_view, 5> kStatePseudoClasses = {
      "hover", "focus", "active", "focus-within", "focus-visible"};
  static constexpr std::string_view kWrapperName = "nolda-item";
  static constexpr std::string_view kWrapperAttribute = "data-node";
  static constexpr std::string_view kDesignSpaceName = "nolda-design-space";
};

// One element as the matcher sees it; a small value copied freely. The document and the
// source must outlive it.
struct ElementRef {
  const tree::Document* document = nullptr;
  tree::NodeIndex node = 0;
  std::string_view source;  // page source; attribute values read raw
  bool boards = false;      // match in the board view
  bool wrapper = false;     // stands for the virtual wrapper of `node`

  bool operator==(const ElementRef& o) const {
    return document == o.document && node == o.node && boards == o.boards && wrapper == o.wrapper;
  }
};

struct Specificity {
  std::uint32_t ids = 0, classes = 0, types = 0;
  auto operator<=>(const Specificity&) const = default;
  bool operator==(const Specificity&) const = default;
};

// Which pseudo-element a selector ends in.
enum class PseudoElement : std::uint8_t { None, Before, After, Other };

struct Selector;  // parsed, immutable; opaque to callers
using SharedSelector = std::shared_ptr<const Selector>;

// Parses one selector (not a list) at the top level: the parsed selector, or a message
// describing the error. A text that reads as a list of n > 1 selectors gives "expected one
// selector, found {n}". A top-level `&` means `:scope`, which (there being no scoping root)
// matches the root element.
Result<SharedSelector, std::string> parse_selector(std::string_view text);

// Parses one selector of a rule nested inside a style rule whose parsed selectors are
// `parents` (those of the parent's list that parsed; an empty list makes `&` match
// nothing). `&` stands for `:is(parents)`; a selector without `&` is relative to the parent,
// as if written `& sel` (or `& > sel` and so on when it begins with a combinator).
// `has_nesting` reports only an `&` that is written.
Result<SharedSelector, std::string> parse_selector(std::string_view text,
                                                   std::span<const SharedSelector> parents);

Specificity specificity(const Selector& selector);
PseudoElement pseudo_element(const Selector& selector);
// The selector holds, anywhere (also inside `:is()`, `:where()`, `:not()`, `:has()` and the
// `of S` list of `:nth-child()`), one of the five state pseudo-classes.
bool has_state(const Selector& selector);
// The selector holds, anywhere, a written nesting selector `&`.
bool has_nesting(const Selector& selector);

// Whether the selector matches the element. A selector with a pseudo-element never does;
// neither does a reference whose node is not an element of its document.
bool matches(const Selector& selector, const ElementRef& element);

// The rightmost compound's keys for rule indexing: its id, classes, and type name (lower
// case), if any. Only simple selectors written directly in that compound count (nothing
// inside `:is()` and the like). The type name is the one the element shows in the view it
// is matched in (`nolda-item`, `nolda-design-space` in the board view).
struct RightmostKeys {
  std::optional<std::string> id;
  std::vector<std::string> classes;
  std::optional<std::string> type;
  bool operator==(const RightmostKeys&) const = default;
};
RightmostKeys rightmost_keys(const Selector& selector);

// The selector text without the pseudo-classes and pseudo-elements that matching cannot
// decide: pseudo-elements (with their arguments) and every pseudo-class but the structural
// and logical ones are removed; the arguments of `:is()`, `:where()` and `:has()` are
// reduced in turn. A plain pass over the text: strings and escapes are not recognised.
std::string strip_pseudos(std::string_view selector_text);

// The element adapter: the tree as the matcher sees it. Each answers for a reference in
// its view (`boards`); a reference whose node is not an element answers nothing.
std::optional<ElementRef> parent_element(const ElementRef& e);
std::optional<ElementRef> first_element_child(const ElementRef& e);
std::optional<ElementRef> next_sibling_element(const ElementRef& e);
std::optional<ElementRef> prev_sibling_element(const ElementRef& e);
// Has a parent, and that parent is not an element; the wrapper of such a node too.
bool is_root(const ElementRef& e);
// An `a` or `area` element with an `href` attribute; a wrapper never.
bool is_link(const ElementRef& e);
bool is_empty(const ElementRef& e);
bool same_type(const ElementRef& a, const ElementRef& b);
std::string_view local_name(const ElementRef& e);
// The raw value of the first attribute named `name` (lower case); an attribute written
// without a value gives the empty text; a missing one nothing.
std::optional<std::string_view> attribute(const ElementRef& e, std::string_view name);
bool has_id(const ElementRef& e, std::string_view id);
bool has_class(const ElementRef& e, std::string_view name);
// Whether `node` sits inside a wrapper in the board view: a top-level artboard or a direct
// item of the page's design space.
bool is_wrapped(const tree::Document& document, tree::NodeIndex node);

}  // namespace nolda::select::element
