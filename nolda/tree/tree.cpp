#include "nolda/tree/tree.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "nolda/text/charref.hpp"

namespace nolda::tree {

namespace {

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

Nodes::Nodes() : name_starts_{0, 0}, id_starts_{0} {}

NameId Nodes::add_name(std::string_view lowercase) {
  name_text_ += lowercase;
  name_starts_.push_back(static_cast<std::uint32_t>(name_text_.size()));
  return static_cast<NameId>(name_starts_.size() - 2);
}

std::uint32_t Nodes::add_id(std::string_view text) {
  id_text_ += text;
  id_starts_.push_back(static_cast<std::uint32_t>(id_text_.size()));
  return static_cast<std::uint32_t>(id_starts_.size() - 2);
}

void Nodes::shrink_to_fit() {
  records_.shrink_to_fit();
  attributes_.shrink_to_fit();
  name_text_.shrink_to_fit();
  name_starts_.shrink_to_fit();
  id_text_.shrink_to_fit();
  id_starts_.shrink_to_fit();
}

Attribute AttributeList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("attribute index past the end");
  return (*this)[i];
}

bool AttributeList::operator==(const AttributeList& o) const {
  if (size() != o.size()) return false;
  for (std::size_t i = 0; i < size(); ++i)
    if ((*this)[i] != o[i]) return false;
  return true;
}

std::optional<NodeData> NodeRef::get() const {
  if (!valid()) return std::nullopt;
  return document_->nodes[index_];
}

NodeData NodeRef::data() const {
  if (!valid()) {
    NodeData empty;
    empty.end_tag = EndTag{EndTag::NotApplicable{}};
    return empty;
  }
  return document_->nodes[index_];
}

std::optional<Attribute> NodeRef::attribute(std::string_view name) const {
  if (!valid()) return std::nullopt;
  for (Attribute a : document_->nodes.attributes_of(index_))
    if (a.name == name) return a;
  return std::nullopt;
}

NodeRef::Children NodeRef::children() const {
  const std::optional<NodeRef> first = first_child();
  return Children(document_, first ? std::optional<NodeIndex>(first->index()) : std::nullopt);
}

std::optional<std::string_view> NodeRef::text(std::string_view source) const {
  if (!valid()) return std::nullopt;
  return slice(source, span());
}

NodeRef::Children::iterator& NodeRef::Children::iterator::operator++() {
  if (at_) {
    const NodeRef at(*document_, *at_);
    const std::optional<NodeRef> next = at.next_sibling();
    at_ = next ? std::optional<NodeIndex>(next->index()) : std::nullopt;
  }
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
  const auto& records = doc.nodes.records();
  // Pre-order without recursion: a node, then its children, then a closing bracket.
  std::vector<std::pair<NodeIndex, bool>> todo;  // (node, true = close its bracket)
  for (NodeIndex c = records[0].last_child; c != kNoNode; c = records[c].prev_sibling)
    todo.push_back({c, false});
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
    const NodeRecord& n = records[i];
    switch (n.kind) {
      case NodeKind::Root:
        out += "root";
        break;
      case NodeKind::Element: {
        out += fmt::format("{}@{}", doc.nodes.name(n.name), n.span);
        switch (n.end) {
          case EndKind::Explicit:
            out += fmt::format(":end@{}", Span{n.end_tag_start, n.span.end});
            break;
          case EndKind::SelfClosed:
            out += ":self";
            break;
          case EndKind::Void:
            out += ":void";
            break;
          case EndKind::Implied:
          case EndKind::NotApplicable:
            out += ":implied";
            break;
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
    if (n.last_child != kNoNode) {
      out += '[';
      todo.push_back({i, true});
      for (NodeIndex c = n.last_child; c != kNoNode; c = records[c].prev_sibling)
        todo.push_back({c, false});
    }
  }
  return out;
}

std::optional<std::string> check_invariants(const Document& doc, std::size_t source_size) {
  const std::span<const NodeRecord> nodes = doc.nodes.records();
  const std::span<const AttributeRecord> attributes = doc.nodes.attribute_records();
  if (nodes.empty()) return "the document has no nodes";
  const NodeRecord& root = nodes[0];
  if (root.kind != NodeKind::Root) return "node 0 is not the document node";
  if (root.parent != kNoNode || root.prev_sibling != kNoNode || root.next_sibling != kNoNode)
    return "the document node has links";
  if (nodes.size() > 0xFFFFFFFFu) return "too many nodes";
  auto fail = [](std::size_t i, std::string_view what) {
    return std::optional<std::string>(fmt::format("node {}: {}", i, what));
  };
  std::size_t reached = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const NodeRecord& n = nodes[i];
    const Span start_tag{n.span.start, n.start_tag_end};
    const std::uint32_t attributes_end = i + 1 < nodes.size()
                                             ? nodes[i + 1].first_attribute
                                             : static_cast<std::uint32_t>(attributes.size());
    if (n.first_attribute > attributes_end || attributes_end > attributes.size())
      return fail(i, "attribute run out of order");
    if (!n.span.fits(source_size)) return fail(i, "span outside the source");
    if (!start_tag.fits(source_size)) return fail(i, "start tag outside the source");
    if (n.name >= doc.nodes.name_count()) return fail(i, "name outside the name table");
    if (i > 0) {
      if (n.kind == NodeKind::Root) return fail(i, "a second document node");
      if (n.parent == kNoNode || n.parent >= i)
        return fail(i, "parent missing or not before the node");
      if (n.span.start < nodes[i - 1].span.start) return fail(i, "index order is not source order");
      const NodeRecord& p = nodes[n.parent];
      if (p.kind != NodeKind::Root && p.kind != NodeKind::Element)
        return fail(i, "parent is a leaf");
      if (n.span.start < p.span.start || n.span.end > p.span.end) {
        return fail(i, "span outside the parent's span");
      }
    }
    if (n.kind == NodeKind::Element) {
      if (start_tag.end > n.span.end) return fail(i, "start tag not at the front of the element");
      for (std::uint32_t k = n.first_attribute; k < attributes_end; ++k) {
        const Attribute a = doc.nodes.attribute(k);
        if (a.name_span.start != a.span.start || !a.span.fits(source_size) ||
            !a.name_span.fits(source_size) || (a.value_span && !a.value_span->fits(source_size))) {
          return fail(i, "attribute span outside the source");
        }
        if (a.span.start < start_tag.start || a.span.end > start_tag.end) {
          return fail(i, "attribute outside its start tag");
        }
        if (attributes[k].name() >= doc.nodes.name_count())
          return fail(i, "attribute name outside the name table");
      }
      if (n.end == EndKind::NotApplicable) return fail(i, "element without an end kind");
      if (n.end == EndKind::Explicit && n.end_tag_start > n.span.end) {
        return fail(i, "end tag span does not end the element");
      }
    } else {
      if (n.end != EndKind::NotApplicable) return fail(i, "non-element with an end tag");
      if (start_tag != n.span) return fail(i, "non-element whose start tag is not its span");
      if (attributes_end != n.first_attribute || n.name != 0 || n.id != kNoId)
        return fail(i, "non-element with a name");
      if (n.last_child != kNoNode) {
        if (n.kind != NodeKind::Root) return fail(i, "leaf with children");
      }
    }
    // Walk the children: links must agree both ways. The first child is the next node.
    NodeIndex prev = kNoNode;
    NodeIndex c = n.last_child != kNoNode ? static_cast<NodeIndex>(i + 1) : kNoNode;
    while (c != kNoNode) {
      if (c >= nodes.size() || c <= i) return fail(i, "child index out of order");
      const NodeRecord& child = nodes[c];
      if (child.parent != static_cast<NodeIndex>(i)) return fail(c, "parent link disagrees");
      if (child.prev_sibling != prev) return fail(c, "previous-sibling link disagrees");
      if (prev != kNoNode) {
        if (c <= prev) return fail(c, "siblings out of order");
        if (child.span.start < nodes[prev].span.end) return fail(c, "overlaps its sibling");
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
    if (index >= nodes.size() || doc.nodes.id_of(index) != std::optional<std::string_view>(id)) {
      return fmt::format("id `{}` is indexed at a node that does not carry it", id);
    }
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].id != kNoId && nodes[i].id >= doc.nodes.id_count())
      return fail(i, "id outside the id table");
  }
  if (doc.content_root >= nodes.size()) return std::string("content root outside the document");
  return std::nullopt;
}

}  // namespace nolda::tree
