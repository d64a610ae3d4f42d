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

void named_pages(const nolda::json::Value& args, std::vector<std::string>& pages) {
  if (const nolda::json::Array* items = args.as_array()) {
    for (const nolda::json::Value& item : *items) named_pages(item, pages);
    return;
  }
  const nolda::json::Object* object = args.as_object();
  if (object == nullptr) return;
  for (const nolda::json::Member& member : *object) {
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
