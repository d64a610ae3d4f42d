#include "nolda/project/config.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>

#include "nolda/core/utf8.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/json/record.hpp"
#include "nolda/project/formatting.hpp"

namespace nolda::project::config {

inline auto json_record(json::Of<RawProjectConfig>) {
  using R = RawProjectConfig;
  return json::record<R>("RawProjectConfig", json::field("pages", &R::pages).or_default(),
                         json::field("components", &R::components).or_default(),
                         json::field("animations", &R::animations).or_default(),
                         json::field("scenes", &R::scenes).or_default(),
                         json::field("publications", &R::publications).or_default(),
                         json::field("vectors", &R::vectors).or_default(),
                         json::field("designs", &R::designs).or_default(),
                         json::field("theme", &R::theme).or_default(),
                         json::field("assets", &R::assets).or_default(),
                         json::field("breakpoints", &R::breakpoints).or_default());
}

namespace {

// What a read of a file that is not UTF-8 reports, in the wording of a stream read.
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

// The first `n` characters of `text` (a byte that is not UTF-8 counts as one).
std::string_view first_chars(std::string_view text, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t count = 0; count < n && at < text.size(); ++count) {
    const std::size_t len = utf8::decode_at(text, at).length;
    at += len == 0 ? 1 : len;
  }
  return text.substr(0, at);
}

std::string_view first_segment(std::string_view path) { return path.substr(0, path.find('/')); }

bool ordinary_name(std::string_view s) { return !s.empty() && s != "." && s != ".."; }

// Each "/"-separated segment one ordinary name without a backslash or NUL.
bool valid_assets(std::string_view assets) {
  if (assets.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = assets.find('/', start);
    const std::string_view segment = assets.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!ordinary_name(segment) || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos)
      return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool vectors_switched_off() {
  const char* value = std::getenv("NOLDA_VECTOR");
  return value != nullptr && std::string_view(value) == "0";
}

constexpr std::string_view kVectorsNotPattern =
    R"(vectors must be a pattern, such as "vectors/**/*.svg")";
constexpr std::string_view kVectorsNoFolder =
    R"(vectors must start with a folder of its own, such as "vectors/**/*.svg")";

ProjectError filesystem(const std::filesystem::path& path, fs::FsError error) {
  return ProjectError::filesystem(path.string(), std::move(error));
}

}  // namespace

Breakpoints default_breakpoints() { return Breakpoints{{"lg", 1024}, {"md", 768}, {"sm", 640}}; }

std::optional<std::string> literal_pages_root(std::string_view pattern) {
  std::string out;
  bool any = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = pattern.find('/', start);
    const std::string_view segment = pattern.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.find_first_of("*?[{") != std::string_view::npos) break;
    if (!ordinary_name(segment)) return std::nullopt;
    if (any) out += '/';
    out += segment;
    any = true;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (!any) return std::nullopt;
  return out;
}

Result<glob::GlobMatcher, ProjectError> path_matcher(std::string_view pattern) {
  auto m = glob::GlobMatcher::compile(pattern, glob::Options{.literal_separator = true});
  if (!m) return fail(ProjectError::malformed_page_glob(m.error().to_string()));
  return std::move(*m);
}

Result<glob::GlobMatcher, ProjectError> scenes_matcher(std::string_view pattern) {
  auto m = glob::GlobMatcher::compile(pattern, glob::Options{.literal_separator = false});
  if (!m) return fail(ProjectError::malformed_page_glob(m.error().to_string()));
  return std::move(*m);
}

bool matches_pages_glob(const ProjectConfig& config, std::string_view path) {
  const auto matcher = scenes_matcher(config.pages);
  if (!matcher) return false;
  return matcher->is_match(config.locate(path).inner);
}

