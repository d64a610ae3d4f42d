#include "nolda/project/asset_folders.hpp"

#include <gtest/gtest.h>

#include "nolda/project/asset_events.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::asset_folders {
namespace {

TEST(AssetFolders, TheProjectFolderThenOnePerSpaceInSpaceOrder) {
  test_support::TempFolder dir;
  dir.make_folder("marketing/pages");
  dir.make_folder("docs/pages");
  for (const std::string_view assets : {"assets", "assets/", "assets//"}) {
    SCOPED_TRACE(assets);
    config::ProjectConfig config = config::default_project_config();
    config.assets = std::string(assets);
    const auto folders = asset_folders(dir.path(), config);
    ASSERT_TRUE(folders.has_value()) << folders.error().to_string();
    EXPECT_EQ(*folders, (std::vector<AssetFolder>{{"assets", std::nullopt},
                                                  {"docs/assets", "docs"},
                                                  {"marketing/assets", "marketing"}}));
  }
}

TEST(AssetFolders, AMissingRootIsTheSpaceListingsError) {
  test_support::TempFolder dir;
  const auto folders = asset_folders(dir / "missing", config::default_project_config());
  ASSERT_FALSE(folders.has_value());
  EXPECT_TRUE(std::holds_alternative<FilesystemError>(folders.error().kind));
}

TEST(AssetEvents, MediaAreVideosSoundsAndPicturesOtherThanSvg) {
  const std::pair<std::string_view, bool> cases[] = {
      {"assets/Hero.WEBP", true}, {"assets/logo.svg", false}, {"assets/LOGO.SVG", false},
      {"a/clip.mp4", true},       {"a/song.ogg", true},       {"a/font.woff2", false},
      {"a/sky.hdr", false},       {"a/notes.md", false},      {"a/clip.mov", false},
  };
  for (const auto& [path, media] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(asset_events::is_media(path), media);
  }
}

}  // namespace
}  // namespace nolda::project::asset_folders
