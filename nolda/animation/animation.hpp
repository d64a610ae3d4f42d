// What makes a page a composition: its content root holds exactly one element that counts,
// a `main` carrying `data-nolda-animation`. Head-like children (`title`, `link`, `meta` and the
// motion `style`) do not count, so a composition may carry them beside its root.
#pragma once

#include <optional>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::animation {

inline constexpr std::string_view kAnimationAttribute = "data-nolda-animation";
inline constexpr std::string_view kMotionAttribute = "data-nolda-motion";

// The node index of the composition root, or nothing when the page is not a composition.
std::optional<tree::NodeIndex> animation_root(const tree::Document& document);
inline std::optional<tree::NodeIndex> animation_root(const tree::page::Page& page) {
  return animation_root(page.document);
}

}  // namespace nolda::animation
