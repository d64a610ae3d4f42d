#include "nolda/project/asset_folders.hpp"

#include "nolda/project/spaces.hpp"

namespace nolda::project::asset_folders {

Result<std::vector<AssetFolder>, ProjectError> asset_folders(const std::filesystem::path& root,
                                                             const config::ProjectConfig& config) {
  std::string_view assets = config.assets;
  while (assets.ends_with('/')) assets.remove_suffix(1);
  const std::vector<std::string> spaces = NOLDA_TRY(spaces::space_list(root, config.spaces));
  std::vector<AssetFolder> folders;
  folders.push_back(AssetFolder{.path = std::string(assets), .space = std::nullopt});
  for (const std::string& space : spaces) {
    if (space.empty()) continue;
    folders.push_back(AssetFolder{.path = space + "/" + std::string(assets), .space = space});
  }
  return folders;
}

}  // namespace nolda::project::asset_folders
