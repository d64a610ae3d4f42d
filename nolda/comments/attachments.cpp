#include "nolda/comments/attachments.hpp"

#include <algorithm>
#include <string_view>

#include "nolda/core/utf8.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/fs/walk.hpp"

namespace nolda::comments::attachments {

std::vector<std::string> page_paths_in(const std::filesystem::path& root) {
  constexpr std::string_view kJson = ".json";
  // The walk refuses a link at the comments folder itself; one at `.nolda` is looked for
  // first, as the documents behind it could not be read anyway.
  const auto link = fs::first_link(root, ".nolda/comments");
  if (!link || link->has_value()) return {};
  std::vector<std::string> pages;
  fs::WalkOptions options;
  options.max_depth = 1;
  (void)fs::walk(
      comments_dir(root),
      [&](const fs::WalkEntry& entry) {
        const std::string_view name = entry.name();
        if (name.ends_with(kJson) && utf8::is_valid(name))
          pages.push_back(page_of_stem(name.substr(0, name.size() - kJson.size())));
        return fs::Visit::Skip;
      },
      {}, options);
  std::sort(pages.begin(), pages.end());
  return pages;
}

void collect_references(const CommentDocument& document, std::set<std::string>& into) {
  for (const auto& [thread_id, thread] : document.threads) {
    for (const auto& [message_id, message] : thread.messages) {
      into.insert(message.attachments.begin(), message.attachments.end());
      if (message.drawing) into.insert(*message.drawing);
    }
  }
}

}  // namespace nolda::comments::attachments
