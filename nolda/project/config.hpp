// The project configuration: `nolda.config.json` at a project's root says where each kind
// of document lives (as path patterns), where the project stylesheet and the asset folder
// are, and which named breakpoints the canvas offers. `load_project_config` turns it into
// one immutable `ProjectConfig`, every missing key filled with its default and the keys
// whose wrong values would make the project ambiguous checked. A project without the file
// is an ordinary project with all defaults.
//
// The file is read through the safe-file module (regular file, size cap, no link at its
// name) and with the one JSON reader, so the sentences carry the reader's line and column.
// The formatting preferences of the same file are read by `formatting::Config::load`
// (`nolda/project/formatting.hpp`), which shares the file read below.
//
// Nothing here keeps state: loading reads the file and the process environment
// (`NOLDA_VECTOR`) on every call, and a `ProjectConfig` is a plain value that may be copied
// to any thread. Nothing is ever written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"
#include "nolda/project/error.hpp"
#include "nolda/project/formatting.hpp"
#include "nolda/project/glob.hpp"
#include "nolda/project/spaces.hpp"

namespace nolda::project::config {

using spaces::Located;
using spaces::SpaceRule;

inline constexpr std::string_view kDefaultPages = "pages/**/*.html";
inline constexpr std::string_view kDefaultComponents = "design-systems/*/components/*.html";
inline constexpr std::string_view kDefaultAnimations = "animations/**/*.html";
inline constexpr std::string_view kDefaultScenes = "scenes/**/*.html";
inline constexpr std::string_view kDefaultPublications = "publications/**/*.html";
inline constexpr std::string_view kDefaultVectors = "vectors/**/*.svg";
inline constexpr std::string_view kDefaultTheme = "theme.css";
inline constexpr std::string_view kDefaultAssets = "assets";

// Named canvas widths in pixels, ordered by name (byte order).
using Breakpoints = std::map<std::string, std::uint32_t>;

struct ProjectConfig {
  std::string pages = std::string(kDefaultPages);
  std::string components = std::string(kDefaultComponents);
  std::string animations = std::string(kDefaultAnimations);
  std::string scenes = std::string(kDefaultScenes);
  std::string publications = std::string(kDefaultPublications);
  std::string vectors = std::string(kDefaultVectors);
  std::string theme = std::string(kDefaultTheme);    // project-relative, unchecked here
  std::string assets = std::string(kDefaultAssets);  // a relative folder of plain names
  SpaceRule spaces;
  // The literal folders in front of each pattern (`literal_pages_root`).
  std::optional<std::string> pages_root;
  std::optional<std::string> components_root;
  std::optional<std::string> animations_root;
  std::optional<std::string> scenes_root;
  std::optional<std::string> publications_root;
  // The folder of vector documents; absent turns vector documents off.
  std::optional<std::string> vectors_root;
  // The folder under which scripts of compositions (`.js`, `.mjs`) live. No key of the file
  // names it: scripts live beside the compositions that load them, in `animations_root`.
  std::optional<std::string> animation_scripts_root;
  Breakpoints breakpoints;
  bool retired_designs = false;    // the file names the retired key `designs` (not null)
  bool breakpoints_given = false;  // the file names `breakpoints` (not null)

  bool operator==(const ProjectConfig&) const = default;

  // Which space `path` lies in and the path inside it; the same as `spaces.locate`.
  Located locate(std::string_view path) const { return spaces.locate(path); }
};

// The file's record before defaults. Every key is optional; others are ignored. The file
// may also be an array holding the values in this order.
struct RawProjectConfig {
  std::string pages = std::string(kDefaultPages);
  std::string components = std::string(kDefaultComponents);
  std::string animations = std::string(kDefaultAnimations);
  std::string scenes = std::string(kDefaultScenes);
  std::string publications = std::string(kDefaultPublications);
  std::optional<json::Value> vectors;  // any value; null reads as absent
  std::optional<json::Value> designs;  // only its presence matters
  std::string theme = std::string(kDefaultTheme);
  std::string assets = std::string(kDefaultAssets);
  std::optional<std::map<std::string, std::uint64_t>> breakpoints;

