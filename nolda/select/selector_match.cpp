// Right-to-left matching of a parsed selector against an element seen through the adapter.
//
// A complex selector is matched from its rightmost compound. When a compound fails, the
// answer says how far back the search may resume, so that no candidate element is tried
// twice for the same compound after a failure that would repeat (the classic scheme of
// browser engines):
//   - Matched;
//   - RestartFromLaterSibling: try the next candidate of the nearest sibling combinator;
//   - RestartFromDescendant: give up every sibling candidate on this level and resume at
//     the nearest descendant combinator;
//   - NotMatchedGlobally: no candidate further along can match; stop.
// `:has()` searches the subtree (or later siblings) of its element; its answers are
// remembered per call, so nested uses of it stay polynomial.
//
// Each compound's type, ids and classes (its keys, which the parser moves out) are read
// before its other simple selectors, and the rightmost compound's before a matcher is even
// set up: most elements a selector is tried on fail there, in a few comparisons.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "nolda/core/ascii.hpp"
#include "nolda/select/element.hpp"
#include "nolda/select/selector_ast.hpp"
#include "nolda/select/walk.hpp"

namespace nolda::select::element {

namespace {

using walk::Place;

// The position of `T` among the alternatives of a simple selector.
template <class T, std::size_t I = 0>
constexpr std::size_t index_of_simple() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, ast::Simple>, T>) {
    return I;
  } else {
    return index_of_simple<T, I + 1>();
  }
}
template <class T>
constexpr std::size_t index_of = index_of_simple<T>();

// Whether an attribute selector holds for the raw value its attribute has, if any.
bool attribute_matches(const ast::Attr& a, std::optional<std::string_view> found) {
  if (!found) return false;
  const std::string_view value = *found;
  const std::string_view want = a.value;
  auto equal = [&](std::string_view x, std::string_view y) {
    return a.case_insensitive ? ascii::equals_ci(x, y) : x == y;
  };
  switch (a.op) {
    case ast::AttrOp::Exists:
      return true;
    case ast::AttrOp::Equals:
      return equal(value, want);
    case ast::AttrOp::Includes: {
      if (!a.case_insensitive) return walk::has_word(value, want);
      if (want.empty() || std::any_of(want.begin(), want.end(), walk::is_space)) return false;
      std::size_t i = 0;
      while (i < value.size()) {
        while (i < value.size() && walk::is_space(value[i])) ++i;
        std::size_t j = i;
        while (j < value.size() && !walk::is_space(value[j])) ++j;
        if (j > i && equal(value.substr(i, j - i), want)) return true;
        i = j;
      }
      return false;
    }
    case ast::AttrOp::DashMatch:
      return equal(value, want) || (value.size() > want.size() && value[want.size()] == '-' &&
                                    equal(value.substr(0, want.size()), want));
    case ast::AttrOp::Prefix:
      return !want.empty() && value.size() >= want.size() &&
             equal(value.substr(0, want.size()), want);
    case ast::AttrOp::Suffix:
      return !want.empty() && value.size() >= want.size() &&
             equal(value.substr(value.size() - want.size()), want);
    case ast::AttrOp::Substring:
      if (want.empty() || value.size() < want.size()) return false;
      if (!a.case_insensitive) return value.find(want) != std::string_view::npos;
      return ascii::find_ci(value, want) != std::string_view::npos;
  }
  return false;
}

// Whether the attributes of an element, as `value_of(name)` reads them, carry the ids,
// classes and attribute selectors among the keys.
template <class ValueOf>
bool attribute_keys_hold(const ast::Keys& keys, const ValueOf& value_of) {
  if (!keys.ids.empty()) {
    const std::optional<std::string_view> id = value_of("id");
    if (!id) return false;
    for (const std::string& wanted : keys.ids) {
      if (*id != wanted) return false;
    }
  }
  if (!keys.classes.empty()) {
    const std::optional<std::string_view> list = value_of("class");
    if (!list) return false;
    for (const std::string& name : keys.classes) {
      if (!walk::has_word(*list, name)) return false;
    }
  }
  for (const ast::Attr& a : keys.attributes) {
    if (!attribute_matches(a, value_of(a.name))) return false;
  }
  return true;
}

