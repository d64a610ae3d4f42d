// `Project::reconcile`: one changed path in, one event out. The rules run in order and the
// first that answers ends it; see each step's comment.
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "nolda/core/ascii.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/project/asset_events.hpp"
#include "nolda/project/asset_sources.hpp"
#include "nolda/project/examples.hpp"
#include "nolda/project/held.hpp"
#include "nolda/project/kinds.hpp"
#include "nolda/project/page_events.hpp"
#include "nolda/project/project.hpp"
#include "nolda/sidecar/document.hpp"

namespace nolda::project {

namespace {

using events::ProjectEvent;
using Answer = Result<ProjectEvent, ProjectError>;

std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    segments.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) return segments;
    start = slash + 1;
  }
}

// Rule 1: an absolute path, or one whose components are not ordinary names (a leading ".",
// any ".."), leaves the project.
bool escapes(std::string_view path) {
  if (path.starts_with('/')) return true;
  bool first = true;
  for (const std::string_view part : segments_of(path)) {
    if (part.empty()) continue;
    if (part == "..") return true;
    if (part == "." && first) return true;
    if (part.find('\0') != std::string_view::npos) return true;
    first = false;
  }
  return false;
}

// The entries refreshed: `EntriesChanged` when they changed (the mark cleared), else the
// plain path event.
Answer refresh(Project& project, std::string_view path) {
  const bool changed = NOLDA_TRY(project.refresh_entries());
  if (!changed) return events::path_event(std::string(path));
  project.entries_changed = false;
  return ProjectEvent(events::EntriesChanged{});
}

bool compiles_and_matches(const Result<glob::GlobMatcher, ProjectError>& matcher,
                          std::string_view path) {
  return matcher && matcher->is_match(path);
}

std::size_t open_examples_of(const Project& project, std::string_view system) {
  std::size_t count = 0;
  for (const auto& [path, page] : project.pages) {
    const auto parts = examples::example_path_parts(path);
    if (parts && parts->system == system) ++count;
  }
  return count;
}

// Rule 3: a file of a design system's examples.
Answer example_change(Project& project, std::string_view path) {
  const std::optional<examples::ExampleParts> parts = examples::example_path_parts(path);
  if (!parts || !project.design_systems.contains(parts->system)) {
    return events::path_event(std::string(path));
  }
  const bool open = project.pages.contains(path);
  const bool example = examples::is_example_file(project.root, path);
  if (example && !open && open_examples_of(project, parts->system) >= examples::kMaxOpenExamples) {
    return events::path_event(std::string(path));
  }
  if (example) {
    fs::FsResult<std::string> bytes = fs::read_beneath(project.root, path);
    if (!bytes) {
      if (!open) return events::path_event(std::string(path));
      return std::unexpected(
          ProjectError::filesystem((project.root / std::string(path)).string(), bytes.error()));
    }
    if (page_events::removal_is_pending(project, path, *bytes)) {
      return events::path_event(std::string(path));
    }
    if (!open) return page_events::page_arrived(project, std::string(path), std::move(*bytes));
    return page_events::page_rewritten(project, path, std::move(*bytes));
  }
  std::optional<ProjectEvent> gone = NOLDA_TRY(page_events::page_gone(project, path));
  if (!gone) return events::path_event(std::string(path));
  NOLDA_TRY_VOID(examples::follow_system(project, parts->system));
  return std::move(*gone);
}

// Rule 5: whether the change may have made or removed an asset folder.
bool may_move_asset_folders(const Project& project, const std::vector<std::string_view>& segments) {
  if (segments.size() == 1) return true;
  const std::vector<std::string>& kinds = project.config.spaces.kind_folders;
  const bool kind = std::find(kinds.begin(), kinds.end(), segments[1]) != kinds.end();
  if (kind && segments.size() == 2) return true;
  const std::string_view assets = project.config.assets;
  const std::string_view assets_first = assets.substr(0, assets.find('/'));
  if (!kind && segments[1] != assets_first) return false;
  for (const asset_folders::AssetFolder& folder : project.asset_folders) {
    if (folder.space && *folder.space == segments[0]) return false;
  }
  return true;
}

// The asset folder holding `path` (the first in list order), and whether a name below it
// begins with ".".
struct InAssets {
  const asset_folders::AssetFolder* folder = nullptr;
  bool hidden = false;
};

InAssets in_assets(const Project& project, std::string_view path) {
  InAssets found;
  for (const asset_folders::AssetFolder& folder : project.asset_folders) {
    if (path.size() > folder.path.size() && path.starts_with(folder.path) &&
        path[folder.path.size()] == '/') {
      found.folder = &folder;
      for (const std::string_view part : segments_of(path.substr(folder.path.size() + 1))) {
        if (!part.empty() && part.front() == '.') found.hidden = true;
      }
      return found;
    }
  }
  return found;
}

