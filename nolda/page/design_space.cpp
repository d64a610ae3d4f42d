#include "nolda/page/design_space.hpp"

namespace nolda::page::design_space {

namespace {

// Asked for every element while selectors match in the board view: nodes are read through
// references, which touch only the fields asked for.
std::optional<tree::NodeRef> element_at(const tree::Document& document, tree::NodeIndex node) {
  const tree::NodeRef data = document.node(node);
  if (!data.is_element()) return std::nullopt;
  return data;
}

bool carries_mark(const tree::NodeRef& data) {
  for (const tree::Attribute& a : data.attributes()) {
    if (a.name == kDesignSpaceAttribute) return true;
  }
  return false;
}

bool is_marked_template(const tree::NodeRef& data) {
  return data.is_element() && data.name() == "template" && carries_mark(data);
}

}  // namespace

std::optional<tree::NodeIndex> first_template(const tree::Document& document) {
  if (document.content_root >= document.nodes.size()) return std::nullopt;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (is_marked_template(child)) return child.index();
  }
  return std::nullopt;
}

bool is_top_level_template(const tree::Document& document, tree::NodeIndex node) {
  const std::optional<tree::NodeRef> data = element_at(document, node);
  if (!data || !is_marked_template(*data)) return false;
  const std::optional<tree::NodeRef> parent = data->parent();
  return parent && parent->index() == document.content_root;
}

bool is_direct_item(const tree::Document& document, tree::NodeIndex node) {
  const std::optional<tree::NodeRef> data = element_at(document, node);
  if (!data) return false;
  const std::optional<tree::NodeRef> parent = data->parent();
  return parent && is_top_level_template(document, parent->index());
}

std::optional<tree::NodeIndex> containing_item(const tree::Document& document,
                                               tree::NodeIndex node) {
  // Parent links always point to an earlier index, so the walk ends.
  std::optional<tree::NodeIndex> at = node;
  while (at && *at < document.nodes.size()) {
    if (is_direct_item(document, *at)) return *at;
    at = document.nodes[*at].parent;
  }
  return std::nullopt;
}

}  // namespace nolda::page::design_space
