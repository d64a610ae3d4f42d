#include "nolda/project/read_only.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::read_only {
namespace {

const std::string kRecordId = "r_0123456789abcdef-0123456789abcdef-01";

TEST(ProjectReadOnly, Areas) {
  struct Case {
    std::string path;
    bool release_notes;
    bool area;
  };
  const Case cases[] = {
      {".nolda/release-notes", true, true},
      {".nolda/release-notes/index.html", true, true},
      {".nolda/release-notes.2/index.html", true, true},
      {".nolda/release-notes.2", true, true},
      {".nolda/release-notes.", false, false},
      {".nolda/release-notes./a.html", false, false},
      {".nolda/release-notesX/a.html", false, false},
      {".nolda/release-note", false, false},
      {".nolda/system-copies", false, true},
      {".nolda/system-copies/other/x/a.html", false, true},
      {".nolda/system-copiesX", false, false},
      {".nolda/design-systems", false, true},
      {".nolda/design-systems/x/theme.css", false, true},
      {".nolda/layout.json", false, false},
      {"pages/index.html", false, false},
      {"", false, false},
      {".NOLDA/release-notes", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_release_notes_area(c.path), c.release_notes);
    EXPECT_EQ(is_read_only_area(c.path), c.area);
  }
}

TEST(ProjectReadOnly, RecordIds) {
  EXPECT_TRUE(is_record_id(kRecordId));
  EXPECT_EQ(kRecordId.size(), 38u);
  EXPECT_FALSE(is_record_id(kRecordId.substr(0, 37)));
  EXPECT_FALSE(is_record_id(kRecordId + "0"));
  EXPECT_FALSE(is_record_id("x_" + kRecordId.substr(2)));
  std::string upper = kRecordId;
  upper[5] = 'A';
  EXPECT_FALSE(is_record_id(upper));
  std::string g = kRecordId;
  g[5] = 'g';
  EXPECT_FALSE(is_record_id(g));
}

TEST(ProjectReadOnly, CopyPartsAndRefusals) {
  struct Case {
    std::string path;
    std::optional<CopyParts> parts;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {".nolda/system-copies/library/brand-kit/pages/a.html", CopyParts{"library", "brand-kit"},
       "Brand-kit is read only."},
      {".nolda/system-copies/included/basic/components/button.html", CopyParts{"included", "basic"},
       "Basic is read only."},
      {".nolda/system-copies/included/9lives/a", CopyParts{"included", "9lives"},
       "9lives is read only."},
      {".nolda/system-copies/making/" + kRecordId + "/DESIGN.md", CopyParts{"making", kRecordId},
       "This design system is being made. Save it to change it by hand."},
      // A name that breaks its kind's rule, another kind, the copy folder itself.
      {".nolda/system-copies/library/Brand/a.html", std::nullopt, std::nullopt},
      {".nolda/system-copies/making/brand/a.html", std::nullopt, std::nullopt},
      {".nolda/system-copies/library/" + kRecordId + "/a.html", std::nullopt,
       std::nullopt},  // "_" is no library name character
      {".nolda/system-copies/other/x/a.html", std::nullopt, std::nullopt},
      {".nolda/system-copies/library/brand", std::nullopt, std::nullopt},
      {".nolda/system-copies/library/brand/", std::nullopt, std::nullopt},
      {".nolda/system-copies/library//a.html", std::nullopt, std::nullopt},
      {".nolda/system-copies/library", std::nullopt, std::nullopt},
      // Release notes: only below the bare folder.
      {".nolda/release-notes/index.html", std::nullopt,
       "Release notes can't be changed. Copy it into one of your pages to change it."},
      {".nolda/release-notes/", std::nullopt,
       "Release notes can't be changed. Copy it into one of your pages to change it."},
      {".nolda/release-notes", std::nullopt, std::nullopt},
      {".nolda/release-notes.2/index.html", std::nullopt, std::nullopt},
      {".nolda/design-systems/x/theme.css", std::nullopt, std::nullopt},
      {"pages/index.html", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(copy_parts(c.path), c.parts);
    EXPECT_EQ(read_only_refusal(c.path), c.refusal);
  }
}

TEST(ProjectReadOnly, CopyPartsViewThePath) {
  const std::string path = ".nolda/system-copies/library/brand/a.html";
  const auto parts = copy_parts(path);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->kind.data(), path.data() + 21);
  EXPECT_EQ(parts->name.data(), path.data() + 29);
}

TEST(ProjectReadOnly, MissingPage) {
  EXPECT_EQ(missing_page("pages/gone.html"), "unknown Page pages/gone.html");
  EXPECT_EQ(missing_page(".nolda/release-notes/index.html"),
            "Release notes can't be changed. Copy it into one of your pages to change it.");
  EXPECT_EQ(missing_page(".nolda/system-copies/library/brand/pages/a.html"), "Brand is read only.");
  // Read-only by area without a refusal of its own: reported as unknown.
  EXPECT_EQ(missing_page(".nolda/design-systems/x/a.html"),
            "unknown Page .nolda/design-systems/x/a.html");
}

TEST(ProjectReadOnly, RefusalUpperCasesOneCharacterOnly) {
  // Library names are ASCII, so only the first letter changes; the rest stays as it is.
  EXPECT_EQ(read_only_refusal(".nolda/system-copies/library/a-b-c/x"), "A-b-c is read only.");
  EXPECT_EQ(read_only_refusal(".nolda/system-copies/library/-x/y"), "-x is read only.");
}

TEST(ProjectReadOnly, RootOfArea) {
  struct Case {
    std::string path;
    std::optional<std::string> root;
  };
  const Case cases[] = {
      {".nolda/release-notes/index.html", ".nolda/release-notes"},
      {".nolda/release-notes/", ".nolda/release-notes"},
      {".nolda/release-notes", std::nullopt},
      {".nolda/release-notes.2/index.html", std::nullopt},
      {".nolda/system-copies/library/brand/pages/a.html", ".nolda/system-copies/library/brand"},
      {".nolda/system-copies/making/" + kRecordId + "/DESIGN.md",
       ".nolda/system-copies/making/" + kRecordId},
      {".nolda/system-copies/library/brand", std::nullopt},
      {"pages/index.html", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto root = read_only_root_of(c.path);
    EXPECT_EQ(root.has_value(), c.root.has_value());
    if (root && c.root) {
      EXPECT_EQ(*root, *c.root);
    }
  }
}

TEST(ProjectReadOnly, WalkLeavesOut) {
  const std::filesystem::path root = "/projects/site";
  struct Case {
    std::filesystem::path entry;
    bool leaves_out;
  };
  const Case cases[] = {
      {root / ".nolda/release-notes/index.html", true},
      {root / ".nolda/release-notes", true},
      {root / ".nolda/system-copies", true},
      {root / ".nolda/design-systems/x/theme.css", true},
      {root / ".nolda/layout.json", false},
      {root / ".nolda", false},
      {root / "pages/index.html", false},
      {root, false},
      {"/projects/other/.nolda/release-notes/index.html", false},
      {"/projects/site2/.nolda/release-notes/index.html", false},
      {root / std::string(".nolda/release-notes/\xFF.html"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.string());
    EXPECT_EQ(walk_leaves_out(root, c.entry), c.leaves_out);
  }
}

TEST(ProjectReadOnly, RealFolders) {
  test_support::TempFolder dir;
  dir.make_folder("a/b/c");
  dir.make_folder("target");
  dir.make_file("a/file", "x");
  dir.make_link("a/link", "../target");
  const auto& root = dir.path();

  EXPECT_TRUE(real_folders(root, root));
  EXPECT_TRUE(real_folders(root, root / "a"));
  EXPECT_TRUE(real_folders(root, root / "a/b/c"));
  EXPECT_TRUE(real_folders(root, root / "a/b/c/"));
  EXPECT_FALSE(real_folders(root, root / "a/link"));  // a link to a folder
  EXPECT_FALSE(real_folders(root, root / "a/link/x"));
  EXPECT_FALSE(real_folders(root, root / "a/file"));  // not a folder
  EXPECT_FALSE(real_folders(root, root / "a/missing"));
  EXPECT_FALSE(real_folders(root, root / "a/../target"));   // ".." is no plain name
  EXPECT_FALSE(real_folders(root / "a", root / "target"));  // not under the root
}

}  // namespace
}  // namespace nolda::project::read_only