[[gnu::noinline]] bool attribute_keys_hold(const walk::View& view, const ast::Keys& keys, Place e) {
  return attribute_keys_hold(keys, [&](std::string_view name) { return view.attribute(e, name); });
}

// Whether the element carries the compound's keys. Most elements a selector is tried on
// fail at its type, which is read in line.
inline bool keys_hold(const walk::View& view, const ast::Keys& keys, Place e) {
  if (keys.never) return false;
  if (keys.type && !view.has_local_name(e, *keys.type)) return false;
  return !keys.by_attribute || attribute_keys_hold(view, keys, e);
}

enum class Outcome {
  Matched,
  RestartFromLaterSibling,
  RestartFromDescendant,
  NotMatchedGlobally,
};

class Matcher {
 public:
  explicit Matcher(const walk::View& view) : view_(view) {}

  bool complex_matches(const ast::Complex& complex, Place e, const Place* anchor) {
    return keys_hold(view_, complex.compounds.back().keys, e) && past_keys(complex, e, anchor);
  }

  bool any_matches(const ast::ComplexList& list, Place e, const Place* anchor) {
    for (const ast::Complex& complex : list) {
      if (complex_matches(complex, e, anchor)) return true;
    }
    return false;
  }

  bool selector_matches(const Selector& selector, Place e) {
    if (selector.pseudo != PseudoElement::None) return false;
    return complex_matches(selector.complex, e, nullptr);
  }

  // complex_matches(complex, e, anchor) for an element that carries the keys of the
  // complex selector's rightmost compound.
  [[gnu::noinline]] bool past_keys(const ast::Complex& complex, Place e, const Place* anchor) {
    const std::size_t last = complex.compounds.size() - 1;
    return rest_holds(complex.compounds[last], e, anchor) &&
           along(complex, last, e, anchor) == Outcome::Matched;
  }

 private:
  // The compounds left of `index`, for an element that matches compound `index`.
  Outcome along(const ast::Complex& complex, std::size_t index, Place e, const Place* anchor) {
    if (index == 0) return Outcome::Matched;
    const ast::Combinator c = complex.combinators[index - 1];
    const bool sibling = ast::is_sibling(c);
    const Outcome not_found =
        sibling ? Outcome::RestartFromDescendant : Outcome::NotMatchedGlobally;
    const ast::Compound& left = complex.compounds[index - 1];
    Place candidate = sibling ? view_.prev_sibling(e) : view_.parent(e);
    while (candidate.found()) {
      const Outcome sub =
          keys_hold(view_, left.keys, candidate) && rest_holds(left, candidate, anchor)
              ? along(complex, index - 1, candidate, anchor)
              : Outcome::RestartFromLaterSibling;
      if (sub == Outcome::Matched || sub == Outcome::NotMatchedGlobally ||
          c == ast::Combinator::NextSibling) {
        return sub;
      }
      if (c == ast::Combinator::Child) return Outcome::RestartFromDescendant;
      if (sub == Outcome::RestartFromDescendant && c == ast::Combinator::LaterSibling) {
        return sub;
      }
      candidate = sibling ? view_.prev_sibling(candidate) : view_.parent(candidate);
    }
    return not_found;
  }

  // The compound's simple selectors other than its keys, for an element that carries them.
  bool rest_holds(const ast::Compound& compound, Place e, const Place* anchor) {
    return compound.keys.only || rest_matches(compound, e, anchor);
  }

  [[gnu::noinline]] bool rest_matches(const ast::Compound& compound, Place e, const Place* anchor) {
    for (const ast::Simple& simple : compound.simples) {
      if (!simple_matches(simple, e, anchor)) return false;
    }
    return true;
  }

