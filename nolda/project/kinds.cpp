#include "nolda/project/kinds.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "nolda/animation/takes.hpp"
#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/publication/root.hpp"
#include "nolda/scene/scene.hpp"

namespace nolda::project::kinds {

namespace {

// One component of a path read the usual way: a leading "/" is the root, a leading "." is
// kept, interior "." and empty components (doubled or trailing separators) are skipped.
struct Component {
  enum class Type { Root, CurDir, ParentDir, Normal };
  Type type = Type::Normal;
  std::string_view text;
};

std::vector<Component> components(std::string_view path) {
  std::vector<Component> out;
  std::size_t at = 0;
  if (path.starts_with('/')) {
    out.push_back({Component::Type::Root, path.substr(0, 1)});
    at = 1;
  }
  bool first = true;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    if (part == "..") {
      out.push_back({Component::Type::ParentDir, part});
    } else if (part == ".") {
      if (first && out.empty()) out.push_back({Component::Type::CurDir, part});
    } else if (!part.empty()) {
      out.push_back({Component::Type::Normal, part});
    }
    first = false;
    at = slash + 1;
  }
  return out;
}

bool compiled_match(std::string_view pattern, bool literal_separator, std::string_view path) {
  auto m = glob::GlobMatcher::compile(pattern, {.literal_separator = literal_separator});
  return m && m->is_match(path);
}

// The extension of a file name: the text after its last ".", none for a name whose only
// "." is its first byte and for "..".
std::optional<std::string_view> extension(std::string_view name) {
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

}  // namespace

Result<WalkedFiles, ProjectError> walked_files(const std::filesystem::path& root) {
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::canonical(root, ec);
  if (ec) return fail(ProjectError::filesystem(root.string(), fs::FsError::os(ec.value())));
  config::ProjectConfig config = NOLDA_TRY(config::load_project_config(canonical));
  fs::WalkOptions options;
  options.max_depth = std::numeric_limits<std::uint32_t>::max();
  options.stat = true;
  auto entries = fs::list_tree(canonical, options);
  if (!entries) return fail(ProjectError::filesystem(root.string(), entries.error()));
  return WalkedFiles{std::move(canonical), std::move(config), std::move(*entries)};
}

Result<glob::GlobMatcher, ProjectError> pages_matcher(std::string_view pattern) {
  auto m = glob::GlobMatcher::compile(pattern, {.literal_separator = false});
  if (!m) return fail(ProjectError::malformed_page_glob(m.error().to_string()));
  return std::move(*m);
}

bool matches_components_glob(std::string_view pattern, std::string_view path) {
  return compiled_match(pattern, true, path);
}

bool matches_animations_glob(const config::ProjectConfig& config, std::string_view path) {
  if (animation::takes::in_takes_folder(path)) return false;
  return compiled_match(config.animations, true, config.locate(path).inner);
}

bool matches_scenes_glob(const config::ProjectConfig& config, std::string_view path) {
  if (animation::takes::in_takes_folder(path)) return false;
  return compiled_match(config.scenes, false, config.locate(path).inner);
}

bool matches_publications_glob(const config::ProjectConfig& config, std::string_view path) {
  return compiled_match(config.publications, false, config.locate(path).inner);
}

bool is_animation_script(const config::ProjectConfig& config, std::string_view path,
                         std::optional<std::string_view> scripts_folder) {
  if (!utf8::is_valid(path)) return false;
  if (!scripts_folder) return false;
  const auto located = components(config.locate(path).inner);
  const auto folder = components(*scripts_folder);
  if (located.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (located[i].type != folder[i].type || located[i].text != folder[i].text) return false;
  }
  if (located.empty() || located.back().type != Component::Type::Normal) return false;
  const auto ext = extension(located.back().text);
  return ext && (ascii::equals_ci(*ext, "js") || ascii::equals_ci(*ext, "mjs"));
}

bool is_prototype_script(std::string_view path) {
  const auto parts = components(path);
  if (parts.empty() || parts[0].type != Component::Type::Normal || parts[0].text != "scripts") {
    return false;
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].type != Component::Type::Normal || parts[i].text.starts_with('.')) return false;
  }
  return true;
}

bool admits_marked(const config::ProjectConfig& config, std::string_view path,
                   std::string_view bytes) {
  if (matches_scenes_glob(config, path) && scene::bytes_are_scene(bytes)) return true;
  return matches_publications_glob(config, path) && publication::bytes_are_publication(bytes);
}

}  // namespace nolda::project::kinds
