#include "nolda/project/project.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "nolda/hash/hash.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project {
namespace {

constexpr std::string_view kPage =
    "<!doctype html><html><head><title>t</title></head><body>"
    "<p data-node-id=\"a\">Hi</p></body></html>";
constexpr std::string_view kComposition = "<main data-nolda-animation data-node-id=\"r\"></main>";
constexpr std::string_view kScene = "<main data-nolda-scene data-node-id=\"s\"></main>";
constexpr std::string_view kMap = "<main data-nolda-map data-node-id=\"m\"></main>";
constexpr std::string_view kFrame =
    "<main data-nolda-frame=\"pages/index.html\" data-node-id=\"f\"></main>";

// A project with a page of each kind, files the open must leave alone, and a vector document.
void make_project(const test_support::TempFolder& dir) {
  dir.make_file("pages/index.html", kPage);
  dir.make_file("pages/sub/deep.html", kPage);
  dir.make_file("pages/map.html", kMap);
  dir.make_file("pages/index.frames/hero.html", kFrame);
  dir.make_file("pages/notes.txt", "not a page");
  dir.make_file("marketing/pages/launch.html", kPage);
  dir.make_file("animations/intro.html", kComposition);
  dir.make_file("animations/plain.html", kPage);  // not a composition
  dir.make_file("animations/intro.takes/t1.html", kComposition);
  dir.make_file("scenes/room.html", kScene);
  dir.make_file("scenes/empty.html", kPage);
  dir.make_file("design-systems/acme/components/button.html", kPage);
  dir.make_file("design-systems/acme/examples/hero.html", kPage);
  dir.make_file(".nolda/release-notes/pages/old.html", kPage);
  dir.make_file("vectors/logo.svg", "<svg/>");
  dir.make_file("theme.css", ":root{--a:1}");
}

std::set<std::string> keys_of(const auto& map) {
  std::set<std::string> keys;
  for (const auto& [key, value] : map) keys.insert(key);
  return keys;
}

std::map<std::string, std::string> kinds_of(const entries::EntryMap& entries) {
  std::map<std::string, std::string> kinds;
  for (const auto& [path, entry] : entries) {
    kinds[path] = std::string(entries::to_wire(entry.kind)) +
                  (entry.frame_of ? "(" + *entry.frame_of + ")" : "");
  }
  return kinds;
}

TEST(ProjectOpen, OpensEveryPageLikeFileAndListsTheProject) {
  test_support::TempFolder dir;
  make_project(dir);
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value()) << project.error().to_string();
  EXPECT_EQ(project->root, dir.path());
  EXPECT_TRUE(project->theme.present);
  EXPECT_EQ(keys_of(project->pages),
            (std::set<std::string>{
                "animations/intro.html", "design-systems/acme/components/button.html",
                "marketing/pages/launch.html", "pages/index.frames/hero.html", "pages/index.html",
                "pages/map.html", "pages/sub/deep.html", "scenes/room.html"}));
  EXPECT_EQ(kinds_of(project->entries),
            (std::map<std::string, std::string>{
                {"animations/intro.html", "animation"},
                {"design-systems/acme/components/button.html", "component"},
                {"marketing/pages", "folder"},
                {"marketing/pages/launch.html", "page"},
                {"pages", "folder"},
                {"pages/index.frames", "folder"},
                {"pages/index.frames/hero.html", "frame(pages/index.html)"},
                {"pages/index.html", "page"},
                {"pages/map.html", "map"},
                {"pages/sub", "folder"},
                {"pages/sub/deep.html", "page"},
                {"scenes/room.html", "scene"},
                {"vectors/logo.svg", "vector"},
            }));
  EXPECT_EQ(project->entries.at("pages/index.html").token, hash::blake3_hex(kPage));
  EXPECT_EQ(project->entries.at("pages").token.size(), 64u);
  EXPECT_EQ(keys_of(project->vectors), (std::set<std::string>{"vectors/logo.svg"}));
  ASSERT_EQ(project->asset_folders.size(), 2u);  // assets, then marketing/assets
  EXPECT_EQ(project->asset_folders[1].path, "marketing/assets");