  // A simple selector that is not a key.
  bool simple_matches(const ast::Simple& simple, Place e, const Place* anchor) {
    switch (simple.index()) {
      case index_of<ast::StructuralClass>:
        return structural_matches(std::get_if<ast::StructuralClass>(&simple)->kind, e);
      case index_of<ast::Nth>:
        return nth_matches(*std::get_if<ast::Nth>(&simple), e, anchor);
      case index_of<ast::Logical>: {
        const ast::Logical& s = *std::get_if<ast::Logical>(&simple);
        const bool any = s.types ? any_type(*s.types, e) : any_matches(s.list, e, anchor);
        switch (s.kind) {
          case ast::Logic::Is:
          case ast::Logic::Where:
            return any;
          case ast::Logic::Not:
            return !any;
        }
        return false;
      }
      case index_of<ast::Has>:
        return has_matches(*std::get_if<ast::Has>(&simple), e);
      case index_of<ast::Nesting>:
        return nesting_matches(*std::get_if<ast::Nesting>(&simple), e);
      case index_of<ast::Anchor>:
        return anchor != nullptr && e == *anchor;
      case index_of<ast::Type>:
      case index_of<ast::Universal>:
      case index_of<ast::Id>:
      case index_of<ast::Class>:
      case index_of<ast::Attr>:
      case index_of<ast::State>:
      case index_of<ast::PseudoElem>:
        // The keys, which are no longer among a compound's simple selectors, and what never
        // matches (a state, a pseudo-element), which they tell.
        return true;
    }
    return true;
  }

  bool any_type(const std::vector<std::string>& types, Place e) const {
    const std::string_view name = view_.local_name(e);
    return std::any_of(types.begin(), types.end(),
                       [&](const std::string& type) { return walk::same_name(name, type); });
  }

  [[gnu::noinline]] bool nesting_matches(const ast::Nesting& s, Place e) {
    if (s.top_level) return view_.is_root(e);  // `:scope` with no scoping root
    return std::any_of(s.parents.begin(), s.parents.end(),
                       [&](const SharedSelector& p) { return p && selector_matches(*p, e); });
  }

  [[gnu::noinline]] bool structural_matches(ast::Structural kind, Place e) const {
    switch (kind) {
      case ast::Structural::Root:
      case ast::Structural::Scope:
        return view_.is_root(e);
      case ast::Structural::Empty:
        return view_.is_empty(e);
      case ast::Structural::FirstChild:
        return !view_.prev_sibling(e).found();
      case ast::Structural::LastChild:
        return !view_.next_sibling(e).found();
      case ast::Structural::OnlyChild:
        return !view_.prev_sibling(e).found() && !view_.next_sibling(e).found();
      case ast::Structural::FirstOfType:
        return !sibling_of_type(e, false);
      case ast::Structural::LastOfType:
        return !sibling_of_type(e, true);
      case ast::Structural::OnlyOfType:
        return !sibling_of_type(e, false) && !sibling_of_type(e, true);
    }
    return false;
  }

  Place step(Place e, bool forward) const {
    return forward ? view_.next_sibling(e) : view_.prev_sibling(e);
  }

  bool sibling_of_type(Place e, bool forward) const {
    for (Place s = step(e, forward); s.found(); s = step(s, forward)) {
      if (view_.same_type(s, e)) return true;
    }
    return false;
  }

  [[gnu::noinline]] bool nth_matches(const ast::Nth& n, Place e, const Place* anchor) {
    if (n.has_of && !any_matches(n.of, e, anchor)) return false;
    // Is there an n >= 0 with a*n + b == index? With a <= 0 the index is at most b, so the
    // count stops as soon as it passes b.
    const std::int64_t most = n.a <= 0 ? n.b : std::numeric_limits<std::int64_t>::max();
    std::int64_t index = 1;
    if (index > most) return false;
    for (Place s = step(e, n.last); s.found(); s = step(s, n.last)) {
      const bool counts = n.of_type  ? view_.same_type(s, e)
                          : n.has_of ? any_matches(n.of, s, anchor)
                                     : true;
      if (counts && ++index > most) return false;
    }
    if (n.a == 0) return index == n.b;
    const std::int64_t diff = index - n.b;
    if (diff % n.a != 0) return false;
    return diff / n.a >= 0;
  }

  [[gnu::noinline]] bool has_matches(const ast::Has& has, Place e) {
    const auto key = std::make_tuple(&has, e.node, e.wrapper);
    if (!has_cache_) has_cache_.emplace();
    if (auto it = has_cache_->find(key); it != has_cache_->end()) return it->second;
    bool found = false;
    for (const ast::Complex& relative : has.relative) {
      if (relative_matches(relative, e)) {
        found = true;
        break;
      }
    }
    has_cache_->emplace(key, found);
    return found;
  }

