// The project's asset folders: the configured one at the top, then the same folder inside
// every space.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/project/config.hpp"
#include "nolda/project/error.hpp"

namespace nolda::project::asset_folders {

struct AssetFolder {
  std::string path;                  // project-relative, e.g. "marketing/assets"
  std::optional<std::string> space;  // none for the project-wide folder
  bool operator==(const AssetFolder&) const = default;
};

// The configured assets folder (trailing "/" removed) with no space, then, in the order of
// the space list, "{space}/{assets}" for every named space. Fails with the space listing's
// error.
Result<std::vector<AssetFolder>, ProjectError> asset_folders(const std::filesystem::path& root,
                                                             const config::ProjectConfig& config);

}  // namespace nolda::project::asset_folders
