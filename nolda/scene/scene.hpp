// Whether a page is a 3D scene. A scene page holds exactly one top-level element, a `main`
// carrying `data-nolda-scene`; the scene model proper is read elsewhere. Both tests are
// pure and never fail: any other input simply is not a scene.
#pragma once

#include <optional>
#include <string_view>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::scene {

inline constexpr std::string_view kSceneAttribute = "data-nolda-scene";

// The scene root of a parsed page: the first element at the top level of the page (the
// children of the document's content root) when it is a `main` carrying
// `data-nolda-scene` and no other element follows it at that level; else nothing.
std::optional<tree::NodeIndex> scene_root(const tree::Document& document);
inline std::optional<tree::NodeIndex> scene_root(const tree::page::Page& page) {
  return scene_root(page.document);
}

// Whether a file's bytes are a scene: UTF-8 that parses into a page; a clean page must have a
// scene root, an unclean one need only begin with the marked `main` (later top-level elements
// are then allowed, since a broken tail may have been read into siblings).
bool bytes_are_scene(std::string_view bytes);

}  // namespace nolda::scene
