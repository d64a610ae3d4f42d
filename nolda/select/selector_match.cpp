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
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "nolda/select/element.hpp"
#include "nolda/select/selector_ast.hpp"

namespace nolda::select::element {

namespace {

enum class Outcome {
  Matched,
  RestartFromLaterSibling,
  RestartFromDescendant,
  NotMatchedGlobally,
};

bool ascii_equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

class Matcher {
 public:
  bool complex_matches(const ast::Complex& complex, const ElementRef& e, const ElementRef* anchor) {
    return from(complex, complex.compounds.size() - 1, e, anchor) == Outcome::Matched;
  }

  bool any_matches(const ast::ComplexList& list, const ElementRef& e, const ElementRef* anchor) {
    return std::any_of(list.begin(), list.end(),
                       [&](const ast::Complex& c) { return complex_matches(c, e, anchor); });
  }

  bool selector_matches(const Selector& selector, const ElementRef& e) {
    if (selector.pseudo != PseudoElement::None) return false;
    return complex_matches(selector.complex, e, nullptr);
  }

 private:
  Outcome from(const ast::Complex& complex, std::size_t index, const ElementRef& e,
               const ElementRef* anchor) {
    if (!compound_matches(complex.compounds[index], e, anchor)) {
      return Outcome::RestartFromLaterSibling;
    }
    if (index == 0) return Outcome::Matched;
    const ast::Combinator c = complex.combinators[index - 1];
    const bool sibling = ast::is_sibling(c);
    const Outcome not_found =
        sibling ? Outcome::RestartFromDescendant : Outcome::NotMatchedGlobally;
    std::optional<ElementRef> candidate = sibling ? prev_sibling_element(e) : parent_element(e);
    while (candidate) {
      const Outcome sub = from(complex, index - 1, *candidate, anchor);
      if (sub == Outcome::Matched || sub == Outcome::NotMatchedGlobally ||
          c == ast::Combinator::NextSibling) {
        return sub;
      }
      if (c == ast::Combinator::Child) return Outcome::RestartFromDescendant;
      if (sub == Outcome::RestartFromDescendant && c == ast::Combinator::LaterSibling) {
        return sub;
      }
      candidate = sibling ? prev_sibling_element(*candidate) : parent_element(*candidate);
    }
    return not_found;
  }

  bool compound_matches(const ast::Compound& compound, const ElementRef& e,
                        const ElementRef* anchor) {
    for (const ast::Simple& simple : compound.simples) {
      if (!simple_matches(simple, e, anchor)) return false;
    }
    return true;
  }

  bool simple_matches(const ast::Simple& simple, const ElementRef& e, const ElementRef* anchor) {
    return std::visit(
        [&](const auto& s) -> bool {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, ast::Type>) {
            return !s.no_namespace && local_name(e) == s.name;
          } else if constexpr (std::is_same_v<T, ast::Universal>) {
            return !s.no_namespace;
          } else if constexpr (std::is_same_v<T, ast::Id>) {
            return has_id(e, s.name);
          } else if constexpr (std::is_same_v<T, ast::Class>) {
            return has_class(e, s.name);
          } else if constexpr (std::is_same_v<T, ast::Attr>) {
            return attribute_matches(s, e);
          } else if constexpr (std::is_same_v<T, ast::StructuralClass>) {
            return structural_matches(s.kind, e);
          } else if constexpr (std::is_same_v<T, ast::State>) {
            return false;  // no element is in a state
          } else if constexpr (std::is_same_v<T, ast::Nth>) {
            return nth_matches(s, e, anchor);
          } else if constexpr (std::is_same_v<T, ast::Logical>) {
            switch (s.kind) {
              case ast::Logic::Is:
              case ast::Logic::Where:
                return any_matches(s.list, e, anchor);
              case ast::Logic::Not:
                return !any_matches(s.list, e, anchor);
            }
            return false;
          } else if constexpr (std::is_same_v<T, ast::Has>) {
            return has_matches(s, e);
          } else if constexpr (std::is_same_v<T, ast::Nesting>) {
            if (s.top_level) return is_root(e);  // `:scope` with no scoping root
            return std::any_of(s.parents.begin(), s.parents.end(), [&](const SharedSelector& p) {
              return p && selector_matches(*p, e);
            });
          } else if constexpr (std::is_same_v<T, ast::PseudoElem>) {
            return false;
          } else {
            static_assert(std::is_same_v<T, ast::Anchor>);
            return anchor != nullptr && e == *anchor;
          }
        },
        simple);
  }

