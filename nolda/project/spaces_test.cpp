#include "nolda/project/spaces.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::spaces {
namespace {

// The rule of the default configuration.
SpaceRule default_rule() {
  return SpaceRule::make({"pages", "animations", "scenes", "publications", "vectors"}, "assets");
}

TEST(ProjectSpaces, NewSortsAndDeduplicatesFirstSegments) {
  const SpaceRule rule = default_rule();
  EXPECT_EQ(rule.kind_folders,
            (std::vector<std::string>{"animations", "pages", "publications", "scenes", "vectors"}));
  EXPECT_EQ(rule.assets_folder, "assets");

  const SpaceRule site = SpaceRule::make({"site/pages", std::nullopt, "site/scenes"}, "media/img");
  EXPECT_EQ(site.kind_folders, (std::vector<std::string>{"site"}));
  EXPECT_EQ(site.assets_folder, "media");

  const SpaceRule odd = SpaceRule::make({"", ".", "../x", "B", "a"}, "");
  EXPECT_EQ(odd.kind_folders, (std::vector<std::string>{"B", "a"}));
}

TEST(ProjectSpaces, AllowsName) {
  const SpaceRule rule = default_rule();
  struct Case {
    std::string name;
    bool allowed;
  };
  const Case cases[] = {
      {"Marketing", true},
      {"Q3 launch", true},
      {"Über-uns", true},
      {std::string(64, 'a'), true},
      {[] {
         std::string s;
         for (int i = 0; i < 64; ++i) s += "é";  // 64 characters, 128 bytes
         return s;
       }(),
       true},
      {std::string(65, 'a'), false},
      {[] {
         std::string s;
         for (int i = 0; i < 65; ++i) s += "é";
         return s;
       }(),
       false},
      {"", false},
      {"notes.old", false},
      {".git", false},
      {" Marketing", false},
      {"Marketing ", false},
      {"Marketing\u00A0", false},  // Unicode white space at the end
      {"\u3000Marketing", false},
      {"a/b", false},
      {"a\\b", false},
      {"a<b", false},
      {"a>b", false},
      {"a:b", false},
      {"a\"b", false},
      {"a|b", false},
      {"a?b", false},
      {"a*b", false},
      {"a\tb", false},
      {"a\x7F"
       "b",
       false},
      {"a\u0085b", false},  // C1 control
      {"con", false},
      {"CON", false},
      {"Lpt3", false},
      {"com9", false},
      {"COM0", true},
      {"LPT10", true},
      {"console", true},
      {"Templates", false},
      {"DESIGN-SYSTEMS", false},
      {"designs", false},
      {"node_modules", false},
      {"__macosx", false},
      {"Scripts", false},
      {"PAGES", false},  // a kind folder, ASCII case ignored
      {"vectors", false},
      {"Assets", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rule.allows_name(c.name), c.allowed);
  }
}

TEST(ProjectSpaces, Locate) {
  const SpaceRule rule = default_rule();
  struct Case {
    std::string path;
    std::string space;
    std::string inner;
  };
  const Case cases[] = {
      {"marketing/pages/home.html", "marketing", "pages/home.html"},
      {"marketing/pages", "marketing", "pages"},
      {"Q3 launch/scenes/a/b.html", "Q3 launch", "scenes/a/b.html"},
      {"home.html", "", "home.html"},
      {"pages/home.html", "", "pages/home.html"},
      {"pages/pages/home.html", "", "pages/pages/home.html"},
      {"marketing/", "", "marketing/"},
      {"marketing/notes/a.html", "", "marketing/notes/a.html"},
      {"/pages/a.html", "", "/pages/a.html"},
      {"design-systems/pages/a.html", "", "design-systems/pages/a.html"},
      {"Pages/pages/a.html", "", "Pages/pages/a.html"},
      {"assets/pages/a.html", "", "assets/pages/a.html"},
      {"marketing/Pages/a.html", "", "marketing/Pages/a.html"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Located located = rule.locate(c.path);
    EXPECT_EQ(located.space, c.space);
    EXPECT_EQ(located.inner, c.inner);
    if (!located.space.empty()) {
      EXPECT_EQ(std::string(located.space) + "/" + std::string(located.inner), c.path);
    }
  }
}

TEST(ProjectSpaces, LocateWithoutAPagesRoot) {
  const SpaceRule rule = SpaceRule::make({std::nullopt, "animations"}, "assets");
  EXPECT_EQ(rule.locate("team/pages/a.html").space, "");
  EXPECT_EQ(rule.locate("team/animations/a.html").space, "team");
}

TEST(ProjectSpaces, SpaceList) {
  test_support::TempFolder dir;
  dir.make_folder("pages");
  dir.make_folder("assets");
  dir.make_folder("Marketing/pages");
  dir.make_folder("beta/scenes");
  dir.make_folder("Alpha/vectors/x");
  dir.make_folder("Archive/notes");      // no kind folder inside
  dir.make_link("Linked", "Marketing");  // a link to a space
  dir.make_folder("Old");
  dir.make_folder("elsewhere");
  dir.make_link("Old/pages", "../elsewhere");    // its kind folder is a link
  dir.make_file("Filed/pages", "not a folder");  // its kind folder is a file
  dir.make_folder("notes.old/pages");            // a name no space may have
  dir.make_folder("templates/pages");
  dir.make_file("loose.html", "x");

  const auto spaces = space_list(dir.path(), default_rule());
  ASSERT_TRUE(spaces.has_value()) << spaces.error().to_string();
  EXPECT_EQ(*spaces, (std::vector<std::string>{"", "Alpha", "Marketing", "beta"}));
}

TEST(ProjectSpaces, SpaceListOfAnEmptyProject) {
  test_support::TempFolder dir;
  const auto spaces = space_list(dir.path(), default_rule());
  ASSERT_TRUE(spaces.has_value());
  EXPECT_EQ(*spaces, (std::vector<std::string>{""}));
}

TEST(ProjectSpaces, SpaceListFailsOnTheRootOnly) {
  test_support::TempFolder dir;
  const auto missing = dir.path() / "missing";
  const auto r = space_list(missing, default_rule());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(),
            "project filesystem error at " + missing.string() + ": No such file or directory");

  // A root that is a link is not read through.
  dir.make_folder("real/pages");
  dir.make_link("link", "real");
  EXPECT_FALSE(space_list(dir.path() / "link", default_rule()).has_value());

  // A space candidate that cannot be examined is simply no space.
  if (::geteuid() != 0) {
    dir.make_folder("real/Locked/pages");
    ASSERT_EQ(::chmod((dir.path() / "real/Locked").c_str(), 0), 0);
    const auto spaces = space_list(dir.path() / "real", default_rule());
    ::chmod((dir.path() / "real/Locked").c_str(), 0755);
    ASSERT_TRUE(spaces.has_value());
    EXPECT_EQ(*spaces, (std::vector<std::string>{""}));
  }
}

}  // namespace
}  // namespace nolda::project::spaces
