// The document tree of one page: every element, text, comment and declaration with the
// byte spans of its pieces in the source, so that edits are planned as replacements of
// exactly the bytes they mean. The tree is never serialised back; the source is the truth.
//
// Invariants of a built `Document`:
// - Node 0 is the document node (kind Root); indices are 32-bit and follow the order in
//   which the nodes' first bytes appear in the source, so index order is document order
//   (parents before children, earlier siblings before later ones).
// - Nodes refer to each other only by index; parent, child and sibling links agree.
// - Spans are byte offsets into the source the document was read from, and every span lies
//   inside it. The document holds no pointer or view into that source: texts are read
//   through spans, so the source may be moved (a `Page` owns it) without dangling
//   anything. Only tag names, attribute names and node ids are copied out (lowercased for
//   names, each distinct name once; ids as written).
// - A document is not changed after it is built.
//
// Storage. Nodes are records of 48 bytes in one packed list, attributes records of 24
// bytes in another (each element's attributes one run of it), names and ids in tables of
// their own; nothing is allocated per node. Readers see `NodeData` and `Attribute` values
// built on access, or go through `NodeRef`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "nolda/core/packed.hpp"
#include "nolda/text/span.hpp"

namespace nolda::tree {

using NodeIndex = std::uint32_t;
// No node: the stored form of a missing link.
inline constexpr NodeIndex kNoNode = 0xFFFFFFFFu;
// No id: the stored form of a node without one.
inline constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

// An index from a machine-sized position, saturating at the 32-bit limit.
constexpr NodeIndex to_node_index(std::size_t i) {
  return i > 0xFFFFFFFFu ? NodeIndex{0xFFFFFFFFu} : static_cast<NodeIndex>(i);
}

enum class NodeKind : std::uint8_t {
  Root = 0,     // the document node, index 0
  Element = 1,  // a start tag and everything up to its close
  Text = 2,
  RawText = 3,  // content of script, style, textarea, title
  Comment = 4,
  Doctype = 5,
  Bom = 6,
};

const char* to_string(NodeKind kind);  // "Root", "Element", ...

// How an element ends.
struct EndTag {
  // Its own end tag, whose span runs from "</" to the tag's end.
  struct Explicit {
    Span span;
    bool operator==(const Explicit&) const = default;
  };
  // The start tag ended with "/>" (any element, not only void ones).
  struct SelfClosed {
    bool operator==(const SelfClosed&) const = default;
  };
  // One of the void elements, which have no content.
  struct Void {
    bool operator==(const Void&) const = default;
  };
  // Closed without an end tag of its own: by a later start tag, an ancestor's end tag or
  // the end of the source.
  struct Implied {
    bool operator==(const Implied&) const = default;
  };
  // The document node and every non-element node.
  struct NotApplicable {
    bool operator==(const NotApplicable&) const = default;
  };

  std::variant<NotApplicable, Explicit, SelfClosed, Void, Implied> kind;

  bool operator==(const EndTag&) const = default;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(kind);
  }
  // The end tag's span when it is Explicit.
  std::optional<Span> explicit_span() const {
    if (const auto* e = std::get_if<Explicit>(&kind)) return e->span;
    return std::nullopt;
  }
  // "Explicit", "SelfClosed", "Void", "Implied" or "NotApplicable".
  const char* name() const;
};

// How an attribute value is quoted. Absent (in an optional) for unquoted values and
// attributes without a value.
enum class Quote : std::uint8_t { Double, Single };

// "double" / "single".
const char* to_wire(Quote q);
std::optional<Quote> from_wire(std::string_view text);
// The quote character itself.
constexpr char quote_char(Quote q) { return q == Quote::Single ? '\'' : '"'; }

// An interned name: an index into the document's table of lowercased tag and attribute
// names. Name 0 is the empty name.
using NameId = std::uint32_t;

// One attribute as it is read: a value built on access from the packed record. Its `name`
// views text owned by the document and lives as long as the document does.
struct Attribute {
  std::string_view name;           // lowercased in ASCII
  Span name_span;                  // the name as written
  Span span;                       // name through the last of "=", value, closing quote
  std::optional<Span> value_span;  // between the quotes; absent without a value and for ""
  std::optional<Quote> quote;      // set when quoted, also without a closing quote

  bool operator==(const Attribute&) const = default;

