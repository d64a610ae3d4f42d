#include "nolda/tree/tree.hpp"

#include <fmt/format.h>

#include "nolda/text/charref.hpp"

namespace nolda::tree {

namespace {

// What an invalid NodeRef reads as.
const NodeData& empty_node() {
  static const NodeData kEmpty{};
  return kEmpty;
}

std::optional<std::string_view> slice(std::string_view source, Span s) {
  if (!s.fits(source.size())) return std::nullopt;
  return source.substr(s.start, s.end - s.start);
}

}  // namespace

const char* to_string(NodeKind kind) {
  switch (kind) {
    case NodeKind::Root:
      return "Root";
    case NodeKind::Element:
      return "Element";
    case NodeKind::Text:
      return "Text";
    case NodeKind::RawText:
      return "RawText";
    case NodeKind::Comment:
      return "Comment";
    case NodeKind::Doctype:
      return "Doctype";
    case NodeKind::Bom:
      return "Bom";
  }
  return "Root";
}

const char* EndTag::name() const {
  struct Names {
    const char* operator()(const Explicit&) const { return "Explicit"; }
    const char* operator()(const SelfClosed&) const { return "SelfClosed"; }
    const char* operator()(const Void&) const { return "Void"; }
    const char* operator()(const Implied&) const { return "Implied"; }
    const char* operator()(const NotApplicable&) const { return "NotApplicable"; }
  };
  return std::visit(Names{}, kind);
}

const char* to_wire(Quote q) {
  switch (q) {
    case Quote::Double:
      return "double";
    case Quote::Single:
      return "single";
  }
  return "double";
}

std::optional<Quote> from_wire(std::string_view text) {
  if (text == "double") return Quote::Double;
  if (text == "single") return Quote::Single;
  return std::nullopt;
}

std::optional<std::string_view> Attribute::raw_value(std::string_view source) const {
  if (!value_span) return std::nullopt;
  return slice(source, *value_span);
}

std::optional<std::string> Attribute::decoded_value(std::string_view source) const {
  const std::optional<std::string_view> raw = raw_value(source);
  if (!raw) return std::nullopt;
  return text::charref::decode_entities(*raw).str();
}

bool NodeRef::valid() const { return document_ != nullptr && index_ < document_->nodes.size(); }

const NodeData* NodeRef::get() const { return valid() ? &document_->nodes[index_] : nullptr; }

const NodeData& NodeRef::data() const {
  const NodeData* d = get();
  return d != nullptr ? *d : empty_node();
}

const Attribute* NodeRef::attribute(std::string_view name) const {
  const NodeData* d = get();
  if (d == nullptr) return nullptr;
  for (const Attribute& a : d->attributes)
    if (a.name == name) return &a;
  return nullptr;
}

NodeRef::Children NodeRef::children() const {
  const NodeData* d = get();
  return Children(document_, d != nullptr ? d->first_child : std::nullopt);
}

std::optional<std::string_view> NodeRef::text(std::string_view source) const {
  const NodeData* d = get();
  if (d == nullptr) return std::nullopt;
  return slice(source, d->span);
}

NodeRef::Children::iterator& NodeRef::Children::iterator::operator++() {
  if (at_) at_ = NodeRef(*document_, *at_).data().next_sibling;
  return *this;
}

std::optional<NodeIndex> Document::node_by_id(std::string_view id) const {
  if (ids.empty()) return std::nullopt;
  auto it = ids.find(id);
  if (it == ids.end()) return std::nullopt;
  return it->second;
}

std::string outline(const Document& doc, std::string_view source) {
  std::string out;
  if (doc.nodes.empty()) return out;
  auto text_of = [&](Span s) {
    return s.fits(source.size()) ? source.substr(s.start, s.end - s.start) : std::string_view();
  };
  // Pre-order without recursion: a node, then its children, then a closing bracket.
  std::vector<std::pair<NodeIndex, bool>> todo;  // (node, true = close its bracket)
  for (auto c = doc.nodes[0].last_child; c; c = doc.nodes[*c].prev_sibling)
    todo.push_back({*c, false});
  bool first = true;
  while (!todo.empty()) {
    auto [i, close] = todo.back();
    todo.pop_back();
    if (close) {
      out += ']';
      continue;
    }
    if (!first && out.back() != '[') out += ' ';
    first = false;
    const NodeData& n = doc.nodes[i];
    switch (n.kind) {
      case NodeKind::Root:
        out += "root";
        break;
      case NodeKind::Element: {
        out += fmt::format("{}@{}", n.name, n.span);
        if (auto e = n.end_tag.explicit_span()) {
          out += fmt::format(":end@{}", *e);
        } else if (n.end_tag.is<EndTag::SelfClosed>()) {
          out += ":self";
        } else if (n.end_tag.is<EndTag::Void>()) {
          out += ":void";
        } else {
          out += ":implied";
        }
        break;
      }
      case NodeKind::Text:
        out += fmt::format("\"{}\"@{}", text_of(n.span), n.span);
        break;
      case NodeKind::RawText:
        out += fmt::format("raw\"{}\"@{}", text_of(n.span), n.span);
        break;
      case NodeKind::Comment:
        out += fmt::format("comment@{}", n.span);
        break;
      case NodeKind::Doctype:
        out += fmt::format("doctype@{}", n.span);
        break;
      case NodeKind::Bom:
        out += "bom";
        break;
    }
    if (n.first_child) {
      out += '[';
      todo.push_back({i, true});
      for (auto c = n.last_child; c; c = doc.nodes[*c].prev_sibling) todo.push_back({*c, false});
    }
  }
  return out;
}

std::optional<std::string> check_invariants(const Document& doc, std::size_t source_size) {
  const auto& nodes = doc.nodes;
  if (nodes.empty()) return "the document has no nodes";
  const NodeData& root = nodes[0];
  if (root.kind != NodeKind::Root) return "node 0 is not the document node";
  if (root.parent || root.prev_sibling || root.next_sibling) return "the document node has links";
  if (nodes.size() > 0xFFFFFFFFu) return "too many nodes";
  auto fail = [](std::size_t i, std::string_view what) {
    return std::optional<std::string>(fmt::format("node {}: {}", i, what));
  };
  std::size_t reached = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const NodeData& n = nodes[i];
    if (!n.span.fits(source_size)) return fail(i, "span outside the source");
    if (!n.start_tag.fits(source_size)) return fail(i, "start tag outside the source");
    if (i > 0) {
      if (n.kind == NodeKind::Root) return fail(i, "a second document node");
      if (!n.parent || *n.parent >= i) return fail(i, "parent missing or not before the node");
      if (n.span.start < nodes[i - 1].span.start) return fail(i, "index order is not source order");
      const NodeData& p = nodes[*n.parent];
      if (p.kind != NodeKind::Root && p.kind != NodeKind::Element)
        return fail(i, "parent is a leaf");
      if (n.span.start < p.span.start || n.span.end > p.span.end) {
        return fail(i, "span outside the parent's span");
      }
    }
    if (n.kind == NodeKind::Element) {
      if (n.start_tag.start != n.span.start || n.start_tag.end > n.span.end) {
        return fail(i, "start tag not at the front of the element");
      }
      for (const Attribute& a : n.attributes) {
        if (!a.span.fits(source_size) || !a.name_span.fits(source_size) ||
            (a.value_span && !a.value_span->fits(source_size))) {
          return fail(i, "attribute span outside the source");
        }
        if (a.span.start < n.start_tag.start || a.span.end > n.start_tag.end) {
          return fail(i, "attribute outside its start tag");
        }
      }
      if (n.end_tag.is<EndTag::NotApplicable>()) return fail(i, "element without an end kind");
      if (auto e = n.end_tag.explicit_span();
          e && (!e->fits(source_size) || e->end != n.span.end)) {
        return fail(i, "end tag span does not end the element");
      }
    } else {
      if (!n.end_tag.is<EndTag::NotApplicable>()) return fail(i, "non-element with an end tag");
      if (n.start_tag != n.span) return fail(i, "non-element whose start tag is not its span");
      if (!n.attributes.empty() || !n.name.empty() || n.id)
        return fail(i, "non-element with a name");
      if (n.first_child || n.last_child) {
        if (n.kind != NodeKind::Root) return fail(i, "leaf with children");
      }
    }
    // Walk the children: links must agree both ways.
    std::optional<NodeIndex> prev;
    std::optional<NodeIndex> c = n.first_child;
    while (c) {
      if (*c >= nodes.size() || *c <= i) return fail(i, "child index out of order");
      const NodeData& child = nodes[*c];
      if (child.parent != static_cast<NodeIndex>(i)) return fail(*c, "parent link disagrees");
      if (child.prev_sibling != prev) return fail(*c, "previous-sibling link disagrees");
      if (prev) {
        if (*c <= *prev) return fail(*c, "siblings out of order");
        if (child.span.start < nodes[*prev].span.end) return fail(*c, "overlaps its sibling");
      }
      ++reached;
      if (reached >= nodes.size()) return fail(i, "children form a cycle");
      prev = c;
      c = child.next_sibling;
    }
    if (n.last_child != prev) return fail(i, "last-child link disagrees");
  }
  if (reached != nodes.size() - 1) return std::string("a node is no child of its parent");
  for (const auto& [id, index] : doc.ids) {
    if (index >= nodes.size() || nodes[index].id != id) {
      return fmt::format("id `{}` is indexed at a node that does not carry it", id);
    }
  }
  if (doc.content_root >= nodes.size()) return std::string("content root outside the document");
  return std::nullopt;
}

}  // namespace nolda::tree
