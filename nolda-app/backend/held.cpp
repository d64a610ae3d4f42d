#include "nolda-app/backend/held.hpp"

#include <optional>
#include <string_view>

namespace nolda_app::backend::held {

std::string style_key(std::string_view path) {
  std::string key(kStyleKeyPrefix);
  key += path;
  return key;
}

bool is_style_key(std::string_view key) { return key.starts_with(kStyleKeyPrefix); }

void named_pages(nolda::json::View args, std::vector<std::string>& pages) {
  if (args.is_array()) {
    for (const nolda::json::View item : args.elements()) named_pages(item, pages);
    return;
  }
  for (const nolda::json::MemberView member : args.members()) {
    if (member.key == "path" || member.key == "pagePath") {
      if (std::optional<std::string_view> page = member.value.as_string()) {
        pages.emplace_back(*page);
        continue;
      }
    }
    named_pages(member.value, pages);
  }
}

}  // namespace nolda_app::backend::held
