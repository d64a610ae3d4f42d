// Which kind of file a project-relative path is, by the globs of `nolda.config.json`, and
// the walk over a project folder that readers outside the open project use (the agent
// tools, the project set-up, the read of a project that is not open).
//
// How each pattern is compiled:
//   components, animations            `*`, `?` and classes stop at "/" (`path_matcher`)
//   scenes, publications, pages       they cross "/" (`scenes_matcher`, `pages_matcher`)
// The components glob is matched against the whole path; the others against the path
// inside its space (`SpaceRule::locate`). A pattern that does not compile matches nothing
// in the `matches_*` tests (the error is dropped there; `pages_matcher` reports it).
//
// Everything here is pure but `walked_files`, which reads the disk; nothing keeps state.
// Each test compiles its pattern afresh; a caller testing many paths compiles once with
// `config::path_matcher` / `config::scenes_matcher` instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/fs/walk.hpp"
#include "nolda/project/config.hpp"
#include "nolda/project/error.hpp"
#include "nolda/project/glob.hpp"
#include "nolda/project/spaces.hpp"

namespace nolda::project::kinds {

// A project walked from outside the open project: the canonical root, its configuration
// and every entry below the root in walk order (folders sorted by name, depth first),
// links reported but never followed. The caller filters the entries itself.
struct WalkedFiles {
  std::filesystem::path root;
  config::ProjectConfig config;
  std::vector<fs::WalkEntry> entries;
};

// Walks the project at `root`. Fails with "project filesystem error at {root}: {error}"
// (the root as given) when the root cannot be made canonical or walked, or with the
// configuration's own error, unchanged.
Result<WalkedFiles, ProjectError> walked_files(const std::filesystem::path& root);

// Compiles the pages pattern with `*` and `?` crossing "/"; a pattern that does not
// compile fails with `MalformedPageGlob`: "the Page glob is not valid: error parsing glob
// '{pattern}': {problem}".
Result<glob::GlobMatcher, ProjectError> pages_matcher(std::string_view pattern);

// Whether `path` (as given) matches the components pattern, compiled separator-aware.
bool matches_components_glob(std::string_view pattern, std::string_view path);

// Whether `path` is a composition: never inside a takes folder; else the animations
// pattern, compiled separator-aware, against the located path.
bool matches_animations_glob(const config::ProjectConfig& config, std::string_view path);

// Whether `path` is a scene: never inside a takes folder; else the scenes pattern,
// compiled separator-blind, against the located path.
bool matches_scenes_glob(const config::ProjectConfig& config, std::string_view path);

// Whether `path` is a publication: the publications pattern, compiled separator-blind,
// against the located path (no takes-folder rule).
bool matches_publications_glob(const config::ProjectConfig& config, std::string_view path);

// Whether `path` (bytes, maybe not UTF-8) is a script of compositions: with a configured
// scripts folder `scripts_folder`, the located path begins with that folder (component by
// component) and its last component has the extension "js" or "mjs" (ASCII case ignored).
// No folder configured: nothing is a script.
bool is_animation_script(const config::ProjectConfig& config, std::string_view path,
                         std::optional<std::string_view> scripts_folder);

// Whether `path` is a prototype script: its first component is exactly "scripts" and every
// later one is a plain name not beginning with "." (doubled separators and interior "."
// components skipped; an absolute path, a leading "./" and any ".." refuse). `scripts`
// itself qualifies; the extension is not looked at.
bool is_prototype_script(std::string_view path);

// Whether a file is admitted as a marked scene or publication: the path matches the scenes
// glob and the bytes are a scene, or it matches the publications glob and the bytes are a
// publication.
bool admits_marked(const config::ProjectConfig& config, std::string_view path,
                   std::string_view bytes);

}  // namespace nolda::project::kinds
