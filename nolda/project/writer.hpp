// The hand-off of accepted pages: when the project thread confirms a page write, it leaves
// the parsed page under (project root, page path) for the command handler that settles the
// write, so the handler need not parse the same bytes again. One page per pair; a later
// confirmation replaces an earlier one. The lock is held only to insert or take an entry.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "nolda/tree/page.hpp"

namespace nolda::project::writer {

// Leaves `page` (whose source is exactly the confirmed bytes) for the pair.
void hand_over(const std::filesystem::path& root, std::string_view path,
               std::shared_ptr<const tree::page::Page> page);

// Takes the page left for the pair out of the hand-off, or nothing.
std::shared_ptr<const tree::page::Page> take_accepted(const std::filesystem::path& root,
                                                      std::string_view path);

}  // namespace nolda::project::writer
