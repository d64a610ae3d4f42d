// Held outside changes of open pages: what a request names, and what it takes in.
//
// Before a command runs, the outside changes held for the pages its request names (and
// for every stylesheet) are taken in, so that no command works on a page state older
// than what is on disk. The catch-up collects the pages from the request's arguments
// (`named_pages`) and, under the held store's lock, moves out the items to process
// (`take_for_request`).
//
// Hold keys: a page's key is its project-relative path; a stylesheet's or asset's key is
// a style key, the seven bytes NUL "style:" followed by the file's path. A style key can
// never equal a page path.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda-app/backend/external_hold.hpp"
#include "nolda/json/document.hpp"

namespace nolda_app::backend::held {

// The first seven bytes of every style key.
inline constexpr std::string_view kStyleKeyPrefix{"\0style:", 7};

// The style key of a stylesheet or asset path.
std::string style_key(std::string_view path);
// Whether `key` is a style key: its first seven bytes are NUL followed by "style:".
bool is_style_key(std::string_view key);

// Appends to `pages` every JSON string that stands under a key `path` or `pagePath` at
// any depth of `args`, depth first, in the order of the arguments as received. A string
// found under such a key is not walked further; any other value under it is searched
// too. Repeats are kept; nothing is decoded or normalised.
void named_pages(nolda::json::View args, std::vector<std::string>& pages);

// Moves out of `store`, into one list, the items of every style key's slot (in the
// store's own order of slots) and then the items of each named page's slot, in the
// order named. Slots stay, emptied, their windows unchanged; a page without a slot adds
// nothing, and a page named twice gives its items once. Call it with the store's mutex
// held and process the items after releasing it. Nothing is taken when no page is named.
template <class T>
std::vector<T> take_for_request(ExternalHold<T>& store, std::span<const std::string> pages) {
  std::vector<T> items;
  if (pages.empty()) return items;
  items = store.take_where(is_style_key);
  for (const std::string& page : pages)
    for (T& item : store.take(page)) items.push_back(std::move(item));
  return items;
}

}  // namespace nolda_app::backend::held
