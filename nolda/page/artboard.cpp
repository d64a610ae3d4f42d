#include "nolda/page/artboard.hpp"

namespace nolda::page::artboard {

bool is_top_level_artboard(const tree::Document& document, tree::NodeIndex node) {
  // Asked for every element while selectors match in the board view: read through the
  // node reference, which touches only the fields it is asked for.
  const tree::NodeRef data = document.node(node);
  if (!data.is_element()) return false;
  const std::optional<tree::NodeRef> root = data.parent();
  if (!root || root->index() != document.content_root || !root->valid()) return false;
  if (root->is_element() && root->name() != "body" && root->name() != "html") return false;
  for (const tree::Attribute& a : data.attributes()) {
    if (a.name == kArtboardAttribute) return true;
  }
  return false;
}

std::vector<std::string> top_level_artboard_ids(const tree::Document& document) {
  std::vector<std::string> ids;
  if (document.content_root >= document.nodes.size()) return ids;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (!is_top_level_artboard(document, child.index())) continue;
    if (const auto& id = child.id()) ids.emplace_back(*id);
  }
  return ids;
}

}  // namespace nolda::page::artboard