  const std::optional<VectorState> state = project->vector_state("vectors/logo.svg");
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->source_hash, hash::blake3_hex("<svg/>"));
  EXPECT_FALSE(state->can_undo);
  EXPECT_FALSE(state->can_redo);
  EXPECT_FALSE(project->vector_state("vectors/other.svg").has_value());

  // Opening again, whichever worker finishes first, gives the same project.
  for (int round = 0; round < 5; ++round) {
    auto again = Project::open(dir.path());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->entries, project->entries);
    EXPECT_EQ(keys_of(again->pages), keys_of(project->pages));
  }
  auto listing = Project::scan_entries(dir.path());
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->size(), project->entries.size());
}

TEST(ProjectOpen, AnEmptyFolderOpensWithDefaults) {
  test_support::TempFolder dir;
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value()) << project.error().to_string();
  EXPECT_TRUE(project->pages.empty());
  EXPECT_TRUE(project->entries.empty());
  EXPECT_FALSE(project->theme.present);
  EXPECT_EQ(project->config, config::default_project_config());
}

TEST(ProjectOpen, RefusalsNameWhatStoppedTheOpen) {
  struct Case {
    std::string name;
    std::function<void(const test_support::TempFolder&)> make;
    std::string sentence;
  };
  const Case cases[] = {
      {"a page that is a link",
       [](const auto& dir) {
         dir.make_file("elsewhere.html", kPage);
         dir.make_link("pages/a.html", "../elsewhere.html");
       },
       "Page path is a symlink: pages/a.html"},
      {"a pages folder that is a link",
       [](const auto& dir) {
         dir.make_folder("real");
         dir.make_link("pages", "real");
       },
       "Page path is a symlink: pages"},
      {"a page name that is not UTF-8",
       [](const auto& dir) { dir.make_file("pages/bad\xff.html", kPage); },
       "a Page path is not UTF-8: \"pages/bad\\xFF.html\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder dir;
    c.make(dir);
    auto project = Project::open(dir.path());
    ASSERT_FALSE(project.has_value());
    EXPECT_EQ(project.error().to_string(), c.sentence);
  }

  test_support::TempFolder dir;
  auto missing = Project::open(dir / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(
      missing.error().to_string(),
      "project filesystem error at " + (dir / "missing").string() + ": No such file or directory");
}

TEST(ProjectOpen, LinksOutsideThePageKindsAreLeftAlone) {
  test_support::TempFolder dir;
  dir.make_file("pages/index.html", kPage);
  dir.make_file("elsewhere/room.html", kScene);
  dir.make_link("scenes/room.html", "../elsewhere/room.html");
  dir.make_link("publications/doc.html", "../elsewhere/room.html");
  dir.make_link("animations/intro.takes/link.html", "../../elsewhere/room.html");
  dir.make_link("notes", "elsewhere");
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value()) << project.error().to_string();
  EXPECT_EQ(keys_of(project->pages), (std::set<std::string>{"pages/index.html"}));
}

TEST(ProjectOpen, PageReadsNeverBlockOrOverrun) {
  test_support::TempFolder dir;
  dir.make_folder("pages");
  ASSERT_EQ(::mkfifo((dir / "pages/pipe.html").c_str(), 0644), 0);
  // A FIFO put in place of a page after the walk is refused at once.
  const entries::Candidate fifo{"pages/pipe.html", dir / "pages/pipe.html", entries::Admit::Page};
  auto opened = entries::open_sessions(dir.path(), std::span(&fifo, 1));
  ASSERT_FALSE(opened.has_value());
  EXPECT_NE(opened.error().to_string().find("not a regular file"), std::string::npos);

  // A page past the read cap fails the open with a file-system sentence, unread.
  const int fd = ::open((dir / "pages/huge.html").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(fs::kDefaultReadCap + 1)), 0);
  ::close(fd);
  auto project = Project::open(dir.path());
  ASSERT_FALSE(project.has_value());
  EXPECT_NE(project.error().to_string().find("pages/huge.html"), std::string::npos);
}