  // The raw value text as written (character references not decoded), or nothing when the
  // attribute has no value span or the span does not fit `source`.
  std::optional<std::string_view> raw_value(std::string_view source) const;

  // The value with character references decoded (`text::charref::decode_entities`), or nothing
  // exactly when `raw_value` gives nothing.
  std::optional<std::string> decoded_value(std::string_view source) const;
};

// How an element's end is stored; `EndTag` is the form readers see.
enum class EndKind : std::uint8_t { NotApplicable, Explicit, SelfClosed, Void, Implied };

// One node as the document stores it (48 bytes). Links are indices, `kNoNode` for none; the
// first child of a node with children is always the node right after it (index order is
// document order), so only the last child is stored. A node's attributes run from its own
// `first_attribute` to the next node's.
struct NodeRecord {
  Span span;
  ByteOffset start_tag_end = 0;  // where the start tag ends; `span.end` for other nodes
  ByteOffset end_tag_start = 0;  // where an Explicit end tag starts (it ends the span)
  NodeIndex parent = kNoNode;
  NodeIndex last_child = kNoNode;
  NodeIndex prev_sibling = kNoNode;
  NodeIndex next_sibling = kNoNode;
  std::uint32_t first_attribute = 0;
  NameId name = 0;
  std::uint32_t id = kNoId;  // index into the document's id texts
  NodeKind kind = NodeKind::Root;
  EndKind end = EndKind::NotApplicable;

  bool operator==(const NodeRecord&) const = default;
  EndTag end_tag() const;
};

// One attribute as the document stores it (24 bytes): its name is interned, its span starts
// with its name, and `form` packs the name with whether a value span is present and the
// quote (0 none, 1 double, 2 single).
struct AttributeRecord {
  Span name_span;
  ByteOffset end = 0;
  Span value;
  std::uint32_t form = 0;  // name << 3 | has_value << 2 | quote

  static constexpr std::uint32_t kHasValue = 4;
  NameId name() const { return form >> 3; }
  bool operator==(const AttributeRecord&) const = default;
};

class Nodes;

// The attributes of one element, in source order: a range over the packed list that
// yields `Attribute` values.
class AttributeList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Attribute;
    using difference_type = std::ptrdiff_t;
    using reference = Attribute;
    using pointer = void;
    iterator() = default;
    iterator(const Nodes* nodes, std::uint32_t at) : nodes_(nodes), at_(at) {}
    inline Attribute operator*() const;
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++at_;
      return old;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    const Nodes* nodes_ = nullptr;
    std::uint32_t at_ = 0;
  };

  AttributeList() = default;
  AttributeList(const Nodes* nodes, std::uint32_t begin, std::uint32_t end)
      : nodes_(nodes), begin_(begin), end_(end) {}

  iterator begin() const { return iterator(nodes_, begin_); }
  iterator end() const { return iterator(nodes_, end_); }
  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return end_ == begin_; }
  Attribute operator[](std::size_t i) const { return *iterator(nodes_, begin_ + i); }
  // Checked: throws std::out_of_range past the end.
  Attribute at(std::size_t i) const;
  Attribute front() const { return (*this)[0]; }
  Attribute back() const { return (*this)[size() - 1]; }
  // The index of the first attribute in the document's packed list.
  std::uint32_t first() const { return begin_; }

  // Equal when the attributes read the same, wherever they are stored.
  bool operator==(const AttributeList& o) const;

 private:
  const Nodes* nodes_ = nullptr;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
};

// One node as readers see it: a value built on access from the packed record, viewing
// names and ids owned by the document.
struct NodeData {
  NodeKind kind = NodeKind::Root;
  std::string_view name;               // lowercased tag name for elements, else empty
  AttributeList attributes;            // in source order; empty for non-elements
  std::optional<std::string_view> id;  // raw value of the first data-node-id, when not blank
  std::optional<NodeIndex> parent;
  std::optional<NodeIndex> first_child;
  std::optional<NodeIndex> last_child;
  std::optional<NodeIndex> prev_sibling;
  std::optional<NodeIndex> next_sibling;
  Span span;       // the whole node; for an element from "<" to its end tag or implied close
  Span start_tag;  // for an element "<" through ">"; for other nodes the same as `span`
  EndTag end_tag;

  bool operator==(const NodeData&) const = default;
  bool is_element() const { return kind == NodeKind::Element; }
};

