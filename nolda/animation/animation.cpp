#include "nolda/animation/animation.hpp"

namespace nolda::animation {

namespace {

// Whether a child of the content root is left out when looking for the single root.
bool is_head_like(tree::NodeRef node) {
  const std::string_view name = node.name();
  if (name == "title" || name == "link" || name == "meta") return true;
  return name == "style" && node.attribute(kMotionAttribute);
}

}  // namespace

std::optional<tree::NodeIndex> animation_root(const tree::Document& document) {
  if (document.content_root >= document.size()) return std::nullopt;
  std::optional<tree::NodeRef> found;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (!child.is_element() || is_head_like(child)) continue;
    if (found) return std::nullopt;
    found = child;
  }
  if (!found || found->name() != "main" || !found->attribute(kAnimationAttribute)) {
    return std::nullopt;
  }
  return found->index();
}

}  // namespace nolda::animation
