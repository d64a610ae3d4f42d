// The element adapter (the page tree as the matcher sees it, with or without the board
// view), `strip_pseudos` and the accessors of a parsed selector. Parsing lives in
// selector_parse.cpp, matching in selector_match.cpp.
#include "nolda/select/element.hpp"

#include <algorithm>

#include "nolda/css/syntax/preludes.hpp"
#include "nolda/page/artboard.hpp"
#include "nolda/page/design_space.hpp"
#include "nolda/select/selector_ast.hpp"
#include "nolda/select/walk.hpp"

namespace nolda::select::element {

namespace {

// The reference's view and place, when it names an element of its document.
std::optional<std::pair<walk::View, walk::Place>> placed(const ElementRef& e) {
  if (e.document == nullptr || e.node >= e.document->nodes.size() ||
      e.document->nodes.record(e.node).kind != tree::NodeKind::Element) {
    return std::nullopt;
  }
  return std::pair{walk::View(*e.document, e.source, e.boards), walk::Place{e.node, e.wrapper}};
}

std::optional<ElementRef> ref_at(const ElementRef& from, walk::Place place) {
  if (!place.found()) return std::nullopt;
  return ElementRef{from.document, place.node, from.source, from.boards, place.wrapper};
}

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && walk::is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && walk::is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The pseudo-classes that matching decides, which `strip_pseudos` keeps.
// clang-format off
constexpr std::string_view kKeptPseudoClasses[] = {
    "is", "not", "has", "root", "empty", "where", "scope",
    "first-child", "last-child", "only-child", "nth-child", "nth-last-child",
    "first-of-type", "last-of-type", "only-of-type", "nth-of-type", "nth-last-of-type"};
// clang-format on

}  // namespace

bool is_wrapped(const tree::Document& document, tree::NodeIndex node) {
  return page::artboard::is_top_level_artboard(document, node) ||
         page::design_space::is_direct_item(document, node);
}

std::optional<ElementRef> parent_element(const ElementRef& e) {
  const auto at = placed(e);
  return at ? ref_at(e, at->first.parent(at->second)) : std::nullopt;
}

std::optional<ElementRef> first_element_child(const ElementRef& e) {
  const auto at = placed(e);
  return at ? ref_at(e, at->first.first_child(at->second)) : std::nullopt;
}

std::optional<ElementRef> next_sibling_element(const ElementRef& e) {
  const auto at = placed(e);
  return at ? ref_at(e, at->first.next_sibling(at->second)) : std::nullopt;
}

std::optional<ElementRef> prev_sibling_element(const ElementRef& e) {
  const auto at = placed(e);
  return at ? ref_at(e, at->first.prev_sibling(at->second)) : std::nullopt;
}

bool is_root(const ElementRef& e) {
  const auto at = placed(e);
  return at && at->first.is_root(at->second);
}

bool is_link(const ElementRef& e) {
  const auto at = placed(e);
  return at && at->first.is_link(at->second);
}

bool is_empty(const ElementRef& e) {
  const auto at = placed(e);
  return at && at->first.is_empty(at->second);
}

std::string_view local_name(const ElementRef& e) {
  const auto at = placed(e);
  return at ? at->first.local_name(at->second) : std::string_view{};
}

bool same_type(const ElementRef& a, const ElementRef& b) {
  const auto at = placed(a);
  const auto other = placed(b);
  if (!at || !other) return false;
  if (a.wrapper || b.wrapper) return a.wrapper && b.wrapper;
  return local_name(a) == local_name(b);
}

std::optional<std::string_view> attribute(const ElementRef& e, std::string_view name) {
  const auto at = placed(e);
  return at ? at->first.attribute(at->second, name) : std::nullopt;
}

bool has_id(const ElementRef& e, std::string_view id) {
  const auto at = placed(e);
  return at && at->first.has_id(at->second, id);
}

bool has_class(const ElementRef& e, std::string_view name) {
  const auto at = placed(e);
  return at && at->first.has_class(at->second, name);
}

Specificity specificity(const Selector& selector) { return selector.specificity; }
PseudoElement pseudo_element(const Selector& selector) { return selector.pseudo; }
bool has_state(const Selector& selector) { return selector.state; }
bool has_nesting(const Selector& selector) { return selector.nesting; }

RightmostKeys rightmost_keys(const Selector& selector) {
  RightmostKeys keys;
  if (selector.complex.compounds.empty()) return keys;
  const ast::Keys& subject = selector.complex.compounds.back().keys;
  if (!subject.ids.empty()) keys.id = subject.ids.front();
  keys.classes = subject.classes;
  keys.type = subject.type;
  return keys;
}

std::string strip_pseudos(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != ':') {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t colon = i;
    std::size_t at = i + 1;
    const bool element = at < text.size() && text[at] == ':';
    if (element) ++at;
    const std::size_t name_start = at;
    while (at < text.size() && is_name_char(text[at])) ++at;
    const std::string_view name = text.substr(name_start, at - name_start);
    // Arguments run to the matching `)`, counting parentheses only, or to the end.
    std::optional<std::size_t> open;
    std::size_t args_end = at;   // just after the arguments' closing `)` (or the end)
    std::size_t inner_end = at;  // just before the closing `)`
    if (at < text.size() && text[at] == '(') {
      open = at;
      std::size_t depth = 0;
      std::size_t k = at;
      for (; k < text.size(); ++k) {
        if (text[k] == '(') {
          ++depth;
        } else if (text[k] == ')' && --depth == 0) {
          break;
        }
      }
      inner_end = k;
      args_end = k < text.size() ? k + 1 : k;
    }
    i = args_end;
    if (element) continue;
    const bool kept = std::find(std::begin(kKeptPseudoClasses), std::end(kKeptPseudoClasses),
                                name) != std::end(kKeptPseudoClasses);
    if (!kept) continue;
    if (!open || (name != "is" && name != "where" && name != "has")) {
      out.append(text.substr(colon, args_end - colon));
      continue;
    }
    const std::string_view head = text.substr(colon, *open + 1 - colon);
    const std::string_view args = text.substr(*open + 1, inner_end - (*open + 1));
    if (name == "has") {
      std::string reduced = strip_pseudos(args);
      const bool blank = std::all_of(reduced.begin(), reduced.end(),
                                     [](char c) { return walk::is_space(c) || c == ','; });
      if (blank) continue;
      out.append(head);
      out.append(reduced);
      out.push_back(')');
      continue;
    }
    std::vector<std::string_view> parts = css::syntax::preludes::split_selector_list(args);
    if (parts.empty()) continue;
    out.append(head);
    for (std::size_t p = 0; p < parts.size(); ++p) {
      if (p > 0) out.append(", ");
      std::string reduced = strip_pseudos(parts[p]);
      std::string_view trimmed = trim(reduced);
      out.append(trimmed.empty() ? std::string_view("*") : trimmed);
    }
    out.push_back(')');
  }
  return out;
}

}  // namespace nolda::select::element
