// Opening the project's folders by descriptor, one plain name at a time, never following a
// symbolic link. Vector documents, asset moves and the trash open their files this way;
// because each folder is opened relative to the one before, a folder swapped for a link
// after an earlier check is still refused when it is opened.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/fs/safe_file.hpp"

namespace nolda::project::held {

// The folder names (from the root down) and the file name of a project-relative path, as
// slices of it.
struct Steps {
  std::vector<std::string_view> folders;
  std::string_view name;
  bool operator==(const Steps&) const = default;
};

// Splits `relative` at every "/". Every segment must be one plain name (not empty, not "."
// or "..", no NUL byte), else nothing: "pages/home.html" gives the folder pages and the
// name home.html; "", "/a", "a//b", "a/" and "a/../b" give nothing.
std::optional<Steps> steps(std::string_view relative);

// Opens `root` (its last component must not be a link), then each of `folders` in turn
// inside the one before, without following links, creating a missing folder with mode
// 0755. Gives the innermost folder (the root's with no names), owned by the caller; every
// other descriptor is closed, on failure too. A name with a NUL byte fails with EINVAL
// before any call; a name that is a link to a folder fails (ELOOP), and so does a plain
// file (ENOTDIR).
Result<fs::Fd, fs::FsError> folder_creating(const std::filesystem::path& root,
                                            std::span<const std::string_view> folders);
Result<fs::Fd, fs::FsError> folder_creating(const std::filesystem::path& root,
                                            std::span<const std::string> folders);

namespace imp {
// As `folder_creating`, but nothing is created: a missing step fails with ENOENT.
Result<fs::Fd, fs::FsError> folder(const std::filesystem::path& root,
                                   std::span<const std::string_view> steps);
Result<fs::Fd, fs::FsError> folder(const std::filesystem::path& root,
                                   std::span<const std::string> steps);
}  // namespace imp

}  // namespace nolda::project::held
