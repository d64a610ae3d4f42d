// The page tree as the selector engine walks it, in the page's own shape or in the board
// view (element.hpp says what that view is). The element adapter of element.hpp answers
// for an `ElementRef`; the matcher asks here directly, with a `Place` (a node index, and
// whether it stands for the node's wrapper), so that a step from one element to the next
// costs a few loads and builds no reference. Every read of the page tree by the selector
// engine goes through this file. Not for use outside the selector engine.
//
// A `View` answers for places that name elements of its document (the adapter checks the
// references it is given; every place a view gives back names an element).
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "nolda/page/artboard.hpp"
#include "nolda/page/design_space.hpp"
#include "nolda/select/element.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::select::walk {

inline constexpr tree::NodeIndex kNoNode = tree::kNoNode;

// An element as a view shows it: a node, or the virtual wrapper of a wrapped node. The
// default place is no element.
struct Place {
  tree::NodeIndex node = kNoNode;
  bool wrapper = false;

  bool found() const { return node != kNoNode; }
  bool operator==(const Place&) const = default;
};

constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether `word` is one of the white-space-separated words of `list`. A word that holds
// white space (or is empty) is none of them.
inline bool has_word(std::string_view list, std::string_view word) {
  if (word.empty()) return false;
  for (std::size_t at = list.find(word); at != std::string_view::npos;
       at = list.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || is_space(list[at - 1])) && (end == list.size() || is_space(list[end]))) {
      return std::none_of(word.begin(), word.end(), is_space);
    }
  }
  return false;
}

// a == b, for the short names of elements and attributes: most pairs differ in their length
// or their first bytes, which are compared in line.
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 8) return std::memcmp(a.data(), b.data(), a.size()) == 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether two names certainly differ, told without a call: in their length, or in their
// bytes when they are short; long names of one length may differ or not.
inline bool names_differ(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return true;
  if (a.size() > 8) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return true;
  }
  return false;
}

class View {
 public:
  View(const tree::Document& document, std::string_view source, bool boards)
      : document_(&document),
        nodes_(&document.nodes),
        records_(document.nodes.records().data()),
        size_(document.nodes.size()),
        source_(source),
        boards_(boards) {}

  const tree::Document& document() const { return *document_; }
  std::string_view source() const { return source_; }
  bool boards() const { return boards_; }

  static constexpr std::string_view kTemplate = "template";

  // The node's record when `node` is an element of the document, else nullptr.
  const tree::NodeRecord* element(tree::NodeIndex node) const {
    if (node >= size_) return nullptr;
    const tree::NodeRecord& data = records_[node];
    return data.kind == tree::NodeKind::Element ? &data : nullptr;
  }

  // The element `node` as the view shows it: its wrapper when it is wrapped.
  Place shown(tree::NodeIndex node) const { return Place{node, boards_ && wrapped(node)}; }

  // Whether the element `node` sits inside a wrapper in the board view (in either view).
  bool wrapped(tree::NodeIndex node) const {
    // An artboard is a child of the content root with an attribute, and a design-space item
    // a child of a `template` that is one: most elements are told apart by a few loads.
    // (The content root is no child of itself, so it is never a design-space template.)
    const tree::NodeRecord& d = data(node);
    if (d.parent == kNoNode || d.parent >= size_) return false;
    const tree::NodeIndex root = document_->content_root;
    if (d.parent == root) {
      return !nodes_->attributes_of(node).empty() &&
             page::artboard::is_top_level_artboard(*document_, node);
    }
    const tree::NodeRecord& parent = data(d.parent);
    return parent.parent == root && same_name(nodes_->name(parent.name), kTemplate) &&
           page::design_space::is_direct_item(*document_, node);
  }

  Place parent(Place e) const {
    // A wrapper's parent is its node's parent, and the parent of an element that is not
    // wrapped is its own parent: in both cases the node itself, never its wrapper.
    if (!e.wrapper && boards_ && wrapped(e.node)) return Place{e.node, true};
    const tree::NodeIndex parent = data(e.node).parent;
    if (parent == kNoNode || element(parent) == nullptr) return Place{};
    return Place{parent, false};
  }

  Place first_child(Place e) const {
    if (e.wrapper) return Place{e.node, false};
    // The first child of a node with children is the node right after it.
    if (data(e.node).last_child == kNoNode) return Place{};
    return element_from(e.node + 1, true);
  }

  Place next_sibling(Place e) const { return sibling(e, true); }
  Place prev_sibling(Place e) const { return sibling(e, false); }

  // Has a parent, and that parent is not an element; the wrapper of such a node too.
  bool is_root(Place e) const {
    const tree::NodeIndex parent = data(e.node).parent;
    return parent != kNoNode && parent < size_ && data(parent).kind != tree::NodeKind::Element;
  }

