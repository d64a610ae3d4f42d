#include "nolda/scene/scene.hpp"

#include <string>

#include "nolda/core/utf8.hpp"

namespace nolda::scene {

namespace {

// The first element at the top level of the page, or nothing.
std::optional<tree::NodeRef> first_top_element(const tree::Document& document) {
  if (document.content_root >= document.size()) return std::nullopt;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (child.is_element()) return child;
  }
  return std::nullopt;
}

bool is_marked_main(tree::NodeRef node) {
  if (!node.is_element() || node.name() != "main") return false;
  for (const tree::Attribute& a : node.attributes()) {
    if (a.name == kSceneAttribute) return true;
  }
  return false;
}

}  // namespace

std::optional<tree::NodeIndex> scene_root(const tree::Document& document) {
  const std::optional<tree::NodeRef> first = first_top_element(document);
  if (!first) return std::nullopt;
  for (auto next = first->next_sibling(); next; next = next->next_sibling()) {
    if (next->is_element()) return std::nullopt;
  }
  if (!is_marked_main(*first)) return std::nullopt;
  return first->index();
}

bool bytes_are_scene(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return false;
  ParseOutcome<tree::page::Page> outcome = tree::page::Page::parse(bytes);
  if (!outcome.value) return false;
  const tree::page::Page& page = *outcome.value;
  if (page.clean && outcome.clean()) return scene_root(page.document).has_value();
  const std::optional<tree::NodeRef> first = first_top_element(page.document);
  return first && is_marked_main(*first);
}

}  // namespace nolda::scene
