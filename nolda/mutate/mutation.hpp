// The records with which an edit names its targets: `NodeAddress` (one node of a page) and
// `Anchor` (where new or moved markup goes). They carry only text and indices, never
// references into a document, so they can be built before a page is read and applied to
// any version of it. Plain values: copied freely and compared by value.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/mutate/error.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::mutate::mutation {

// How an edit names one node of a page: by its `data-node-id` or by its arena index in the
// page's `Document` (index 0 is the document node). Two addresses are equal when they are
// the same alternative with the same payload (ids compared byte for byte); an `Id` and an
// `Index` that reach the same node are not equal.
struct NodeAddress {
  struct Id {
    std::string value;
    bool operator==(const Id&) const = default;
  };
  struct Index {
    tree::NodeIndex value = 0;
    bool operator==(const Index&) const = default;
  };

  std::variant<Id, Index> kind;

  bool operator==(const NodeAddress&) const = default;

  // The `Id` alternative, holding a copy of `node_id`.
  static NodeAddress id(std::string_view node_id) { return {Id{std::string(node_id)}}; }
  static NodeAddress id(std::string&& node_id) { return {Id{std::move(node_id)}}; }
  static NodeAddress id(const char* node_id) { return id(std::string_view(node_id)); }
  // The `Index` alternative.
  static NodeAddress index(tree::NodeIndex i) { return {Index{i}}; }

  // The address a caller should store for the node at `i`: `Id` with the node's
  // `data-node-id` when `i` is inside `nodes` and that node carries an id, otherwise
  // `Index` with `i`. Id addresses survive edits elsewhere in the page; indices do not.
  static NodeAddress of(const tree::Nodes& nodes, tree::NodeIndex i);
  static NodeAddress of(const tree::Document& document, tree::NodeIndex i) {
    return of(document.nodes, i);
  }

  // The node this address names in `document`: `Index` i when i is below the node count,
  // `Id` s through the document's id map. Otherwise the error "no node at {text form}".
  // The reference is valid as long as `document` stays where it is.
  Result<tree::NodeRef, MutateError> resolve(const tree::Document& document) const;

  bool is_id() const { return std::holds_alternative<Id>(kind); }
  bool is_index() const { return std::holds_alternative<Index>(kind); }

  // The text form used inside messages: "#" and the id, or "node " and the decimal index.
  std::string to_string() const;
};

// Where new or moved markup goes, relative to an existing node. The alternatives are in
// their tag order (0 to 5); the first four name a node by a `NodeAddress`.
struct Anchor {
  // Before the first child of the named element.
  struct FirstChildOf {
    NodeAddress node;
    bool operator==(const FirstChildOf&) const = default;
  };
  // After the last child of the named element.
  struct LastChildOf {
    NodeAddress node;
    bool operator==(const LastChildOf&) const = default;
  };
  // Immediately before the named node.
  struct Before {
    NodeAddress node;
    bool operator==(const Before&) const = default;
  };
  // Immediately after the named node.
  struct After {
    NodeAddress node;
    bool operator==(const After&) const = default;
  };
  // At the start of the page's content.
  struct DocumentStart {
    bool operator==(const DocumentStart&) const = default;
  };
  // At the end of the page's content.
  struct DocumentEnd {
    bool operator==(const DocumentEnd&) const = default;
  };

  std::variant<FirstChildOf, LastChildOf, Before, After, DocumentStart, DocumentEnd> kind;

  bool operator==(const Anchor&) const = default;

  static Anchor first_child_of(NodeAddress node) { return {FirstChildOf{std::move(node)}}; }
  static Anchor last_child_of(NodeAddress node) { return {LastChildOf{std::move(node)}}; }
  static Anchor before(NodeAddress node) { return {Before{std::move(node)}}; }
  static Anchor after(NodeAddress node) { return {After{std::move(node)}}; }
  static Anchor document_start() { return {DocumentStart{}}; }
  static Anchor document_end() { return {DocumentEnd{}}; }

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(kind);
  }
  // The alternative's tag, 0 to 5 in the order above.
  std::size_t tag() const { return kind.index(); }
  // The address the anchor names, or nullptr for DocumentStart and DocumentEnd.
  const NodeAddress* node() const;
};

}  // namespace nolda::mutate::mutation

namespace nolda::mutate {
using mutation::Anchor;
using mutation::NodeAddress;
}  // namespace nolda::mutate

template <>
struct fmt::formatter<nolda::mutate::mutation::NodeAddress> : fmt::formatter<std::string_view> {
  auto format(const nolda::mutate::mutation::NodeAddress& a, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(a.to_string(), ctx);
  }
};
