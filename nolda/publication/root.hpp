// Whether a page is a publication. A publication page holds exactly one top-level element, a
// `main` carrying `data-nolda-publication`; the publication model proper is read elsewhere.
// Both tests are pure and never fail: any other input simply is not a publication.
#pragma once

#include <optional>
#include <string_view>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::publication {

inline constexpr std::string_view kPublicationAttribute = "data-nolda-publication";

// The publication root of a parsed page: the first element at the top level of the page (the
// children of the document's content root) when it is a `main` carrying
// `data-nolda-publication` and no other element follows it at that level; else nothing.
std::optional<tree::NodeIndex> publication_root(const tree::Document& document);
inline std::optional<tree::NodeIndex> publication_root(const tree::page::Page& page) {
  return publication_root(page.document);
}

// Whether a file's bytes are a publication: UTF-8 that parses into a page; a clean page must
// have a publication root, an unclean one need only begin with the marked `main` (later
// top-level elements are not looked at).
bool bytes_are_publication(std::string_view bytes);

}  // namespace nolda::publication