bool is_stylesheet_name(std::string_view path) {
  const std::string_view name =
      path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  if (name == "..") return false;
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && ascii::equals_ci(name.substr(dot + 1), "css");
}

// Rule 10: the composition a takes folder on the path belongs to.
std::optional<std::string> takes_owner(std::string_view path) {
  std::string before;
  for (const std::string_view part : segments_of(path)) {
    if (part.size() > 6 && part.ends_with(".takes")) {
      return before + std::string(part.substr(0, part.size() - 6)) + ".html";
    }
    before += part;
    before += '/';
  }
  return std::nullopt;
}

enum class Presence { Present, Gone };

// Rule 13: the path's first link is refused; otherwise whether the path exists, looked at
// from its folder opened without following links.
Result<Presence, ProjectError> presence(const Project& project, std::string_view path) {
  if (path.empty()) return Presence::Present;
  fs::FsResult<std::optional<std::string_view>> link = fs::first_link(project.root, path);
  if (!link) {
    if (link.error().not_found()) return Presence::Gone;
    return std::unexpected(
        ProjectError::filesystem((project.root / std::string(path)).string(), link.error()));
  }
  if (*link) return std::unexpected(ProjectError::page_symlink(std::string(**link)));
  const std::optional<held::Steps> steps = held::steps(path);
  if (!steps) return Presence::Present;  // doubled or trailing separators: looked at whole
  auto folder = held::imp::folder(project.root, steps->folders);
  if (!folder) {
    if (folder.error().not_found()) return Presence::Gone;
    return std::unexpected(
        ProjectError::filesystem((project.root / std::string(path)).string(), folder.error()));
  }
  const fs::FsResult<fs::EntryType> type = fs::type_at(folder->get(), steps->name);
  if (!type) {
    return std::unexpected(
        ProjectError::filesystem((project.root / std::string(path)).string(), type.error()));
  }
  return *type == fs::EntryType::Missing ? Presence::Gone : Presence::Present;
}

}  // namespace

