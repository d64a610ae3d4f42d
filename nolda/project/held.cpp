#include "nolda/project/held.hpp"

namespace nolda::project::held {

namespace {

std::vector<std::string_view> views(std::span<const std::string> names) {
  return std::vector<std::string_view>(names.begin(), names.end());
}

}  // namespace

std::optional<Steps> steps(std::string_view relative) {
  auto split = fs::split_relative(relative);
  if (!split) return std::nullopt;
  return Steps{std::move(split->folders), split->name};
}

Result<fs::Fd, fs::FsError> folder_creating(const std::filesystem::path& root,
                                            std::span<const std::string_view> folders) {
  return fs::open_folders(root, folders, /*create=*/true);
}

Result<fs::Fd, fs::FsError> folder_creating(const std::filesystem::path& root,
                                            std::span<const std::string> folders) {
  return folder_creating(root, views(folders));
}

namespace imp {

Result<fs::Fd, fs::FsError> folder(const std::filesystem::path& root,
                                   std::span<const std::string_view> steps) {
  return fs::open_folders(root, steps, /*create=*/false);
}

Result<fs::Fd, fs::FsError> folder(const std::filesystem::path& root,
                                   std::span<const std::string> steps) {
  return folder(root, views(steps));
}

}  // namespace imp

}  // namespace nolda::project::held
