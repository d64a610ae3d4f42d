#include "nolda/publication/root.hpp"

#include "nolda/core/utf8.hpp"

namespace nolda::publication {

namespace {

bool is_marked_main(tree::NodeRef node) {
  return node.is_element() && node.name() == "main" &&
         node.attribute(kPublicationAttribute).has_value();
}

std::optional<tree::NodeRef> first_top_level_element(const tree::Document& document) {
  if (document.content_root >= document.nodes.size()) return std::nullopt;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (child.is_element()) return child;
  }
  return std::nullopt;
}

}  // namespace

std::optional<tree::NodeIndex> publication_root(const tree::Document& document) {
  const auto first = first_top_level_element(document);
  if (!first) return std::nullopt;
  for (auto next = first->next_sibling(); next; next = next->next_sibling()) {
    if (next->is_element()) return std::nullopt;
  }
  if (!is_marked_main(*first)) return std::nullopt;
  return first->index();
}

bool bytes_are_publication(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return false;
  auto parsed = tree::page::Page::parse(bytes);
  if (!parsed.value) return false;
  const tree::page::Page& page = *parsed.value;
  if (page.clean) return publication_root(page.document).has_value();
  const auto first = first_top_level_element(page.document);
  return first && is_marked_main(*first);
}

}  // namespace nolda::publication
