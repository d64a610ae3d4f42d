#include "nolda/project/steps/validate.hpp"

#include <fmt/format.h>

#include "nolda/page/frame.hpp"

namespace nolda::project::steps::validate {

namespace {

bool plain_components(std::string_view path) {
  if (path.empty() || path.starts_with('/')) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Doubled or trailing separators read as nothing between them, as a path's components do.
    if (part == "." || part == ".." || part.find('\0') != std::string_view::npos) return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

}  // namespace

Result<void, std::string> validate_owner_page(const Pages& pages, std::string_view owner) {
  if (!plain_components(owner)) {
    return std::unexpected(fmt::format("invalid frame owner Page path {}", owner));
  }
  const auto found = pages.find(owner);
  if (found == pages.end() || !found->second.session.page) {
    return std::unexpected(fmt::format("unknown frame owner Page {}", owner));
  }
  if (page::frame::frame_of(*found->second.session.page)) {
    return std::unexpected(fmt::format("a frame cannot own another frame: {}", owner));
  }
  return {};
}

Result<std::string, std::string> owner_page_path(const Pages& pages, std::string_view path,
                                                 const tree::page::Page& page) {
  std::string owner = page::frame::frame_of(page).value_or(std::string(path));
  NOLDA_TRY_VOID(validate_owner_page(pages, owner));
  return owner;
}

}  // namespace nolda::project::steps::validate
