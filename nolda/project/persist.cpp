#include "nolda/project/persist.hpp"

#include "nolda/fs/safe_file.hpp"

namespace nolda::project::persist {

Outcome<void> write_atomically(const std::filesystem::path& root, std::string_view relative,
                               std::string_view bytes) {
  if (relative.empty()) return fail_with("page path has no parent");
  // The path is never joined onto the root as text: each of its names is opened in turn
  // beneath the root, so ".." cannot climb out and a linked folder is not entered.
  const auto split = fs::split_relative(relative);
  if (!split) return fail_with(fmt::format("{}: invalid project-relative path", relative));
  auto dir = fs::open_folders(root, split->folders);
  if (!dir) return fail_with(fmt::format("{}: {}", relative, dir.error().text));
  if (auto written = fs::replace_at(dir->get(), split->name, bytes); !written)
    return fail_with(fmt::format("{}: {}", relative, written.error().text));
  return {};
}

}  // namespace nolda::project::persist