// The packed storage of a document's nodes: the node records, one list of every attribute,
// the table of names and the id texts. Read like a vector of `NodeData` (`size`, `[]`,
// iteration); the records themselves are there for code that walks many nodes fast.
class Nodes {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = NodeData;
    using difference_type = std::ptrdiff_t;
    using reference = NodeData;
    using pointer = void;
    iterator() = default;
    iterator(const Nodes* nodes, NodeIndex at) : nodes_(nodes), at_(at) {}
    NodeData operator*() const { return (*nodes_)[at_]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++at_;
      return old;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    const Nodes* nodes_ = nullptr;
    NodeIndex at_ = 0;
  };

  Nodes();

  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  // The node at `i`, which must be below `size()`.
  inline NodeData operator[](NodeIndex i) const;
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, to_node_index(records_.size())); }

  const NodeRecord& record(NodeIndex i) const { return records_[i]; }
  std::span<const NodeRecord> records() const { return records_; }
  const AttributeRecord& attribute_record(std::uint32_t i) const { return attributes_[i]; }
  std::span<const AttributeRecord> attribute_records() const { return attributes_; }

  std::string_view name(NameId id) const {
    return std::string_view(name_text_)
        .substr(name_starts_[id], name_starts_[id + 1] - name_starts_[id]);
  }
  std::size_t name_count() const { return name_starts_.size() - 1; }
  std::string_view name_of(NodeIndex i) const { return name(records_[i].name); }
  // The attributes of node `i`.
  AttributeList attributes_of(NodeIndex i) const {
    const std::uint32_t end = i + 1 < records_.size()
                                  ? records_[i + 1].first_attribute
                                  : static_cast<std::uint32_t>(attributes_.size());
    return AttributeList(this, records_[i].first_attribute, end);
  }
  inline Attribute attribute(std::uint32_t i) const;
  std::optional<std::string_view> id_of(NodeIndex i) const {
    const std::uint32_t id = records_[i].id;
    if (id == kNoId) return std::nullopt;
    return std::string_view(id_text_).substr(id_starts_[id], id_starts_[id + 1] - id_starts_[id]);
  }

  std::size_t id_count() const { return id_starts_.size() - 1; }

  // Building (the tree builder, and tests that break a document on purpose). The records
  // and attributes are appended in document order; names are added once each.
  NodeRecord& record(NodeIndex i) { return records_[i]; }
  AttributeRecord& attribute_record(std::uint32_t i) { return attributes_[i]; }
  packed::Array<NodeRecord>& record_list() { return records_; }
  packed::Array<AttributeRecord>& attribute_list() { return attributes_; }
  // Adds a name to the table (the caller keeps names unique) and gives its id.
  NameId add_name(std::string_view lowercase);
  // Stores an id text and gives the value for `NodeRecord::id`.
  std::uint32_t add_id(std::string_view text);
  // Gives back the room the lists grew beyond their contents.
  void shrink_to_fit();

  bool operator==(const Nodes&) const = default;

 private:
  packed::Array<NodeRecord> records_;
  packed::Array<AttributeRecord> attributes_;
  std::string name_text_;
  packed::Array<std::uint32_t> name_starts_;  // name i is [starts[i], starts[i + 1])
  std::string id_text_;
  packed::Array<std::uint32_t> id_starts_;
};

// The accessors every walk of the tree goes through, inline so that a walk that reads one
// field of a node does not pay for the others.

inline EndTag NodeRecord::end_tag() const {
  switch (end) {
    case EndKind::NotApplicable:
      return EndTag{EndTag::NotApplicable{}};
    case EndKind::Explicit:
      return EndTag{EndTag::Explicit{Span{end_tag_start, span.end}}};
    case EndKind::SelfClosed:
      return EndTag{EndTag::SelfClosed{}};
    case EndKind::Void:
      return EndTag{EndTag::Void{}};
    case EndKind::Implied:
      return EndTag{EndTag::Implied{}};
  }
  return EndTag{};
}

inline Attribute Nodes::attribute(std::uint32_t i) const {
  const AttributeRecord& r = attributes_[i];
  Attribute a;
  a.name = name(r.name());
  a.name_span = r.name_span;
  a.span = Span{r.name_span.start, r.end};
  if ((r.form & AttributeRecord::kHasValue) != 0) a.value_span = r.value;
  if ((r.form & 3) == 1) a.quote = Quote::Double;
  if ((r.form & 3) == 2) a.quote = Quote::Single;
  return a;
}

