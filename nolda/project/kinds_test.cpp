#include "nolda/project/kinds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nolda/animation/takes.hpp"
#include "nolda/publication/root.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::kinds {
namespace {

// The default configuration, built without the loader.
config::ProjectConfig defaults() {
  config::ProjectConfig c;
  c.pages_root = "pages";
  c.components_root = "design-systems";
  c.animations_root = "animations";
  c.scenes_root = "scenes";
  c.publications_root = "publications";
  c.vectors_root = "vectors";
  c.spaces = spaces::SpaceRule::make(
      {c.pages_root, c.animations_root, c.scenes_root, c.publications_root, c.vectors_root},
      c.assets);
  return c;
}

TEST(ProjectKinds, PagesMatcherCrossesSeparatorsComponentsDoNot) {
  auto pages = pages_matcher("pages/*.html");
  ASSERT_TRUE(pages.has_value());
  EXPECT_TRUE(pages->is_match("pages/a/b.html"));
  EXPECT_TRUE(matches_components_glob("pages/*.html", "pages/a.html"));
  EXPECT_FALSE(matches_components_glob("pages/*.html", "pages/a/b.html"));
}

TEST(ProjectKinds, PagesMatcherErrors) {
  struct Case {
    std::string pattern;
    std::string sentence;
  };
  const Case cases[] = {
      {"pages/[z-a].html",
       "the Page glob is not valid: error parsing glob 'pages/[z-a].html': invalid range; 'z' > "
       "'a'"},
      {"pages/[a",
       "the Page glob is not valid: error parsing glob 'pages/[a': unclosed "
       "character class; missing ']'"},
      {"pages/a**",
       "the Page glob is not valid: error parsing glob 'pages/a**': invalid use of "
       "**; must be one path component"},
      {"pages/\\", "the Page glob is not valid: error parsing glob 'pages/\\': dangling '\\'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto r = pages_matcher(c.pattern);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(std::holds_alternative<MalformedPageGlob>(r.error().kind));
    EXPECT_EQ(r.error().to_string(), c.sentence);
  }
}

TEST(ProjectKinds, KindGlobs) {
  const config::ProjectConfig c = defaults();
  struct Case {
    std::string path;
    bool component;
    bool animation;
    bool scene;
    bool publication;
  };
  const Case cases[] = {
      {"design-systems/brand/components/button.html", true, false, false, false},
      {"design-systems/brand/components/sub/button.html", false, false, false, false},
      {"Marketing/design-systems/brand/components/button.html", false, false, false, false},
      {"animations/intro.html", false, true, false, false},
      {"animations/a/b/intro.html", false, true, false, false},
      {"Marketing/animations/intro.html", false, true, false, false},
      {"animations/a.takes/x.html", false, false, false, false},
      {"animations/.takes/x.html", false, true, false, false},
      {"scenes/room.html", false, false, true, false},
      {"Marketing/scenes/a/room.html", false, false, true, false},
      {"scenes/room.takes/x.html", false, false, false, false},
      {"publications/book.html", false, false, false, true},
      {"publications/book.takes/x.html", false, false, false, true},
      {"Marketing/publications/book.html", false, false, false, true},
      {"pages/index.html", false, false, false, false},
      {"scenes/room.svg", false, false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(matches_components_glob(c.components, k.path), k.component);
    EXPECT_EQ(matches_animations_glob(c, k.path), k.animation);
    EXPECT_EQ(matches_scenes_glob(c, k.path), k.scene);
    EXPECT_EQ(matches_publications_glob(c, k.path), k.publication);
  }
}

TEST(ProjectKinds, TakesFolderRuleHoldsWhateverTheGlob) {
  config::ProjectConfig c = defaults();
  c.animations = "**/*.html";
  c.scenes = "**";
  EXPECT_FALSE(matches_animations_glob(c, "animations/a.takes/x.html"));
  EXPECT_FALSE(matches_scenes_glob(c, "animations/a.takes/x.html"));
  EXPECT_TRUE(matches_animations_glob(c, "animations/.takes/x.html"));
}

TEST(ProjectKinds, PatternsThatDoNotCompileMatchNothing) {
  config::ProjectConfig c = defaults();
  c.animations = "animations/[";
  c.scenes = "{scenes";
  c.publications = "publications/a**";
  EXPECT_FALSE(matches_components_glob("design-systems/[", "design-systems/["));
  EXPECT_FALSE(matches_animations_glob(c, "animations/["));
  EXPECT_FALSE(matches_scenes_glob(c, "{scenes"));
  EXPECT_FALSE(matches_publications_glob(c, "publications/a**"));
}

TEST(ProjectKinds, PrototypeScripts) {
  struct Case {
    std::string path;
    bool script;
  };
  const Case cases[] = {
      {"scripts/lib/run.js", true},
      {"scripts/notes.txt", true},
      {"scripts", true},
      {"scripts/", true},
      {"scripts//a.js", true},
      {"scripts/./a.js", true},
      {"scripts/.hidden/run.js", false},
      {"scripts/.env", false},
      {"./scripts/run.js", false},
      {"/scripts/run.js", false},
      {"Scripts/run.js", false},
      {"scripts/../run.js", false},
      {"scripts/a/../b.js", false},
      {"pages/scripts/run.js", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_prototype_script(c.path), c.script);
  }
}

TEST(ProjectKinds, AnimationScripts) {
  const config::ProjectConfig c = defaults();
  const std::string folder = "animations/scripts";
  struct Case {
    std::string path;
    bool script;
  };
  const Case cases[] = {
      {folder + "/fx.MJS", true},
      {folder + "/a/b.js", true},
      {folder + "/fx.Js", true},
      {folder + "//fx.js", true},
      {"Marketing/" + folder + "/fx.js", true},  // located inside its space
      {folder + "/.js", false},
      {folder + "/fx.ts", false},
      {folder + "/fx", false},
      {folder + "/fx.js/..", false},
      {folder + "x/fx.js", false},  // a different folder that merely begins the same
      {"animations/fx.js", false},
      {folder + std::string("/\xFF.js"), false},  // not UTF-8
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    EXPECT_EQ(is_animation_script(c, k.path, folder), k.script);
    EXPECT_FALSE(is_animation_script(c, k.path, std::nullopt));
  }
}

TEST(ProjectKinds, AdmitsMarked) {
  const config::ProjectConfig c = defaults();
  const std::string scene = R"(<main data-nolda-scene></main>)";
  const std::string publication = R"(<main data-nolda-publication></main>)";
  const std::string plain = R"(<main><p>hello</p></main>)";
  struct Case {
    std::string path;
    std::string bytes;
    bool admitted;
  };
  const Case cases[] = {
      {"scenes/a.html", scene, true},
      {"scenes/a.html", plain, false},
      {"scenes/a.html", publication, false},
      {"publications/a.html", publication, true},
      {"publications/a.html", scene, false},
      {"pages/a.html", publication, false},  // a publication outside its glob
      {"pages/a.html", scene, false},
      {"scenes/a.takes/b.html", scene, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path + " " + k.bytes);
    EXPECT_EQ(admits_marked(c, k.path, k.bytes), k.admitted);
  }
}

TEST(ProjectKinds, WalkedFiles) {
  test_support::TempFolder dir;
  dir.make_file("pages/index.html", "<p>hi</p>");
  dir.make_file("pages/b/c.html", "<p>c</p>");
  dir.make_folder("outside/secret");
  dir.make_file("outside/secret/x.html", "x");
  dir.make_link("pages/linked", "../outside/secret");

  const auto walked = walked_files(dir.path());
  ASSERT_TRUE(walked.has_value()) << walked.error().to_string();
  EXPECT_EQ(walked->root, dir.path());
  EXPECT_EQ(walked->config.pages, "pages/**/*.html");
  std::vector<std::string> paths;
  for (const auto& e : walked->entries) paths.push_back(e.path);
  // Sorted per folder, depth first; the link is listed but not entered.
  EXPECT_EQ(paths, (std::vector<std::string>{"outside", "outside/secret", "outside/secret/x.html",
                                             "pages", "pages/b", "pages/b/c.html",
                                             "pages/index.html", "pages/linked"}));
  const auto link = std::find_if(walked->entries.begin(), walked->entries.end(),
                                 [](const auto& e) { return e.path == "pages/linked"; });
  ASSERT_NE(link, walked->entries.end());
  EXPECT_EQ(link->type, fs::EntryType::Symlink);
}

TEST(ProjectKinds, WalkedFilesThroughALinkedRootReadsTheCanonicalRoot) {
  test_support::TempFolder dir;
  dir.make_file("real/pages/a.html", "a");
  dir.make_link("alias", "real");
  const auto walked = walked_files(dir.path() / "alias");
  ASSERT_TRUE(walked.has_value()) << walked.error().to_string();
  EXPECT_EQ(walked->root, dir.path() / "real");
}

TEST(ProjectKinds, WalkedFilesFailures) {
  test_support::TempFolder dir;
  const auto missing = dir.path() / "missing";
  auto r = walked_files(missing);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(),
            "project filesystem error at " + missing.string() + ": No such file or directory");

  dir.make_file("bad/nolda.config.json", "{");
  r = walked_files(dir.path() / "bad");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<MalformedConfig>(r.error().kind)) << r.error().to_string();
}

TEST(ProjectKindsServices, TakesFolders) {
  struct Case {
    std::string path;
    bool takes;
  };
  const Case cases[] = {
      {"a/b.takes/c.html", true},  {"animations/launch.takes/rise.html", true},
      {"a/.takes/b.html", false},  {"x.takes", false},
      {"a/x.takes", false},        {"x.takes/a/b", true},
      {"a/b.Takes/c.html", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(animation::takes::in_takes_folder(c.path), c.takes);
  }
}

TEST(ProjectKindsServices, PublicationRoot) {
  struct Case {
    std::string text;
    bool is_publication;
  };
  const Case cases[] = {
      {R"(<main data-nolda-publication=""></main>)", true},
      {R"(<main data-nolda-publication></main>)", true},
      {"<!doctype html>\n<main data-nolda-publication>\n  <section data-nolda-page></section>\n"
       "</main>\n",
       true},
      {R"(<main data-nolda-publication></main><div></div>)", false},
      {R"(<div data-nolda-publication></div>)", false},
      {R"(<main></main>)", false},
      {"", false},
      {std::string("<main data-nolda-publication>\xFF</main>"), false},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(publication::bytes_are_publication(c.text), c.is_publication);
  }
}

TEST(ProjectKindsServices, UncleanPublicationIsJudgedByItsFirstElement) {
  // An unclosed element makes the read unclean; only the first element counts then.
  const std::string text = R"(<main data-nolda-publication><div class="x></main><div></div>)";
  auto parsed = tree::page::Page::parse(text);
  ASSERT_TRUE(parsed.value.has_value());
  if (parsed.value->clean) GTEST_SKIP() << "the reader reads this text cleanly";
  EXPECT_TRUE(publication::bytes_are_publication(text));
}

}  // namespace
}  // namespace nolda::project::kinds