Result<events::ProjectEvent, ProjectError> Project::reconcile(std::string_view path) {
  // 1. Validity.
  if (escapes(path)) return std::unexpected(ProjectError::page_path_escape(std::string(path)));

  // 2. The theme.
  if (path == config.theme) {
    const config::ThemeState state = NOLDA_TRY(config::read_theme_state(root, config.theme));
    const session::theme::Observation seen = theme.observe(state.present, state.bytes);
    return ProjectEvent(
        events::ThemeChanged{.path = std::string(path),
                             .source = theme.source,
                             .source_hash = theme.source_hash(),
                             .revision = theme.revision,
                             .can_undo = !theme.undo.empty(),
                             .can_redo = !theme.redo.empty(),
                             .present = theme.present,
                             .outside = seen == session::theme::Observation::ChangedOutside});
  }

  // 3. Design-system examples.
  if (config::is_system_example(path)) return example_change(*this, path);

  const std::vector<std::string_view> segments = segments_of(path);
  // 4. Design-system folders.
  if (segments[0] == "design-systems") {
    if (segments.size() == 3 && segments[2] == "cover.json" &&
        design_systems.contains(segments[1])) {
      return ProjectEvent(events::SystemCoverChanged{std::string(segments[1])});
    }
    if (segments.size() <= 2 || (segments.size() == 3 && segments[2] == "examples")) {
      const std::vector<std::string> systems(design_systems.begin(), design_systems.end());
      for (const std::string& id : systems) {
        if (segments.size() == 1 || id == segments[1]) {
          NOLDA_TRY_VOID(examples::follow_system(*this, id));
        }
      }
    }
  }

  // 5. Asset folders may have appeared or gone.
  if (may_move_asset_folders(*this, segments)) {
    if (auto listed = asset_folders::asset_folders(root, config))
      asset_folders = std::move(*listed);
  }

  // 6. Asset stylesheets.
  const InAssets assets = in_assets(*this, path);
  if (assets.folder && is_stylesheet_name(path)) {
    return ProjectEvent(events::AssetStylesheetChanged{std::string(path)});
  }
  // 7. Asset SVGs.
  if (asset_sources::is_asset_svg(*this, path)) {
    if (vectors.contains(path)) {
      std::optional<ProjectEvent> event = NOLDA_TRY(vectors::reconcile_vector(*this, path));
      if (!event) return events::path_event(std::string(path));
      return std::move(*event);
    }
    return ProjectEvent(events::AssetChanged{std::string(path)});
  }
  // 8. Media.
  if (assets.folder && asset_events::is_media(path)) {
    return ProjectEvent(events::AssetChanged{std::string(path)});
  }
  const auto pages_glob = kinds::pages_matcher(config.pages);
  const std::string_view located = config.locate(path).inner;
  const bool pages_match = compiles_and_matches(pages_glob, located);
  const bool components_match = kinds::matches_components_glob(config.components, path);
  const bool animations_match = kinds::matches_animations_glob(config, path);
  // 9. Other files of asset folders.
  bool is_asset_folder = false;
  for (const asset_folders::AssetFolder& folder : asset_folders) {
    if (folder.path == path) is_asset_folder = true;
  }
  if (assets.folder || is_asset_folder) {
    const bool kind = pages_match || components_match || animations_match ||
                      kinds::matches_scenes_glob(config, path) ||
                      kinds::matches_publications_glob(config, path) ||
                      vectors::matches_vectors_glob(config, path);
    if (!kind) {
      if (assets.hidden) return events::path_event(std::string(path));
      return ProjectEvent(events::AssetFileChanged{std::string(path)});
    }
  }
  // 10. Takes.
  if (std::optional<std::string> owner = takes_owner(path)) {
    return ProjectEvent(events::TakesChanged{std::move(*owner)});
  }
  // 11. Scripts.
  if (kinds::is_animation_script(config, path, config.animation_scripts_root)) {
    return ProjectEvent(events::AnimationScriptChanged{std::string(path)});
  }
  if (kinds::is_prototype_script(path)) {
    return ProjectEvent(events::PrototypeScriptChanged{std::string(path)});
  }
  // 12. Vector documents.
  if (vectors::matches_vectors_glob(config, path)) return vectors::vector_event(*this, path);

  // 13. Links, and whether the path is there at all.
  const Presence there = NOLDA_TRY(presence(*this, path));

  // 14. The layout sidecar.
  if (path == ".nolda/layout.json") {
    return ProjectEvent(events::LayoutChanged{sidecar::document::observe_sidecar(root)});
  }
  // 15. Comments.
  constexpr std::string_view kComments = ".nolda/comments/";
  if (path.starts_with(kComments)) {
    return ProjectEvent(
        events::CommentsChanged{entries::comment_pages_for(root, path.substr(kComments.size()))});
  }
  // 16. Templates.
  if (path.starts_with("templates/docs/")) return ProjectEvent(events::DocTemplatesChanged{});
  if (path.starts_with("templates/motion/")) return ProjectEvent(events::MotionTemplatesChanged{});
  if (path.starts_with("templates/animations/")) {
    return ProjectEvent(events::AnimationTemplatesChanged{});
  }

  // 18. A path that is gone.
  if (there == Presence::Gone) {
    std::optional<ProjectEvent> gone = NOLDA_TRY(page_events::page_gone(*this, path));
    if (gone) return std::move(*gone);
    return refresh(*this, path);
  }

  // 17. A path that exists.
  if (!pages_glob) return std::unexpected(pages_glob.error());
  const bool scenes_match = kinds::matches_scenes_glob(config, path);
  const bool publications_match = kinds::matches_publications_glob(config, path);
  if (!pages_match && !components_match && !animations_match && !scenes_match &&
      !publications_match) {
    return refresh(*this, path);
  }
  const bool marked_only = !pages_match && !components_match && !animations_match;
  const std::filesystem::path full = root / std::string(path);
  struct stat info {};
  if (::lstat(full.c_str(), &info) != 0) {
    return std::unexpected(ProjectError::filesystem(full.string(), fs::FsError::os(errno)));
  }
  if (S_ISLNK(info.st_mode)) {
    if (marked_only) return events::path_event(std::string(path));
    return std::unexpected(ProjectError::page_symlink(std::string(path)));
  }
  // A folder changes the listing only; a FIFO, socket or device is never read, so it can
  // never hold the project thread.
  if (!S_ISREG(info.st_mode)) return refresh(*this, path);
  fs::FsResult<std::string> bytes = fs::read_beneath(root, path);
  if (!bytes) return std::unexpected(ProjectError::filesystem(full.string(), bytes.error()));
  const bool open = pages.contains(path);
  if (marked_only && !open && !kinds::admits_marked(config, path, *bytes)) {
    return events::path_event(std::string(path));
  }
  if (page_events::removal_is_pending(*this, path, *bytes)) {
    return events::path_event(std::string(path));
  }
  if (!open) {
    if (animations_match && !pages_match && !components_match &&
        !entries::admits_animation(*bytes)) {
      return refresh(*this, path);
    }
    return page_events::page_arrived(*this, std::string(path), std::move(*bytes));
  }
  return page_events::page_rewritten(*this, path, std::move(*bytes));
}

}  // namespace nolda::project
