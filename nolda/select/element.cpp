// The element adapter (the page tree as the matcher sees it, with or without the board
// view), `strip_pseudos` and the accessors of a parsed selector. Parsing lives in
// selector_parse.cpp, matching in selector_match.cpp.
#include "nolda/select/element.hpp"

#include <algorithm>

#include "nolda/css/syntax/preludes.hpp"
#include "nolda/page/artboard.hpp"
#include "nolda/page/design_space.hpp"
#include "nolda/select/selector_ast.hpp"

namespace nolda::select::element {

namespace {

// The matcher reads the packed node records directly: it runs for every element of every
// page, and a link is one load there. A missing link is `tree::kNoNode`.
const tree::NodeRecord* node_data(const tree::Document& document, tree::NodeIndex node) {
  return node < document.nodes.size() ? &document.nodes.record(node) : nullptr;
}

// The node's record when the reference names an element of its document.
const tree::NodeRecord* element_data(const ElementRef& e) {
  if (e.document == nullptr) return nullptr;
  const tree::NodeRecord* data = node_data(*e.document, e.node);
  return data != nullptr && data->kind == tree::NodeKind::Element ? data : nullptr;
}

ElementRef view_of(const ElementRef& from, tree::NodeIndex node, bool wrapper) {
  return ElementRef{from.document, node, from.source, from.boards, wrapper};
}

// A node met while walking the tree, as the view shows it: its wrapper in the board view
// when it is wrapped, else itself.
ElementRef shown(const ElementRef& from, tree::NodeIndex node) {
  return view_of(from, node, from.boards && is_wrapped(*from.document, node));
}

// The next (or previous) element along the sibling links of `node`, as the view shows it.
std::optional<ElementRef> sibling_element(const ElementRef& e, bool forward) {
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr) return std::nullopt;
  // A wrapped node has no siblings in the board view: its wrapper has them.
  if (e.boards && !e.wrapper && is_wrapped(*e.document, e.node)) return std::nullopt;
  tree::NodeIndex at = forward ? data->next_sibling : data->prev_sibling;
  while (at != tree::kNoNode) {
    const tree::NodeRecord* sibling = node_data(*e.document, at);
    if (sibling == nullptr) return std::nullopt;
    if (sibling->kind == tree::NodeKind::Element) return shown(e, at);
    at = forward ? sibling->next_sibling : sibling->prev_sibling;
  }
  return std::nullopt;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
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
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr) return std::nullopt;
  if (!e.wrapper && e.boards && is_wrapped(*e.document, e.node)) return view_of(e, e.node, true);
  // A wrapper's parent is its node's parent, and the parent of an element that is not
  // wrapped is its own parent: in both cases the node itself, never its wrapper.
  if (data->parent == tree::kNoNode) return std::nullopt;
  const tree::NodeRecord* parent = node_data(*e.document, data->parent);
  if (parent == nullptr || parent->kind != tree::NodeKind::Element) return std::nullopt;
  return view_of(e, data->parent, false);
}

std::optional<ElementRef> first_element_child(const ElementRef& e) {
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr) return std::nullopt;
  if (e.wrapper) return view_of(e, e.node, false);
  // The first child, when there is one, is the next node.
  tree::NodeIndex at = data->last_child != tree::kNoNode ? e.node + 1 : tree::kNoNode;
  while (at != tree::kNoNode) {
    const tree::NodeRecord* child = node_data(*e.document, at);
    if (child == nullptr) return std::nullopt;
    if (child->kind == tree::NodeKind::Element) return shown(e, at);
    at = child->next_sibling;
  }
  return std::nullopt;
}

std::optional<ElementRef> next_sibling_element(const ElementRef& e) {
  return sibling_element(e, true);
}

std::optional<ElementRef> prev_sibling_element(const ElementRef& e) {
  return sibling_element(e, false);
}

bool is_root(const ElementRef& e) {
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr || data->parent == tree::kNoNode) return false;
  const tree::NodeRecord* parent = node_data(*e.document, data->parent);
  return parent != nullptr && parent->kind != tree::NodeKind::Element;
}

