// Small walking and reading helpers shared by the component readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nolda/charref.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::component::walk {

// One past the last index of `node`'s subtree. Index order is document order with parents
// before children, so a subtree is the run of indices from the node up to its next sibling
// (or the next sibling of the nearest ancestor that has one). An invalid reference gives
// its own index, an empty run.
inline tree::NodeIndex subtree_end(tree::NodeRef node) {
  if (!node.valid()) return node.index();
  const tree::Document& document = node.document();
  tree::NodeIndex at = node.index();
  while (true) {
    const tree::NodeData& data = document.nodes[at];
    if (data.next_sibling) return *data.next_sibling;
    if (!data.parent) return tree::to_node_index(document.nodes.size());
    at = *data.parent;
  }
}

// The attribute's value with character references decoded, or nothing when it has no
// value (absent, or written as an empty quoted value).
inline std::optional<std::string> decoded_value(std::string_view source,
                                                const tree::Attribute& attribute) {
  std::optional<std::string_view> raw = attribute.raw_value(source);
  if (!raw) return std::nullopt;
  return charref::decode_entities(*raw).str();
}

}  // namespace nolda::component::walk