  // Whether some element related to `anchor` as the relative selector says matches it.
  bool relative_matches(const ast::Complex& relative, Place anchor) {
    const bool sibling_lead = ast::is_sibling(relative.combinators.front());
    // How deep below the first candidates the subject may lie: only `>` and `+` fix it.
    bool bounded = true;
    std::size_t depth_limit = 0;
    for (std::size_t i = 1; i < relative.combinators.size(); ++i) {
      const ast::Combinator c = relative.combinators[i];
      if (c == ast::Combinator::Descendant) bounded = false;
      if (c == ast::Combinator::Child) ++depth_limit;
    }
    const bool subtree_lead = !sibling_lead;
    if (subtree_lead && relative.combinators.front() == ast::Combinator::Descendant) {
      bounded = false;
    }
    // Depth counts levels below the first candidates (children of the anchor, or its later
    // siblings).
    struct Item {
      Place element;
      std::size_t depth;
    };
    std::vector<Item> stack;
    const Place first = subtree_lead ? view_.first_child(anchor) : view_.next_sibling(anchor);
    for (Place c = first; c.found(); c = view_.next_sibling(c)) stack.push_back({c, 0});
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      if (complex_matches(relative, item.element, &anchor)) return true;
      if (bounded && item.depth >= depth_limit) continue;
      const std::size_t before = stack.size();
      for (Place c = view_.first_child(item.element); c.found(); c = view_.next_sibling(c)) {
        stack.push_back({c, item.depth + 1});
      }
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(before), stack.end());
    }
    return false;
  }

  const walk::View& view_;
  // Set up at the first `:has()`, which most selectors hold none of.
  std::optional<std::map<std::tuple<const ast::Has*, tree::NodeIndex, bool>, bool>> has_cache_;
};

// matches(selector, element) for an element of its document, through the view.
[[gnu::noinline]] bool view_matches(const Selector& selector, const ElementRef& element) {
  const walk::View view(*element.document, element.source, element.boards);
  const Place at{element.node, element.wrapper};
  if (!keys_hold(view, selector.complex.compounds.back().keys, at)) return false;
  Matcher matcher(view);
  return matcher.past_keys(selector.complex, at, nullptr);
}

// matches(selector, element) for an element shown as itself, whose name may be the type of
// the selector's rightmost compound. Only a wrapper and a `template` element in the board
// view may show another name and other attributes than their own; they go the whole way
// through the view.
[[gnu::noinline]] bool plain_matches(const Selector& selector, const ElementRef& element,
                                     std::string_view own_name) {
  if (element.wrapper || (element.boards && own_name == walk::View::kTemplate)) {
    return view_matches(selector, element);
  }
  const ast::Compound& subject = selector.complex.compounds.back();
  const ast::Keys& keys = subject.keys;
  if (keys.type && !walk::same_name(own_name, *keys.type)) return false;
  if (keys.by_attribute && !attribute_keys_hold(keys, [&](std::string_view name) {
        return walk::View::attribute_of(element.document->nodes, element.node, element.source,
                                        name);
      })) {
    return false;
  }
  if (keys.only && selector.complex.compounds.size() == 1) return true;
  const walk::View view(*element.document, element.source, element.boards);
  Matcher matcher(view);
  return matcher.past_keys(selector.complex, Place{element.node, false}, nullptr);
}

}  // namespace

bool matches(const Selector& selector, const ElementRef& element) {
  // Most elements a selector is tried on differ from the type of its rightmost compound:
  // they are told here, in a few loads and no call, before anything is set up.
  const tree::Document* document = element.document;
  if (document == nullptr || element.node >= document->nodes.size()) return false;
  const tree::NodeRecord& data = document->nodes.record(element.node);
  walk::View::prefetch_links(data);
  const ast::Keys& keys = selector.complex.compounds.back().keys;
  if (data.kind != tree::NodeKind::Element || keys.never) return false;
  const std::string_view name = document->nodes.name(data.name);
  if (keys.type && !element.wrapper && walk::names_differ(name, *keys.type) &&
      !(element.boards && name == walk::View::kTemplate)) {
    return false;
  }
  return plain_matches(selector, element, name);
}

}  // namespace nolda::select::element
