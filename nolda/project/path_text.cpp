#include "nolda/project/path_text.hpp"

#include "nolda/core/utf8.hpp"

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

bool is_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const utf8::Decoded d = utf8::decode_at(text, at);
    if (d.code_point == utf8::kReplacementCharacter && d.length == 1) return false;
    at += d.length;
  }
  return true;
}

}  // namespace nolda::project::path_text
