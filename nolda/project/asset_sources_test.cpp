#include "nolda/project/asset_sources.hpp"

#include <gtest/gtest.h>

#include "nolda/session/document.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::asset_sources {
namespace {

Project project_at(const test_support::TempFolder& dir, bool vectors_on = true) {
  Project project;
  project.root = dir.path();
  project.config = config::default_project_config();
  project.config.vectors = "vectors/**/*.svg";
  if (vectors_on) {
    project.config.vectors_root = "vectors";
  } else {
    project.config.vectors_root.reset();
  }
  return project;
}

TEST(AssetSources, WhichPathsAreAssetSvgs) {
  test_support::TempFolder dir;
  const Project project = project_at(dir);
  const std::pair<std::string_view, bool> cases[] = {
      {"assets/icons/star.SVG", true}, {"assets/star.svg", true},     {"assets//star.svg", false},
      {"assets/./star.svg", false},    {"../assets/star.svg", false}, {"pages/star.svg", false},
      {"assets/star.png", false},      {"assets/.svg", false},        {"assets", false},
      {"vectors/star.svg", false},
  };
  for (const auto& [path, svg] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(is_asset_svg(project, path), svg);
  }
  // A vectors pattern that takes asset files keeps them vector documents.
  Project wide = project;
  wide.config.vectors = "**/*.svg";
  EXPECT_FALSE(is_asset_svg(wide, "assets/star.svg"));
  EXPECT_TRUE(holds_vector(wide, "assets/star.svg"));

  const Project off = project_at(dir, false);
  EXPECT_FALSE(is_asset_svg(off, "assets/star.svg"));
  EXPECT_EQ(asset_source_bytes(off, "assets/star.svg").error(), "Vector editing is not turned on.");

  Project hidden = project;
  hidden.config.assets = ".NOLDA/assets";
  EXPECT_FALSE(is_asset_svg(hidden, ".NOLDA/assets/star.svg"));
}

TEST(AssetSources, OpeningAnAssetReadsItOnceWithinTheLimits) {
  test_support::TempFolder dir;
  dir.make_file("assets/star.svg", "<svg/>");
  dir.make_file("assets/big.svg", std::string(vectors::kMaxVectorBytes + 1, ' '));
  dir.make_file("elsewhere.svg", "<svg/>");
  dir.make_link("assets/link.svg", "../elsewhere.svg");
  Project project = project_at(dir);

  auto bytes = asset_source_bytes(project, "assets/star.svg");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->value_or(""), "<svg/>");
  EXPECT_EQ(asset_source_bytes(project, "pages/star.svg").error(),
            "Only an SVG file in the project's assets can be opened this way.");
  EXPECT_EQ(asset_source_bytes(project, "assets/big.svg").error(),
            "This file is 2097153 bytes, more than the 2097152 that can be edited here.");
  EXPECT_EQ(asset_source_bytes(project, "assets/link.svg").error(),
            "That file cannot be read as an asset of this project.");

  project.vectors.emplace("assets/star.svg", session::document::DocumentSession::open("<svg/>"));
  EXPECT_TRUE(is_open_asset(project, "assets/star.svg"));
  EXPECT_TRUE(holds_vector(project, "assets/star.svg"));
  auto again = asset_source_bytes(project, "assets/star.svg");
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->has_value());  // already open: nothing to read

  for (int i = 0; i < 31; ++i) {
    project.vectors.emplace("assets/open" + std::to_string(i) + ".svg",
                            session::document::DocumentSession::open("<svg/>"));
  }
  EXPECT_EQ(asset_source_bytes(project, "assets/big.svg").error(),
            "Close an asset you are editing before opening another.");
}

}  // namespace
}  // namespace nolda::project::asset_sources