TEST(ProjectOpen, WorkersFollowTheCandidates) {
  EXPECT_EQ(entries::worker_count(0), 1u);
  EXPECT_LE(entries::worker_count(3), 3u);
  EXPECT_LE(entries::worker_count(50), 8u);
  EXPECT_GE(entries::worker_count(50), 1u);
}

TEST(ProjectEntries, RefreshReadsOnlyWhatChangedAndTellsWhetherTheListChanged) {
  test_support::TempFolder dir;
  make_project(dir);
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value());
  const entries::EntryMap before = project->entries;

  auto unchanged = project->refresh_entries();
  ASSERT_TRUE(unchanged.has_value());
  EXPECT_FALSE(*unchanged);
  EXPECT_FALSE(project->entries_changed);

  // The same bytes written again: a new stamp, the same token, no change.
  dir.make_file("pages/index.html", kPage);
  auto touched = project->refresh_entries();
  ASSERT_TRUE(touched.has_value());
  EXPECT_FALSE(*touched);

  // An empty folder appearing changes the tokens of the folders above it.
  dir.make_folder("pages/sub/empty");
  auto added = project->refresh_entries();
  ASSERT_TRUE(added.has_value());
  EXPECT_TRUE(*added);
  EXPECT_TRUE(project->entries_changed);
  EXPECT_NE(project->entries.at("pages").token, before.at("pages").token);
  EXPECT_NE(project->entries.at("pages/sub").token, before.at("pages/sub").token);
  EXPECT_EQ(project->entries.at("pages/index.frames").token, before.at("pages/index.frames").token);

  // A link in a page folder fails the refresh and keeps the listing.
  const entries::EntryMap kept = project->entries;
  dir.make_link("pages/link.html", "index.html");
  auto refused = project->refresh_entries();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(), "Page path is a symlink: pages/link.html");
  EXPECT_EQ(project->entries, kept);
}

TEST(ProjectEntries, FileEntryTrustsStampsThenTokens) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kMap);
  int reads = 0;
  const entries::FileReader read = [&] {
    ++reads;
    return fs::read_beneath(dir.path(), "pages/a.html");
  };
  const entries::Stamp stamp = entries::stamp_at(AT_FDCWD, (dir / "pages/a.html").string());
  auto first = entries::file_entry(dir / "pages/a.html", "pages/a.html", {}, nullptr, stamp, read);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->first.kind, entries::EntryKind::Map);
  EXPECT_EQ(reads, 1);
  auto same =
      entries::file_entry(dir / "pages/a.html", "pages/a.html", {}, &first->second, stamp, read);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(reads, 1);  // an equal stamp is not read again
  // A file without a stamp is always read; a token seen before keeps its classification.
  entries::KnownEntry remembered = first->second;
  remembered.map = false;
  remembered.scene = true;
  auto reread = entries::file_entry(dir / "pages/a.html", "pages/a.html",
                                    entries::ScanFlags{.scene = true}, &remembered, {}, read);
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(reread->first.kind, entries::EntryKind::Scene);
}

TEST(ProjectFiles, LinkTargetsStayInsideTheProject) {
  test_support::TempFolder dir;
  dir.make_file("project/pages/a.html", kPage);
  dir.make_file("outside.html", kPage);
  dir.make_link("project/pages/alias.html", "a.html");
  Project bare;
  bare.root = dir / "project";
  EXPECT_TRUE(bare.frames_link_target_exists("pages/a.html"));
  EXPECT_TRUE(bare.frames_link_target_exists("pages/alias.html"));
  EXPECT_FALSE(bare.frames_link_target_exists("pages"));
  EXPECT_FALSE(bare.frames_link_target_exists("pages/missing.html"));
  EXPECT_FALSE(bare.frames_link_target_exists("../outside.html"));
  EXPECT_FALSE(bare.frames_link_target_exists("pages/../../outside.html"));
  EXPECT_FALSE(bare.frames_link_target_exists((dir / "outside.html").string()));
}