  static bool attribute_matches(const ast::Attr& a, const ElementRef& e) {
    const std::optional<std::string_view> found = attribute(e, a.name);
    if (!found) return false;
    const std::string_view value = *found;
    const std::string_view want = a.value;
    auto equal = [&](std::string_view x, std::string_view y) {
      return a.case_insensitive ? ascii_equal_ci(x, y) : x == y;
    };
    switch (a.op) {
      case ast::AttrOp::Exists:
        return true;
      case ast::AttrOp::Equals:
        return equal(value, want);
      case ast::AttrOp::Includes: {
        if (want.empty() || std::any_of(want.begin(), want.end(), is_space)) return false;
        std::size_t i = 0;
        while (i < value.size()) {
          while (i < value.size() && is_space(value[i])) ++i;
          std::size_t j = i;
          while (j < value.size() && !is_space(value[j])) ++j;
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
        for (std::size_t i = 0; i + want.size() <= value.size(); ++i) {
          if (equal(value.substr(i, want.size()), want)) return true;
        }
        return false;
    }
    return false;
  }

  static bool structural_matches(ast::Structural kind, const ElementRef& e) {
    switch (kind) {
      case ast::Structural::Root:
      case ast::Structural::Scope:
        return is_root(e);
      case ast::Structural::Empty:
        return is_empty(e);
      case ast::Structural::FirstChild:
        return !prev_sibling_element(e);
      case ast::Structural::LastChild:
        return !next_sibling_element(e);
      case ast::Structural::OnlyChild:
        return !prev_sibling_element(e) && !next_sibling_element(e);
      case ast::Structural::FirstOfType:
        return !sibling_of_type(e, false);
      case ast::Structural::LastOfType:
        return !sibling_of_type(e, true);
      case ast::Structural::OnlyOfType:
        return !sibling_of_type(e, false) && !sibling_of_type(e, true);
    }
    return false;
  }

  static bool sibling_of_type(const ElementRef& e, bool forward) {
    std::optional<ElementRef> s = forward ? next_sibling_element(e) : prev_sibling_element(e);
    while (s) {
      if (same_type(*s, e)) return true;
      s = forward ? next_sibling_element(*s) : prev_sibling_element(*s);
    }
    return false;
  }

  bool nth_matches(const ast::Nth& n, const ElementRef& e, const ElementRef* anchor) {
    if (n.has_of && !any_matches(n.of, e, anchor)) return false;
    std::int64_t index = 1;
    std::optional<ElementRef> s = n.last ? next_sibling_element(e) : prev_sibling_element(e);
    while (s) {
      const bool counts = n.of_type  ? same_type(*s, e)
                          : n.has_of ? any_matches(n.of, *s, anchor)
                                     : true;
      if (counts) ++index;
      s = n.last ? next_sibling_element(*s) : prev_sibling_element(*s);
    }
    // Is there an n >= 0 with a*n + b == index?
    if (n.a == 0) return index == n.b;
    const std::int64_t diff = index - n.b;
    if (diff % n.a != 0) return false;
    return diff / n.a >= 0;
  }

  bool has_matches(const ast::Has& has, const ElementRef& e) {
    const auto key = std::make_tuple(&has, e.node, e.wrapper);
    if (auto it = has_cache_.find(key); it != has_cache_.end()) return it->second;
    bool found = false;
    for (const ast::Complex& relative : has.relative) {
      if (relative_matches(relative, e)) {
        found = true;
        break;
      }
    }
    has_cache_.emplace(key, found);
    return found;
  }

  // Whether some element related to `anchor` as the relative selector says matches it.
  bool relative_matches(const ast::Complex& relative, const ElementRef& anchor) {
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
      ElementRef element;
      std::size_t depth;
    };
    std::vector<Item> stack;
    if (subtree_lead) {
      for (auto c = first_element_child(anchor); c; c = next_sibling_element(*c)) {
        stack.push_back({*c, 0});
      }
    } else {
      for (auto s = next_sibling_element(anchor); s; s = next_sibling_element(*s)) {
        stack.push_back({*s, 0});
      }
    }
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      if (complex_matches(relative, item.element, &anchor)) return true;
      if (bounded && item.depth >= depth_limit) continue;
      std::vector<Item> children;
      for (auto c = first_element_child(item.element); c; c = next_sibling_element(*c)) {
        children.push_back({*c, item.depth + 1});
      }
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return false;
  }

  std::map<std::tuple<const ast::Has*, tree::NodeIndex, bool>, bool> has_cache_;
};

}  // namespace

bool matches(const Selector& selector, const ElementRef& element) {
  if (element.document == nullptr || element.node >= element.document->nodes.size() ||
      !element.document->nodes[element.node].is_element()) {
    return false;
  }
  Matcher matcher;
  return matcher.selector_matches(selector, element);
}

}  // namespace nolda::select::element