Result<std::pair<std::string, std::optional<std::string>>, ProjectError> vectors_of(
    const json::Value* value, const std::vector<std::optional<std::string>>& taken) {
  using Answer = std::pair<std::string, std::optional<std::string>>;
  if (vectors_switched_off()) return Answer{std::string(kDefaultVectors), std::nullopt};
  std::string pattern(kDefaultVectors);
  if (value != nullptr && !value->is_null()) {
    const auto text = value->as_string();
    if (!text) return fail(ProjectError::malformed_config(std::string(kVectorsNotPattern)));
    pattern = std::string(*text);
  }
  NOLDA_TRY(scenes_matcher(pattern));
  auto root = literal_pages_root(pattern);
  if (!root) return fail(ProjectError::malformed_config(std::string(kVectorsNoFolder)));
  const std::string_view first = first_segment(*root);
  for (const auto& other : taken) {
    if (!other || first_segment(*other) != first) continue;
    return fail(ProjectError::malformed_config(
        fmt::format("vectors shares the folder {} with another kind of file; give it one of "
                    "its own",
                    first_chars(first, 40))));
  }
  return Answer{std::move(pattern), std::move(root)};
}

namespace {

Result<ProjectConfig, ProjectError> from_raw(RawProjectConfig raw) {
  ProjectConfig config;
  // Assets first: a wrong value is reported before anything else is looked at.
  if (!valid_assets(raw.assets))
    return fail(ProjectError::malformed_config(
        fmt::format(R"(assets must be a folder inside the project, such as "assets" (got "{}"))",
                    first_chars(raw.assets, 40))));

  config.pages_root = literal_pages_root(raw.pages);
  config.components_root = literal_pages_root(raw.components);
  config.animations_root = literal_pages_root(raw.animations);
  config.scenes_root = literal_pages_root(raw.scenes);
  config.publications_root = literal_pages_root(raw.publications);

  const std::vector<std::optional<std::string>> taken = {
      config.pages_root,
      config.animations_root,
      config.scenes_root,
      config.publications_root,
      std::string(first_segment(raw.components)),
      raw.assets,
      std::string(".nolda"),
  };
  auto [vectors, vectors_root] =
      NOLDA_TRY(vectors_of(raw.vectors ? &*raw.vectors : nullptr, taken));

  config.spaces = SpaceRule::make({config.pages_root, config.animations_root, config.scenes_root,
                                   config.publications_root, vectors_root},
                                  raw.assets);

  config.breakpoints_given = raw.breakpoints.has_value();
  if (raw.breakpoints) {
    config.breakpoints.clear();
    for (const auto& [name, width] : *raw.breakpoints) {
      if (width == 0 || width > 0xFFFFFFFFull)
        return fail(ProjectError::malformed_config(
            fmt::format("breakpoints.{} must be a positive integer", name)));
      config.breakpoints.emplace(name, static_cast<std::uint32_t>(width));
    }
  } else {
    config.breakpoints = default_breakpoints();
  }
  config.retired_designs = raw.designs.has_value();

  config.pages = std::move(raw.pages);
  config.components = std::move(raw.components);
  config.animations = std::move(raw.animations);
  config.scenes = std::move(raw.scenes);
  config.publications = std::move(raw.publications);
  config.vectors = std::move(vectors);
  config.vectors_root = std::move(vectors_root);
  config.animation_scripts_root = config.animations_root;
  config.theme = std::move(raw.theme);
  config.assets = std::move(raw.assets);
  return config;
}

}  // namespace

ProjectConfig default_project_config() {
  // The defaults pass every check; only `NOLDA_VECTOR` decides the vectors folder.
  auto config = from_raw(RawProjectConfig{});
  if (config) return std::move(*config);
  ProjectConfig fallback;
  fallback.breakpoints = default_breakpoints();
  return fallback;
}

Result<ProjectConfig, ProjectError> project_config_from_text(std::string_view text) {
  auto raw = json::from_text<RawProjectConfig>(text);
  if (!raw) return fail(ProjectError::malformed_config(raw.error().to_string()));
  return from_raw(std::move(*raw));
}