  bool operator==(const RawProjectConfig&) const = default;
};

// The state of the theme file on disk.
struct ThemeState {
  bool present = false;
  std::string bytes;  // the file's whole content; empty when not present
  bool operator==(const ThemeState&) const = default;
};

// Reads `root`/nolda.config.json. A missing file gives the defaults. Fails with
//  - `Filesystem` (the file's path and the error) when it cannot be read: no permission,
//    a folder, a link, not a regular file, too large, not UTF-8;
//  - `MalformedConfig` with the JSON reader's sentence ("{reason} at line {l} column {c}")
//    for text that does not read as the record; then, in this order, with
//    `assets must be a folder inside the project, such as "assets" (got "{}")`, the
//    vectors sentences (or `MalformedPageGlob` for a vectors pattern that does not
//    compile), and "breakpoints.{name} must be a positive integer".
// The patterns other than `vectors` are not compiled here.
Result<ProjectConfig, ProjectError> load_project_config(const std::filesystem::path& root);

// The project configuration together with the formatting preferences of the same file,
// both taken from one read of it (what opening a project needs). A formatting value that
// does not read fails with `MalformedConfig` and the reader's sentence.
struct ProjectSettings {
  ProjectConfig config;
  nolda::project::formatting::Config formatting;
  bool operator==(const ProjectSettings&) const = default;
};
Result<ProjectSettings, ProjectError> load_project_settings(const std::filesystem::path& root);

// The configuration as it comes from `text`, the content of the file (as if read from
// `root`, which no step here touches).
Result<ProjectConfig, ProjectError> project_config_from_text(std::string_view text);

// The configuration of a project without the file.
ProjectConfig default_project_config();

// Compiles a pattern with "*", "?" and classes never matching "/" (components,
// compositions). A failure is `MalformedPageGlob` carrying "error parsing glob '{}': {}".
Result<glob::GlobMatcher, ProjectError> path_matcher(std::string_view pattern);

// Compiles a pattern with "*", "?" and classes also matching "/" (pages, scenes,
// publications, vectors). Failure as for `path_matcher`.
Result<glob::GlobMatcher, ProjectError> scenes_matcher(std::string_view pattern);

// Whether `path` is a page by the configured `pages` pattern (separator-blind), matched
// inside the path's space. A pattern that does not compile answers false. Compiles the
// pattern on every call.
bool matches_pages_glob(const ProjectConfig& config, std::string_view path);

// The literal folder path in front of a pattern's first wildcard segment (a segment
// holding `*`, `?`, `[` or `{`), or nothing when there is none or a segment taken is not
// one plain name (empty, "." or "..").
std::optional<std::string> literal_pages_root(std::string_view pattern);

// The vectors rule: with `NOLDA_VECTOR` exactly "0" the default pattern and no folder,
// whatever `value` is; else the pattern (`value` as a string, or the default when it is
// absent or null), checked to compile, to begin with a folder of its own, and not to share
// its first folder with any present entry of `taken`.
Result<std::pair<std::string, std::optional<std::string>>, ProjectError> vectors_of(
    const json::Value* value, const std::vector<std::optional<std::string>>& taken);

// `sm` 640, `md` 768, `lg` 1024.
Breakpoints default_breakpoints();
inline std::string default_theme() { return std::string(kDefaultTheme); }
inline std::string default_assets() { return std::string(kDefaultAssets); }
inline std::string default_publications() { return std::string(kDefaultPublications); }

// The theme file at `theme` beneath `root`: absent (a missing folder on the way counts)
// gives `present` false. Fails with `ThemePathEscape` when `theme` is empty, begins with
// "/", has "." as its first segment or holds a ".." segment; with `ThemeSymlink` naming the
// first link on the way (relative to the root); with `Filesystem` for another failure. The
// bytes are not checked for UTF-8.
Result<ThemeState, ProjectError> read_theme_state(const std::filesystem::path& root,
                                                  std::string_view theme);

// Whether a project-relative path lies in a design system's `examples` folder:
// `design-systems/{non-empty}/examples/...`, also one folder down inside a space.
bool is_system_example(std::string_view path);

}  // namespace nolda::project::config