  std::string_view local_name(Place e) const {
    if (e.wrapper) return element::NoldaSelectors::kWrapperName;
    const std::string_view name = nodes_->name(data(e.node).name);
    if (boards_ && name == kTemplate &&
        page::design_space::is_top_level_template(*document_, e.node)) {
      return element::NoldaSelectors::kDesignSpaceName;
    }
    return name;
  }

  // Asks for the part of an element's record that holds its parent and sibling links, which
  // lies apart from its kind and name: a selector's walk leaves the element through them,
  // and they arrive while its keys are compared.
  static void prefetch_links(const tree::NodeRecord& data) { __builtin_prefetch(&data.parent); }

  // local_name(e) == name, the name compared first.
  bool has_local_name(Place e, std::string_view name) const {
    if (e.wrapper) return name == element::NoldaSelectors::kWrapperName;
    const std::string_view own = nodes_->name(data(e.node).name);
    if (!same_name(own, name)) {
      return boards_ && own == kTemplate && name == element::NoldaSelectors::kDesignSpaceName &&
             page::design_space::is_top_level_template(*document_, e.node);
    }
    return !(boards_ && own == kTemplate &&
             page::design_space::is_top_level_template(*document_, e.node));
  }

  bool same_type(Place a, Place b) const {
    if (a.wrapper || b.wrapper) return a.wrapper && b.wrapper;
    return local_name(a) == local_name(b);
  }

  // The raw value of the first attribute named `name` (lower case); an attribute written
  // without a value gives the empty text; a missing one nothing.
  std::optional<std::string_view> attribute(Place e, std::string_view name) const {
    if (!e.wrapper) return attribute_of(*nodes_, e.node, source_, name);
    if (name != element::NoldaSelectors::kWrapperAttribute) return std::nullopt;
    return attribute_of(*nodes_, e.node, source_, "data-node-id");
  }

  // attribute(e, name) for the element `node` shown as itself.
  static std::optional<std::string_view> attribute_of(const tree::Nodes& nodes,
                                                      tree::NodeIndex node, std::string_view source,
                                                      std::string_view name) {
    for (const tree::Attribute& a : nodes.attributes_of(node)) {
      if (!same_name(a.name, name)) continue;
      if (!a.value_span) return std::string_view{};
      return a.raw_value(source).value_or(std::string_view{});
    }
    return std::nullopt;
  }

  bool has_id(Place e, std::string_view id) const {
    if (e.wrapper) return false;
    const std::optional<std::string_view> value = attribute(e, "id");
    return value && *value == id;
  }

  bool has_class(Place e, std::string_view name) const {
    if (e.wrapper) return false;
    const std::optional<std::string_view> value = attribute(e, "class");
    return value && has_word(*value, name);
  }

  // An `a` or `area` element with an `href` attribute; a wrapper never.
  bool is_link(Place e) const {
    if (e.wrapper) return false;
    const std::string_view name = nodes_->name(data(e.node).name);
    if (name != "a" && name != "area") return false;
    const tree::AttributeList attributes = nodes_->attributes_of(e.node);
    return std::any_of(attributes.begin(), attributes.end(),
                       [](const tree::Attribute& a) { return a.name == "href"; });
  }

  bool is_empty(Place e) const {
    if (e.wrapper) return false;
    if (data(e.node).last_child == kNoNode) return true;
    for (tree::NodeIndex at = e.node + 1; at != kNoNode && at < size_;) {
      const tree::NodeRecord& child = data(at);
      switch (child.kind) {
        case tree::NodeKind::Element:
          return false;
        case tree::NodeKind::Text:
        case tree::NodeKind::RawText:
          if (!child.span.empty()) return false;
          break;
        case tree::NodeKind::Root:
        case tree::NodeKind::Comment:
        case tree::NodeKind::Doctype:
        case tree::NodeKind::Bom:
          break;
      }
      at = child.next_sibling;
    }
    return true;
  }

 private:
  const tree::NodeRecord& data(tree::NodeIndex node) const { return records_[node]; }

  // The first element at `at` or along its sibling links (forward or back), as shown.
  Place element_from(tree::NodeIndex at, bool forward) const {
    while (at != kNoNode && at < size_) {
      const tree::NodeRecord& d = data(at);
      if (d.kind == tree::NodeKind::Element) return shown(at);
      at = forward ? d.next_sibling : d.prev_sibling;
    }
    return Place{};
  }

  Place sibling(Place e, bool forward) const {
    // A wrapped node has no siblings in the board view: its wrapper has them.
    if (boards_ && !e.wrapper && wrapped(e.node)) return Place{};
    const tree::NodeRecord& d = data(e.node);
    return element_from(forward ? d.next_sibling : d.prev_sibling, forward);
  }

  const tree::Document* document_;
  const tree::Nodes* nodes_;
  const tree::NodeRecord* records_;
  std::size_t size_;
  std::string_view source_;
  bool boards_;
};

}  // namespace nolda::select::walk
