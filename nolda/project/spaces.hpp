// Spaces: top-level folders of a project that hold a second set of content folders, so that
// `Marketing/pages/home.html` is the page `pages/home.html` of the space `Marketing`. The
// project root itself is the unnamed space, written as the empty name.
//
// `SpaceRule` is built once from the project configuration and kept in it (field
// `spaces`); it is immutable and shared freely between threads. `locate` and `allows_name`
// are pure; `space_list` reads the disk and keeps no state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/project/error.hpp"

namespace nolda::project::spaces {

// A path split by `SpaceRule::locate`: both are views into the located argument.
struct Located {
  std::string_view space;  // the space's folder name; empty when not in a space
  std::string_view inner;  // the path inside the space; the whole argument when not in one
  bool operator==(const Located&) const = default;
};

struct SpaceRule {
  // The first folder name of each configured kind root, sorted by bytes, no duplicates.
  std::vector<std::string> kind_folders;
  // The first folder name of the configured asset folder.
  std::string assets_folder;

  bool operator==(const SpaceRule&) const = default;

  // Builds the rule from the kind roots (pages, animations, scenes, publications, vectors;
  // order does not matter, absent ones are skipped) and the asset folder setting. A root's
  // first segment that is not one ordinary name (empty, "." or "..") is left out.
  static SpaceRule make(const std::vector<std::optional<std::string>>& roots,
                        std::string_view assets);

  // Which space `path` (project-relative, "/" separators) lies in, and the path inside it:
  // a space when the path's second segment is one of `kind_folders` (byte for byte) and
  // its first segment is a name `allows_name` allows; else no space and the whole path.
  // Allocates nothing.
  Located locate(std::string_view path) const;

  // Whether a top-level folder name may be a space. Refuses an empty name, white space at
  // either end, more than 64 characters, control characters and `<>:"/\|?*.`, the device
  // names (CON, PRN, AUX, NUL, COM1-9, LPT1-9), the fixed names designs, design-systems,
  // node_modules, templates, __MACOSX, scripts, the kind folders and the asset folder
  // (those comparisons ignore ASCII case). Never fails.
  bool allows_name(std::string_view name) const;
};

// The spaces of the project at `root` (an absolute path): the empty name first, then the
// name of every real top-level folder (not a link) that `rule` allows as a name and that
// holds a real folder named after one of the rule's kind folders, in byte order.
// Fails with `Filesystem` carrying `root` when the root cannot be opened or read, or an
// entry's type cannot be read; a candidate whose inside cannot be examined is simply not
// a space.
Result<std::vector<std::string>, ProjectError> space_list(const std::filesystem::path& root,
                                                          const SpaceRule& rule);

}  // namespace nolda::project::spaces
