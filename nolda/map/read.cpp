#include "nolda/map/read.hpp"

#include "nolda/page/frame.hpp"

namespace nolda::map::read {

std::optional<tree::NodeIndex> map_root(const tree::Document& document) {
  if (document.content_root >= document.size()) return std::nullopt;
  std::optional<tree::NodeRef> candidate;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (!child.is_element() || page::frame::is_frame_head(document, child.index())) continue;
    if (candidate) return std::nullopt;
    candidate = child;
  }
  if (!candidate || candidate->name() != "main" || !candidate->attribute(kMapAttribute)) {
    return std::nullopt;
  }
  return candidate->index();
}

}  // namespace nolda::map::read