inline Attribute AttributeList::iterator::operator*() const { return nodes_->attribute(at_); }

inline NodeData Nodes::operator[](NodeIndex i) const {
  const NodeRecord& r = records_[i];
  const auto link = [](NodeIndex at) {
    return at == kNoNode ? std::nullopt : std::optional<NodeIndex>(at);
  };
  NodeData d;
  d.kind = r.kind;
  d.name = name(r.name);
  d.attributes = attributes_of(i);
  d.id = id_of(i);
  d.parent = link(r.parent);
  d.first_child = r.last_child == kNoNode ? std::nullopt : std::optional<NodeIndex>(i + 1);
  d.last_child = link(r.last_child);
  d.prev_sibling = link(r.prev_sibling);
  d.next_sibling = link(r.next_sibling);
  d.span = r.span;
  d.start_tag = Span{r.span.start, r.start_tag_end};
  d.end_tag = r.end_tag();
  return d;
}

struct Document;

// One node of a document: a document and an index, copied freely. A reference stays
// valid as long as its document is neither destroyed nor moved. A reference whose index
// lies outside the document reads as an empty node without links or attributes.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(const Document& document, NodeIndex index) : document_(&document), index_(index) {}

  const Document& document() const { return *document_; }
  NodeIndex index() const { return index_; }
  bool valid() const;
  // The node's data, or nothing when the reference is not valid.
  std::optional<NodeData> get() const;
  // The node's data; an invalid reference gives an empty Root node without links.
  NodeData data() const;

  NodeKind kind() const;
  bool is_element() const { return kind() == NodeKind::Element; }
  std::string_view name() const;
  AttributeList attributes() const;
  std::optional<std::string_view> id() const;
  Span span() const;
  Span start_tag() const;
  EndTag end_tag() const { return data().end_tag; }

  std::optional<NodeRef> parent() const;
  std::optional<NodeRef> first_child() const;
  std::optional<NodeRef> last_child() const;
  std::optional<NodeRef> prev_sibling() const;
  std::optional<NodeRef> next_sibling() const;

  // The first attribute whose stored (lowercase) name equals `name` byte for byte, or
  // nothing; also nothing for an invalid reference.
  std::optional<Attribute> attribute(std::string_view name) const;

  // The children in order, from first_child along next_sibling.
  class Children;
  Children children() const;

  // The node's source text, or nothing when its span does not fit `source`.
  std::optional<std::string_view> text(std::string_view source) const;

  bool operator==(const NodeRef& o) const { return document_ == o.document_ && index_ == o.index_; }

 private:
  const NodeRecord* record() const;
  std::optional<NodeRef> link(NodeIndex i) const {
    if (i == kNoNode) return std::nullopt;
    return NodeRef(*document_, i);
  }

  const Document* document_ = nullptr;
  NodeIndex index_ = 0;
};

// Walks sibling links from a first child.
class NodeRef::Children {
 public:
  class iterator {
   public:
    using value_type = NodeRef;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Document* d, std::optional<NodeIndex> i) : document_(d), at_(i) {}
    NodeRef operator*() const { return NodeRef(*document_, *at_); }
    iterator& operator++();
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    const Document* document_ = nullptr;
    std::optional<NodeIndex> at_;
  };

  Children(const Document* d, std::optional<NodeIndex> first) : document_(d), first_(first) {}
  iterator begin() const { return iterator(document_, first_); }
  iterator end() const { return iterator(document_, std::nullopt); }
  bool empty() const { return !first_.has_value(); }

 private:
  const Document* document_;
  std::optional<NodeIndex> first_;
};

// Hashing for the id index that accepts string views, so lookups do not allocate.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using IdIndex = std::unordered_map<std::string, NodeIndex, IdHash, std::equal_to<>>;

// The tree of one page.
struct Document {
  Nodes nodes;                 // addressed by NodeIndex; node 0 is the document node
  IdIndex ids;                 // id text -> first element, in document order, carrying it
  NodeIndex content_root = 0;  // first `body`, else first `html`, else 0
  bool crlf = false;           // the source holds "\r\n" somewhere
  bool bom = false;            // the source begins with a UTF-8 byte-order mark

  bool operator==(const Document&) const = default;

