// Top-level artboards: the boards a page lays out on the canvas. An artboard is an element
// carrying the attribute `data-artboard` (any value, or none) directly under the page's
// document root (the tree's `content_root`: its `body`, else its `html`, else the document
// node of a fragment). Pure functions of the tree.
#pragma once

#include <string>
#include <vector>

#include "nolda/tree/tree.hpp"

namespace nolda::page::artboard {

inline constexpr std::string_view kArtboardAttribute = "data-artboard";

// True when `node` is an element carrying `data-artboard` whose parent is the document
// root, and that root is the document node or a `body` or `html` element. An index outside
// the document is no artboard.
bool is_top_level_artboard(const tree::Document& document, tree::NodeIndex node);

// The node ids (`data-node-id` as the tree keeps it) of the top-level artboards, in
// document order; artboards without an id are skipped.
std::vector<std::string> top_level_artboard_ids(const tree::Document& document);

}  // namespace nolda::page::artboard