namespace {

// The file's text, nothing when it does not exist.
Result<std::optional<std::string>, ProjectError> config_text(const std::filesystem::path& root) {
  const std::filesystem::path path = root / nolda::project::formatting::kConfigFileName;
  auto file = nolda::project::formatting::read_config_file(root);
  if (!file) return fail(filesystem(path, std::move(file.error())));
  if (*file && !utf8::is_valid(**file))
    return fail(filesystem(path, fs::FsError::refusal(std::string(kNotUtf8))));
  return std::move(*file);
}

}  // namespace

Result<ProjectConfig, ProjectError> load_project_config(const std::filesystem::path& root) {
  auto text = NOLDA_TRY(config_text(root));
  if (!text) return default_project_config();
  return project_config_from_text(*text);
}

Result<ProjectSettings, ProjectError> load_project_settings(const std::filesystem::path& root) {
  auto text = NOLDA_TRY(config_text(root));
  if (!text) return ProjectSettings{default_project_config(), nolda::project::formatting::Config{}};
  auto project = NOLDA_TRY(project_config_from_text(*text));
  auto formatting = json::from_text<nolda::project::formatting::Config>(*text);
  if (!formatting) return fail(ProjectError::malformed_config(formatting.error().to_string()));
  return ProjectSettings{std::move(project), std::move(*formatting)};
}

Result<ThemeState, ProjectError> read_theme_state(const std::filesystem::path& root,
                                                  std::string_view theme) {
  const auto escape = [&] { return fail(ProjectError::theme_path_escape(std::string(theme))); };
  if (theme.empty() || theme.front() == '/') return escape();
  // The path's components: empty ones and "." after the first fall away, as in any path.
  std::vector<std::string_view> names;
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    const std::size_t slash = theme.find('/', start);
    const std::string_view segment = theme.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") return escape();
    if (segment == "." && first) return escape();
    if (!segment.empty() && segment != ".") names.push_back(segment);
    first = false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (names.empty()) return escape();
  for (std::string_view name : names) {
    if (name.find('\0') != std::string_view::npos) return escape();
  }

  auto dir = fs::open_root(root);
  if (!dir) return fail(filesystem(root, std::move(dir.error())));
  std::filesystem::path prefix = root;
  std::string relative;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    prefix /= std::string(name);
    if (!relative.empty()) relative += '/';
    relative += name;
    auto type = fs::type_at(dir->get(), name);
    if (!type) return fail(filesystem(prefix, std::move(type.error())));
    switch (*type) {
      case fs::EntryType::Missing:
        return ThemeState{};
      case fs::EntryType::Symlink:
        return fail(ProjectError::theme_symlink(relative));
      case fs::EntryType::File:
      case fs::EntryType::Folder:
      case fs::EntryType::Other:
        break;
    }
    if (i + 1 == names.size()) break;
    if (*type != fs::EntryType::Folder) {
      // The next component cannot be looked up inside a file.
      std::filesystem::path next = prefix / std::string(names[i + 1]);
      return fail(filesystem(next, fs::FsError::os(ENOTDIR)));
    }
    auto next = fs::open_folder_at(dir->get(), name);
    if (!next) return fail(filesystem(prefix, std::move(next.error())));
    *dir = std::move(*next);
  }
  auto bytes = fs::read_at(dir->get(), names.back());
  if (!bytes) return fail(filesystem(root / std::string(theme), std::move(bytes.error())));
  return ThemeState{true, std::move(*bytes)};
}

bool is_system_example(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  const auto at = [&](std::size_t offset) {
    return segments.size() >= offset + 4 && segments[offset] == "design-systems" &&
           !segments[offset + 1].empty() && segments[offset + 2] == "examples";
  };
  return at(0) || (segments.size() >= 5 && at(1));
}

}  // namespace nolda::project::config
