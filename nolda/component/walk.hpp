// Small walking helpers shared by the component readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace nolda::component::walk
