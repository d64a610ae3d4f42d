#include "nolda/project/path_text.hpp"

namespace nolda::project::path_text {

namespace {

std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> out;
  for (const auto& part : path) {
    std::string text = part.native();
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> components_below(const std::filesystem::path& root,
                                                         const std::filesystem::path& path) {
  const auto r = components(root);
  auto p = components(path);
  if (p.size() < r.size()) return std::nullopt;
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (r[i] != p[i]) return std::nullopt;
  }
  p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(r.size()));
  return p;
}

}  // namespace nolda::project::path_text