  std::size_t size() const { return nodes.size(); }
  // The element registered for an id (compared byte for byte), or nothing.
  std::optional<NodeIndex> node_by_id(std::string_view id) const;
  // A reference to one node (not checked: an out-of-range index gives an invalid one).
  NodeRef node(NodeIndex i) const { return NodeRef(*this, i); }
  NodeRef root() const { return NodeRef(*this, 0); }

  // Every node as a NodeRef, in index order (document order).
  class Refs {
   public:
    class iterator {
     public:
      using value_type = NodeRef;
      using difference_type = std::ptrdiff_t;
      iterator() = default;
      iterator(const Document* d, NodeIndex i) : document_(d), at_(i) {}
      NodeRef operator*() const { return NodeRef(*document_, at_); }
      iterator& operator++() {
        ++at_;
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++at_;
        return old;
      }
      bool operator==(const iterator& o) const { return at_ == o.at_; }

     private:
      const Document* document_ = nullptr;
      NodeIndex at_ = 0;
    };
    explicit Refs(const Document* d) : document_(d) {}
    iterator begin() const { return iterator(document_, 0); }
    iterator end() const { return iterator(document_, to_node_index(document_->nodes.size())); }
    std::size_t size() const { return document_->nodes.size(); }

   private:
    const Document* document_;
  };
  // The field `nodes` holds the data; this yields references to it.
  Refs node_refs() const { return Refs(this); }
};

// A reference's accessors, inline: walks over many nodes call them at every step.

inline bool NodeRef::valid() const {
  return document_ != nullptr && index_ < document_->nodes.size();
}

inline const NodeRecord* NodeRef::record() const {
  return valid() ? &document_->nodes.record(index_) : nullptr;
}

inline NodeKind NodeRef::kind() const {
  const NodeRecord* r = record();
  return r != nullptr ? r->kind : NodeKind::Root;
}
inline std::string_view NodeRef::name() const {
  const NodeRecord* r = record();
  return r != nullptr ? document_->nodes.name(r->name) : std::string_view();
}
inline AttributeList NodeRef::attributes() const {
  return valid() ? document_->nodes.attributes_of(index_) : AttributeList();
}
inline std::optional<std::string_view> NodeRef::id() const {
  return valid() ? document_->nodes.id_of(index_) : std::nullopt;
}
inline Span NodeRef::span() const {
  const NodeRecord* r = record();
  return r != nullptr ? r->span : Span{};
}
inline Span NodeRef::start_tag() const {
  const NodeRecord* r = record();
  return r != nullptr ? Span{r->span.start, r->start_tag_end} : Span{};
}
inline std::optional<NodeRef> NodeRef::parent() const {
  const NodeRecord* r = record();
  return r != nullptr ? link(r->parent) : std::nullopt;
}
inline std::optional<NodeRef> NodeRef::first_child() const {
  const NodeRecord* r = record();
  return r != nullptr && r->last_child != kNoNode ? link(index_ + 1) : std::nullopt;
}
inline std::optional<NodeRef> NodeRef::last_child() const {
  const NodeRecord* r = record();
  return r != nullptr ? link(r->last_child) : std::nullopt;
}
inline std::optional<NodeRef> NodeRef::prev_sibling() const {
  const NodeRecord* r = record();
  return r != nullptr ? link(r->prev_sibling) : std::nullopt;
}
inline std::optional<NodeRef> NodeRef::next_sibling() const {
  const NodeRecord* r = record();
  return r != nullptr ? link(r->next_sibling) : std::nullopt;
}

// A one-line outline of the tree for tests and tools, in document order: an element as
// `name@start..end:how` (how: `end@s..e` for its own end tag, `self`, `void`, `implied`) with
// its children in brackets, text as its quoted source text and span, `raw"..."@s..e`,
// `comment@s..e`, `doctype@s..e`, `bom`. Top-level nodes are separated by spaces.
std::string outline(const Document& document, std::string_view source);

// Checks the invariants of a document built from a source of `source_size` bytes: node 0
// is the only Root; links agree (every node is its parent's child exactly once, sibling
// links run both ways, first and last child match); index order is document order; every
// span lies inside the source and inside its parent's span; siblings do not overlap; the
// id index points at elements carrying that id. Gives the first violation as a sentence,
// or nothing. Linear in the size of the document; for tests and fuzzing.
std::optional<std::string> check_invariants(const Document& document, std::size_t source_size);

}  // namespace nolda::tree
