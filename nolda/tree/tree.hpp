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
//   names, as written for ids).
// - A document is not changed after it is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "nolda/text/span.hpp"

namespace nolda::tree {

using NodeIndex = std::uint32_t;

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

struct Attribute {
  std::string name;                // lowercased in ASCII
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

struct NodeData {
  NodeKind kind = NodeKind::Root;
  std::string name;                   // lowercased tag name for elements, else empty
  std::vector<Attribute> attributes;  // in source order; empty for non-elements
  std::optional<std::string> id;      // raw value of the first data-node-id, when not blank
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
  // The node's data, or nullptr when the reference is not valid.
  const NodeData* get() const;
  // The node's data; an invalid reference gives an empty Root node without links.
  const NodeData& data() const;

  NodeKind kind() const { return data().kind; }
  bool is_element() const { return data().kind == NodeKind::Element; }
  const std::string& name() const { return data().name; }
  const std::vector<Attribute>& attributes() const { return data().attributes; }
  const std::optional<std::string>& id() const { return data().id; }
  Span span() const { return data().span; }
  Span start_tag() const { return data().start_tag; }
  const EndTag& end_tag() const { return data().end_tag; }

  std::optional<NodeRef> parent() const { return link(data().parent); }
  std::optional<NodeRef> first_child() const { return link(data().first_child); }
  std::optional<NodeRef> last_child() const { return link(data().last_child); }
  std::optional<NodeRef> prev_sibling() const { return link(data().prev_sibling); }
  std::optional<NodeRef> next_sibling() const { return link(data().next_sibling); }

  // The first attribute whose stored (lowercase) name equals `name` byte for byte, or
  // nullptr; also nullptr for an invalid reference.
  const Attribute* attribute(std::string_view name) const;

  // The children in order, from first_child along next_sibling.
  class Children;
  Children children() const;

  // The node's source text, or nothing when its span does not fit `source`.
  std::optional<std::string_view> text(std::string_view source) const;

  bool operator==(const NodeRef& o) const { return document_ == o.document_ && index_ == o.index_; }

 private:
  std::optional<NodeRef> link(const std::optional<NodeIndex>& i) const {
    if (!i) return std::nullopt;
    return NodeRef(*document_, *i);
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
  std::vector<NodeData> nodes;  // addressed by NodeIndex; node 0 is the document node
  IdIndex ids;                  // id text -> first element, in document order, carrying it
  NodeIndex content_root = 0;   // first `body`, else first `html`, else 0
  bool crlf = false;            // the source holds "\r\n" somewhere
  bool bom = false;             // the source begins with a UTF-8 byte-order mark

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