bool is_link(const ElementRef& e) {
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr || e.wrapper) return false;
  const tree::Nodes& nodes = e.document->nodes;
  if (nodes.name(data->name) != "a" && nodes.name(data->name) != "area") return false;
  const tree::AttributeList attributes = nodes.attributes_of(e.node);
  return std::any_of(attributes.begin(), attributes.end(),
                     [](const tree::Attribute& a) { return a.name == "href"; });
}

bool is_empty(const ElementRef& e) {
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr || e.wrapper) return false;
  tree::NodeIndex at = data->last_child != tree::kNoNode ? e.node + 1 : tree::kNoNode;
  while (at != tree::kNoNode) {
    const tree::NodeRecord* child = node_data(*e.document, at);
    if (child == nullptr) break;
    switch (child->kind) {
      case tree::NodeKind::Element:
        return false;
      case tree::NodeKind::Text:
      case tree::NodeKind::RawText:
        if (!child->span.empty()) return false;
        break;
      case tree::NodeKind::Root:
      case tree::NodeKind::Comment:
      case tree::NodeKind::Doctype:
      case tree::NodeKind::Bom:
        break;
    }
    at = child->next_sibling;
  }
  return true;
}

std::string_view local_name(const ElementRef& e) {
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr) return {};
  if (e.wrapper) return NoldaSelectors::kWrapperName;
  if (e.boards && page::design_space::is_top_level_template(*e.document, e.node)) {
    return NoldaSelectors::kDesignSpaceName;
  }
  return e.document->nodes.name(data->name);
}

bool same_type(const ElementRef& a, const ElementRef& b) {
  if (element_data(a) == nullptr || element_data(b) == nullptr) return false;
  if (a.wrapper || b.wrapper) return a.wrapper && b.wrapper;
  return local_name(a) == local_name(b);
}

std::optional<std::string_view> attribute(const ElementRef& e, std::string_view name) {
  const tree::NodeRecord* data = element_data(e);
  if (data == nullptr) return std::nullopt;
  std::string_view wanted = name;
  if (e.wrapper) {
    if (name != NoldaSelectors::kWrapperAttribute) return std::nullopt;
    wanted = "data-node-id";
  }
  const tree::Nodes& nodes = e.document->nodes;
  for (const tree::Attribute& a : nodes.attributes_of(e.node)) {
    if (a.name != wanted) continue;
    if (!a.value_span) return std::string_view{};
    std::optional<std::string_view> raw = a.raw_value(e.source);
    return raw ? *raw : std::string_view{};
  }
  return std::nullopt;
}

bool has_id(const ElementRef& e, std::string_view id) {
  if (e.wrapper) return false;
  std::optional<std::string_view> value = attribute(e, "id");
  return value && *value == id;
}

bool has_class(const ElementRef& e, std::string_view name) {
  if (e.wrapper || name.empty()) return false;
  std::optional<std::string_view> value = attribute(e, "class");
  if (!value) return false;
  std::string_view rest = *value;
  while (!rest.empty()) {
    std::size_t start = 0;
    while (start < rest.size() && is_ascii_space(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !is_ascii_space(rest[end])) ++end;
    if (end > start && rest.substr(start, end - start) == name) return true;
    rest.remove_prefix(end);
  }
  return false;
}

Specificity specificity(const Selector& selector) { return selector.specificity; }
PseudoElement pseudo_element(const Selector& selector) { return selector.pseudo; }
bool has_state(const Selector& selector) { return selector.state; }
bool has_nesting(const Selector& selector) { return selector.nesting; }

RightmostKeys rightmost_keys(const Selector& selector) {
  RightmostKeys keys;
  if (selector.complex.compounds.empty()) return keys;
  for (const ast::Simple& simple : selector.complex.compounds.back().simples) {
    if (const auto* id = std::get_if<ast::Id>(&simple)) {
      if (!keys.id) keys.id = id->name;
    } else if (const auto* c = std::get_if<ast::Class>(&simple)) {
      keys.classes.push_back(c->name);
    } else if (const auto* t = std::get_if<ast::Type>(&simple)) {
      keys.type = t->name;
    }
  }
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
                                     [](char c) { return is_ascii_space(c) || c == ','; });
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
