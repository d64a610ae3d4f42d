// Checks shared by the steps that write frame files: a frame's owner must be an open,
// readable page that is not itself a frame.
#pragma once

#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/project/project.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::project::steps::validate {

using Pages = decltype(Project::pages);

// Nothing when `owner` is a plain relative path naming an open page with a current parse
// that is not a frame file; else the refusal.
Result<void, std::string> validate_owner_page(const Pages& pages, std::string_view owner);

// The page that owns `path`: the owner its frame root names when `page` is a frame file,
// else `path` itself; checked with `validate_owner_page` either way.
Result<std::string, std::string> owner_page_path(const Pages& pages, std::string_view path,
                                                 const tree::page::Page& page);

}  // namespace nolda::project::steps::validate
