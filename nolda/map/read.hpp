// What makes a page a map: the first top-level element (frame head links aside) is a `main`
// carrying `data-nolda-map`, and no other element stands beside it.
#pragma once

#include <optional>
#include <string_view>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::map::read {

inline constexpr std::string_view kMapAttribute = "data-nolda-map";

// The node index of the map root, or nothing when the page is not a map.
std::optional<tree::NodeIndex> map_root(const tree::Document& document);
inline std::optional<tree::NodeIndex> map_root(const tree::page::Page& page) {
  return map_root(page.document);
}

}  // namespace nolda::map::read