TEST(ProjectFiles, AssetChangesTouchThePagesThatUseThem) {
  const AssetChangePage plain{.path = "pages/a.html",
                              .compiled = true,
                              .preview_dependencies = std::vector<std::string>{"assets/logo.svg"}};
  struct Case {
    std::string name;
    AssetChangePage page;
    std::string asset;
    bool svg;
    bool touched;
  };
  AssetChangePage composition = plain;
  composition.animation = true;
  AssetChangePage uncompiled = composition;
  uncompiled.compiled = false;
  AssetChangePage notes = composition;
  notes.path = ".nolda/release-notes/pages/a.html";
  AssetChangePage missing = plain;
  missing.missing_asset = true;
  AssetChangePage no_view = plain;
  no_view.preview_dependencies.reset();
  const Case cases[] = {
      {"a dependency", plain, "assets/logo.svg", true, true},
      {"a dependency written another way", plain, "assets//logo.svg", true, true},
      {"another svg", plain, "assets/other.svg", true, false},
      {"a picture", plain, "assets/logo.png", false, false},
      {"a composition", composition, "assets/logo.png", false, true},
      {"an uncompiled page", uncompiled, "assets/logo.svg", true, false},
      {"release notes", notes, "assets/logo.svg", true, false},
      {"a missing asset", missing, "assets/other.svg", true, true},
      {"no resource view", no_view, "assets/other.svg", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(asset_change_touches(c.page, c.asset, c.svg), c.touched);
  }
}

}  // namespace
}  // namespace nolda::project

namespace nolda::project {
namespace {

// A project made of the real pages of the corpus, laid out as people lay theirs out, with
// links where a project may hold them; opened again and again, it opens the same way.
TEST(ProjectOpen, CorpusProjectsOpenTheSameEveryTime) {
  const std::filesystem::path corpus = "../shared/corpus/html-real";
  std::vector<std::string> pages;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
    if (entry.path().extension() != ".html" || entry.file_size() > 200'000) continue;
    pages.push_back(fs::read_path(entry.path()).value_or(""));
  }
  if (pages.empty()) GTEST_SKIP() << "the corpus pages are not beside the repository";
  test_support::TempFolder dir;
  for (std::size_t i = 0; i < 240; ++i) {
    const std::string& page = pages[i % pages.size()];
    const std::string name = "p" + std::to_string(i) + ".html";
    switch (i % 6) {
      case 0:
        dir.make_file("pages/" + name, page);
        break;
      case 1:
        dir.make_file("pages/home.frames/" + name, page);
        break;
      case 2:
        dir.make_file("pages/section/" + std::to_string(i % 7) + "/" + name, page);
        break;
      case 3:
        dir.make_file("marketing/pages/" + name, page);
        break;
      case 4:
        dir.make_file("animations/" + name, page);
        break;  // no composition root
      case 5:
        dir.make_file(".nolda/release-notes/pages/" + name, page);
        break;
    }
  }
  dir.make_file("animations/intro.html", kComposition);
  dir.make_file("animations/intro.takes/take.html", kComposition);
  dir.make_file("design-systems/acme/examples/e.html", kPage);
  dir.make_link("scenes/linked.html", "../pages/p0.html");
  dir.make_link("publications/linked.html", "../pages/p0.html");
  dir.make_link("animations/intro.takes/linked.html", "../../pages/p0.html");
  dir.make_link("design-systems/acme/examples/linked.html", "e.html");

  auto first = Project::open(dir.path());
  ASSERT_TRUE(first.has_value()) << first.error().to_string();
  const std::set<std::string> opened = keys_of(first->pages);
  EXPECT_EQ(opened.size(), 40u + 40u + 40u + 40u + 1u);  // pages, frames, sections, space, intro
  EXPECT_TRUE(opened.contains("animations/intro.html"));
  EXPECT_FALSE(opened.contains("animations/intro.takes/take.html"));
  EXPECT_FALSE(opened.contains("animations/p4.html"));
  EXPECT_FALSE(opened.contains(".nolda/release-notes/pages/p5.html"));
  EXPECT_FALSE(opened.contains("design-systems/acme/examples/e.html"));
  for (int round = 0; round < 4; ++round) {
    auto again = Project::open(dir.path());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->entries, first->entries);
    EXPECT_EQ(keys_of(again->pages), opened);
  }
}

}  // namespace
}  // namespace nolda::project
