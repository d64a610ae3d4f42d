#include "nolda/project/config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

namespace nolda::project {

void PrintTo(const ProjectError& e, std::ostream* os) { *os << e.to_string(); }

namespace config {
namespace {

namespace stdfs = std::filesystem;

// Sets or clears `NOLDA_VECTOR` for the lifetime of the guard, restoring it afterwards.
class VectorSwitch {
 public:
  explicit VectorSwitch(const char* value) {
    if (const char* old = std::getenv("NOLDA_VECTOR")) old_ = old;
    if (value != nullptr) {
      ::setenv("NOLDA_VECTOR", value, 1);
    } else {
      ::unsetenv("NOLDA_VECTOR");
    }
  }
  ~VectorSwitch() {
    if (old_) {
      ::setenv("NOLDA_VECTOR", old_->c_str(), 1);
    } else {
      ::unsetenv("NOLDA_VECTOR");
    }
  }
  VectorSwitch(const VectorSwitch&) = delete;
  VectorSwitch& operator=(const VectorSwitch&) = delete;

 private:
  std::optional<std::string> old_;
};

// A fresh project folder under the system's temporary folder, removed with the fixture.
// Vector documents are on unless a test switches them off.
class ProjectConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = stdfs::temp_directory_path() /
            fmt::format("nolda-project-config-{:016x}", (std::uint64_t{rd()} << 32) | rd());
    stdfs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    stdfs::permissions(root_ / "locked", stdfs::perms::owner_all, ec);
    stdfs::remove_all(root_, ec);
  }
  void write(const stdfs::path& relative, std::string_view text) {
    stdfs::create_directories((root_ / relative).parent_path());
    std::ofstream out(root_ / relative, std::ios::binary | std::ios::trunc);
    out << text;
  }
  void write_config(std::string_view text) { write("nolda.config.json", text); }

  stdfs::path root_;
  VectorSwitch vectors_on_{nullptr};
};

// What a configuration read from `text` fails with, or "ok".
std::string outcome_of(std::string_view text) {
  auto config = project_config_from_text(text);
  return config ? "ok" : config.error().to_string();
}

TEST_F(ProjectConfigTest, MissingFileGivesEveryDefault) {
  auto config = load_project_config(root_);
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(config->pages, "pages/**/*.html");
  EXPECT_EQ(config->components, "design-systems/*/components/*.html");
  EXPECT_EQ(config->animations, "animations/**/*.html");
  EXPECT_EQ(config->scenes, "scenes/**/*.html");
  EXPECT_EQ(config->publications, "publications/**/*.html");
  EXPECT_EQ(config->vectors, "vectors/**/*.svg");
  EXPECT_EQ(config->theme, "theme.css");
  EXPECT_EQ(config->assets, "assets");
  EXPECT_EQ(config->pages_root, "pages");
  EXPECT_EQ(config->components_root, "design-systems");
  EXPECT_EQ(config->animations_root, "animations");
  EXPECT_EQ(config->scenes_root, "scenes");
  EXPECT_EQ(config->publications_root, "publications");
  EXPECT_EQ(config->vectors_root, "vectors");
  EXPECT_EQ(config->animation_scripts_root, "animations");
  EXPECT_EQ(config->breakpoints, (Breakpoints{{"sm", 640}, {"md", 768}, {"lg", 1024}}));
  EXPECT_FALSE(config->retired_designs);
  EXPECT_FALSE(config->breakpoints_given);
  EXPECT_EQ(config->spaces.kind_folders,
            (std::vector<std::string>{"animations", "pages", "publications", "scenes", "vectors"}));
  EXPECT_EQ(config->spaces.assets_folder, "assets");
  EXPECT_EQ(*config, default_project_config());
}

TEST_F(ProjectConfigTest, EmptyObjectsAndUnknownKeysGiveTheDefaults) {
  const ProjectConfig defaults = default_project_config();
  for (const char* text :
       {"{}", " \n{ }\n", R"({"formatting": {"indent": 4}, "Pages": 1})", "[]"}) {
    SCOPED_TRACE(text);
    write_config(text);
    auto config = load_project_config(root_);
    ASSERT_TRUE(config.has_value()) << config.error().to_string();
    EXPECT_EQ(*config, defaults);
  }
}

TEST_F(ProjectConfigTest, GivenKeysReplaceTheirDefaults) {
  write_config(R"({
  "pages": "site/pages/*.html",
  "components": "kits/*/parts/*.html",
  "animations": "motion/**/*.html",
  "scenes": "3d/**/*.html",
  "publications": "docs/**/*.html",
  "vectors": "art/**/*.svg",
  "theme": "styles/theme.css",
  "assets": "media/images",
  "breakpoints": {"tablet": 900, "phone": 390}
})");
  auto config = load_project_config(root_);
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(config->pages, "site/pages/*.html");
  EXPECT_EQ(config->pages_root, "site/pages");
  EXPECT_EQ(config->components_root, "kits");
  EXPECT_EQ(config->animations_root, "motion");
  EXPECT_EQ(config->scenes_root, "3d");
  EXPECT_EQ(config->publications_root, "docs");
  EXPECT_EQ(config->vectors, "art/**/*.svg");
  EXPECT_EQ(config->vectors_root, "art");
  EXPECT_EQ(config->theme, "styles/theme.css");
  EXPECT_EQ(config->assets, "media/images");
  EXPECT_EQ(config->breakpoints, (Breakpoints{{"phone", 390}, {"tablet", 900}}));
  EXPECT_TRUE(config->breakpoints_given);
  EXPECT_EQ(config->spaces.kind_folders,
            (std::vector<std::string>{"3d", "art", "docs", "motion", "site"}));
  EXPECT_EQ(config->spaces.assets_folder, "media");
}

TEST_F(ProjectConfigTest, ReaderFailuresCarryLineAndColumn) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n\t", "EOF while parsing a value at line 2 column 1"},
      {"null", "invalid type: null, expected struct RawProjectConfig at line 1 column 4"},
      {"12", "invalid type: integer `12`, expected struct RawProjectConfig at line 1 column 2"},
      {R"("pages")",
       R"(invalid type: string "pages", expected struct RawProjectConfig at line 1 column 7)"},
      {R"({"pages": null})", "invalid type: null, expected a string at line 1 column 14"},
      {R"({"theme": 3})", "invalid type: integer `3`, expected a string at line 1 column 11"},
      {R"({"assets": ["a"]})", "invalid type: sequence, expected a string at line 1 column 11"},
      {"{\n  \"theme\": \"a.css\",\n  \"theme\": \"b.css\"\n}",
       "duplicate field `theme` at line 3 column 9"},
      {"{} x", "trailing characters at line 1 column 4"},
      {R"({"pages": "p/*.html",})", "trailing comma at line 1 column 22"},
      {R"({"breakpoints": {"sm": -1}})",
       "invalid value: integer `-1`, expected u64 at line 1 column 25"},
      {R"({"breakpoints": {"sm": 1.5}})",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 26"},
      {R"({"breakpoints": {"sm": "640"}})",
       R"(invalid type: string "640", expected u64 at line 1 column 28)"},
      {R"({"breakpoints": [640]})", "invalid type: sequence, expected a map at line 1 column 16"},
      {R"(["a", "b", "c", "d", "e", null, null, "t", "assets", null, 1])",
       "trailing characters at line 1 column 60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome_of(c.text), fmt::format("nolda.config.json is not valid: {}", c.error));
  }
}

TEST_F(ProjectConfigTest, NullMeansAbsentOnlyForVectorsBreakpointsAndDesigns) {
  auto config =
      project_config_from_text(R"({"vectors": null, "breakpoints": null, "designs": null})");
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(*config, default_project_config());
  EXPECT_NE(outcome_of(R"({"components": null})"), "ok");
  EXPECT_NE(outcome_of(R"({"assets": null})"), "ok");
}

TEST_F(ProjectConfigTest, AssetsMustBeAFolderOfPlainNames) {
  const struct {
    const char* assets;
    bool accepted;
  } cases[] = {
      {"assets", true},     {"media/images", true},   {"my assets", true},
      {"", false},          {"media//images", false}, {"media/", false},
      {"/media", false},    {"./media", false},       {"../media", false},
      {"media/./x", false}, {"media/..", false},      {"media\\\\images", false},
      {"a\\u0000b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assets);
    const std::string text = fmt::format(R"({{"assets": "{}"}})", c.assets);
    auto config = project_config_from_text(text);
    EXPECT_EQ(config.has_value(), c.accepted);
    if (c.accepted || config) continue;
    EXPECT_TRUE(std::holds_alternative<MalformedConfig>(config.error().kind));
    EXPECT_TRUE(config.error().to_string().starts_with(
        R"(nolda.config.json is not valid: assets must be a folder inside the project, such as "assets" (got ")"))
        << config.error().to_string();
  }
  EXPECT_EQ(
      outcome_of(R"({"assets": "media//x"})"),
      R"(nolda.config.json is not valid: assets must be a folder inside the project, such as "assets" (got "media//x"))");
}

TEST_F(ProjectConfigTest, AssetsSentenceQuotesAtMostFortyCharacters) {
  // 45 characters, 5 of them two bytes long: the sentence keeps the first 40 characters.
  const std::string value = "ééééé" + std::string(39, 'a') + "/";
  const std::string expected_quote = "ééééé" + std::string(35, 'a');
  EXPECT_EQ(
      outcome_of(fmt::format(R"({{"assets": "{}"}})", value)),
      fmt::format(
          R"(nolda.config.json is not valid: assets must be a folder inside the project, such as "assets" (got "{}"))",
          expected_quote));
}

TEST_F(ProjectConfigTest, VectorsRule) {
  const struct {
    const char* text;
    const char* error;  // nullptr when it loads
    const char* root;
  } cases[] = {
      {R"({"vectors": "art/**/*.svg"})", nullptr, "art"},
      {R"({"vectors": "art/drawings/*.svg"})", nullptr, "art/drawings"},
      {R"({"vectors": null})", nullptr, "vectors"},
      {R"({"vectors": "pages/vectors/*.svg"})",
       "vectors shares the folder pages with another kind of file; give it one of its own",
       nullptr},
      {R"({"vectors": "assets/**/*.svg"})",
       "vectors shares the folder assets with another kind of file; give it one of its own",
       nullptr},
      {R"({"vectors": "design-systems/**/*.svg"})",
       "vectors shares the folder design-systems with another kind of file; give it one of its own",
       nullptr},
      {R"({"vectors": ".nolda/art/*.svg"})",
       "vectors shares the folder .nolda with another kind of file; give it one of its own",
       nullptr},
      {R"({"vectors": "scenes/*.svg"})",
       "vectors shares the folder scenes with another kind of file; give it one of its own",
       nullptr},
      {R"({"pages": "vectors/**/*.html"})",
       "vectors shares the folder vectors with another kind of file; give it one of its own",
       nullptr},
      {R"({"pages": "vectors/**/*.html", "vectors": "art/*.svg"})", nullptr, "art"},
      {R"({"assets": "vectors"})",
       "vectors shares the folder vectors with another kind of file; give it one of its own",
       nullptr},
      {R"({"assets": "vectors/images"})",
       "vectors shares the folder vectors with another kind of file; give it one of its own",
       nullptr},
      // The components pattern's first segment is taken even when it is a wildcard.
      {R"({"components": "*/components/*.html", "vectors": "art/*.svg"})", nullptr, "art"},
      {R"({"vectors": "**/*.svg"})",
       R"(vectors must start with a folder of its own, such as "vectors/**/*.svg")", nullptr},
      {R"({"vectors": "/art/*.svg"})",
       R"(vectors must start with a folder of its own, such as "vectors/**/*.svg")", nullptr},
      {R"({"vectors": 3})", R"(vectors must be a pattern, such as "vectors/**/*.svg")", nullptr},
      {R"({"vectors": ["art/*.svg"]})", R"(vectors must be a pattern, such as "vectors/**/*.svg")",
       nullptr},
      {R"({"vectors": "art/[z-a].svg"})", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = project_config_from_text(c.text);
    if (c.error == nullptr && c.root == nullptr) {
      // A pattern that does not compile is the glob variant.
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(config.error().to_string(),
                "the Page glob is not valid: error parsing glob 'art/[z-a].svg': invalid range; "
                "'z' > 'a'");
      EXPECT_TRUE(std::holds_alternative<MalformedPageGlob>(config.error().kind));
      continue;
    }
    if (c.error != nullptr) {
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(config.error().to_string(),
                fmt::format("nolda.config.json is not valid: {}", c.error));
      continue;
    }
    ASSERT_TRUE(config.has_value()) << config.error().to_string();
    EXPECT_EQ(config->vectors_root, c.root);
    const auto& kinds = config->spaces.kind_folders;
    const std::string first = std::string(c.root).substr(0, std::string(c.root).find('/'));
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), first), kinds.end());
  }
}

TEST_F(ProjectConfigTest, SharedFolderSentenceQuotesAtMostFortyCharacters) {
  const std::string folder(50, 'f');
  EXPECT_EQ(
      outcome_of(fmt::format(R"({{"pages": "{0}/*.html", "vectors": "{0}/v/*.svg"}})", folder)),
      fmt::format("nolda.config.json is not valid: vectors shares the folder {} with another "
                  "kind of file; give it one of its own",
                  std::string(40, 'f')));
}

TEST_F(ProjectConfigTest, VectorSwitchTurnsVectorDocumentsOff) {
  {
    VectorSwitch off("0");
    for (const char* text : {"{}", R"({"vectors": 3})", R"({"vectors": "pages/*.svg"})"}) {
      SCOPED_TRACE(text);
      auto config = project_config_from_text(text);
      ASSERT_TRUE(config.has_value()) << config.error().to_string();
      EXPECT_EQ(config->vectors, "vectors/**/*.svg");
      EXPECT_EQ(config->vectors_root, std::nullopt);
      EXPECT_EQ(config->spaces.kind_folders,
                (std::vector<std::string>{"animations", "pages", "publications", "scenes"}));
    }
    auto config = load_project_config(root_);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->vectors_root, std::nullopt);
  }
  // Only the exact text "0" switches them off.
  for (const char* value : {"00", "0 ", "", "1", "false"}) {
    SCOPED_TRACE(value);
    VectorSwitch other(value);
    EXPECT_EQ(
        outcome_of(R"({"vectors": 3})"),
        R"(nolda.config.json is not valid: vectors must be a pattern, such as "vectors/**/*.svg")");
    auto config = project_config_from_text("{}");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->vectors_root, "vectors");
  }
}

TEST_F(ProjectConfigTest, Breakpoints) {
  const struct {
    const char* text;
    const char* error;
    Breakpoints expected;
    bool given;
  } cases[] = {
      {R"({"breakpoints": {}})", nullptr, {}, true},
      {R"({"breakpoints": {"wide": 4294967295, "": 1}})",
       nullptr,
       {{"", 1}, {"wide", 4294967295u}},
       true},
      {R"({"breakpoints": null})", nullptr, default_breakpoints(), false},
      {R"({"breakpoints": {"md": 0}})", "breakpoints.md must be a positive integer", {}, true},
      {R"({"breakpoints": {"xl": 4294967296}})",
       "breakpoints.xl must be a positive integer",
       {},
       true},
      // The first wrong entry in name order is named.
      {R"({"breakpoints": {"z": 0, "a": 0}})",
       "breakpoints.a must be a positive integer",
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto config = project_config_from_text(c.text);
    if (c.error != nullptr) {
      ASSERT_FALSE(config.has_value());
      EXPECT_EQ(config.error().to_string(),
                fmt::format("nolda.config.json is not valid: {}", c.error));
      continue;
    }
    ASSERT_TRUE(config.has_value()) << config.error().to_string();
    EXPECT_EQ(config->breakpoints, c.expected);
    EXPECT_EQ(config->breakpoints_given, c.given);
  }
}

TEST_F(ProjectConfigTest, ChecksRunInOrderAssetsVectorsBreakpoints) {
  EXPECT_EQ(
      outcome_of(R"({"breakpoints": {"a": 0}, "vectors": 1, "assets": ""})"),
      R"(nolda.config.json is not valid: assets must be a folder inside the project, such as "assets" (got ""))");
  EXPECT_EQ(
      outcome_of(R"({"breakpoints": {"a": 0}, "vectors": 1})"),
      R"(nolda.config.json is not valid: vectors must be a pattern, such as "vectors/**/*.svg")");
  // The reader's own failure comes before every check.
  EXPECT_EQ(outcome_of(R"({"assets": "", "theme": 1})"),
            "nolda.config.json is not valid: invalid type: integer `1`, expected a string at "
            "line 1 column 25");
}

TEST_F(ProjectConfigTest, DesignsKeyIsOnlyNoticed) {
  for (const char* value : {"true", "false", "0", "\"x\"", "[]", "{}"}) {
    SCOPED_TRACE(value);
    auto config = project_config_from_text(fmt::format(R"({{"designs": {}}})", value));
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->retired_designs);
  }
  auto config = project_config_from_text(R"({"designs": null})");
  ASSERT_TRUE(config.has_value());
  EXPECT_FALSE(config->retired_designs);
}

TEST_F(ProjectConfigTest, PatternsAreNotCompiledOnLoad) {
  auto config = project_config_from_text(R"({"pages": "*/[unclosed.html", "scenes": "s/{a"})");
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(config->pages_root, std::nullopt);
  EXPECT_EQ(config->scenes_root, "s");
  // Without a pages root the space rule has no pages entry.
  EXPECT_EQ(config->spaces.kind_folders,
            (std::vector<std::string>{"animations", "publications", "s", "vectors"}));
  EXPECT_FALSE(matches_pages_glob(*config, "x/[unclosed.html"));
}

TEST_F(ProjectConfigTest, ArrayFormTakesValuesByPosition) {
  auto config = project_config_from_text(R"(["site/*.html"])");
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(config->pages, "site/*.html");
  EXPECT_EQ(config->pages_root, "site");
  EXPECT_EQ(config->components, "design-systems/*/components/*.html");
  EXPECT_EQ(config->breakpoints, default_breakpoints());

  config = project_config_from_text(
      R"(["p/*.html", "c/*/x.html", "a/*.html", "s/*.html", "u/*.html", "v/*.svg", 1, "t.css", "media", {"x": 10}])");
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(config->vectors_root, "v");
  EXPECT_TRUE(config->retired_designs);
  EXPECT_EQ(config->theme, "t.css");
  EXPECT_EQ(config->assets, "media");
  EXPECT_EQ(config->breakpoints, (Breakpoints{{"x", 10}}));
}

TEST_F(ProjectConfigTest, FileThatCannotBeReadIsAFilesystemError) {
  const std::string path = (root_ / "nolda.config.json").string();
  {
    stdfs::create_directories(root_ / "nolda.config.json");
    auto config = load_project_config(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().to_string(),
              fmt::format("project filesystem error at {}: Is a directory", path));
    stdfs::remove(root_ / "nolda.config.json");
  }
  {
    write_config("{\"pages\": \"p\xff/*.html\"}");
    auto config = load_project_config(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(
        config.error().to_string(),
        fmt::format("project filesystem error at {}: stream did not contain valid UTF-8", path));
    stdfs::remove(root_ / "nolda.config.json");
  }
  {
    // A FIFO is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto config = load_project_config(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_TRUE(std::holds_alternative<FilesystemError>(config.error().kind));
    stdfs::remove(root_ / "nolda.config.json");
  }
  {
    // A link at the file's name is not followed, even to a valid configuration.
    write("elsewhere.json", R"({"pages": "x/*.html"})");
    stdfs::create_symlink(root_ / "elsewhere.json", root_ / "nolda.config.json");
    auto config = load_project_config(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_TRUE(std::holds_alternative<FilesystemError>(config.error().kind));
    stdfs::remove(root_ / "nolda.config.json");
  }
  {
    // A file beyond the cap is refused without being read into memory.
    write_config("{}");
    stdfs::resize_file(root_ / "nolda.config.json",
                       nolda::project::formatting::kMaxConfigBytes + 1);
    auto config = load_project_config(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_TRUE(std::holds_alternative<FilesystemError>(config.error().kind));
    EXPECT_TRUE(config.error().to_string().starts_with(
        fmt::format("project filesystem error at {}: ", path)));
    stdfs::remove(root_ / "nolda.config.json");
  }
  if (::geteuid() != 0) {
    write_config("{}");
    stdfs::permissions(root_ / "nolda.config.json", stdfs::perms::none);
    auto config = load_project_config(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().to_string(),
              fmt::format("project filesystem error at {}: Permission denied", path));
  }
}

TEST_F(ProjectConfigTest, SettingsComeFromOneRead) {
  write_config(R"({"pages": "site/*.html", "formatting": {"indent": "tab", "quotes": "single"}})");
  auto settings = load_project_settings(root_);
  ASSERT_TRUE(settings.has_value()) << settings.error().to_string();
  EXPECT_EQ(settings->config.pages, "site/*.html");
  EXPECT_EQ(settings->formatting.formatting.indent, nolda::text::indent::Indent::tabs());
  EXPECT_EQ(settings->formatting.formatting.quotes, nolda::project::formatting::Quote::Single);

  write_config(R"({"formatting": {"indent": "wide"}})");
  settings = load_project_settings(root_);
  ASSERT_FALSE(settings.has_value());
  EXPECT_TRUE(std::holds_alternative<MalformedConfig>(settings.error().kind));

  stdfs::remove(root_ / "nolda.config.json");
  settings = load_project_settings(root_);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->config, default_project_config());
  EXPECT_EQ(settings->formatting, nolda::project::formatting::Config{});
}

TEST(ProjectConfigRoots, LiteralFolderInFrontOfAPattern) {
  const struct {
    const char* pattern;
    std::optional<std::string> root;
  } cases[] = {
      {"pages/**/*.html", "pages"},
      {"design-systems/*/components/*.html", "design-systems"},
      {"site/pages/*.html", "site/pages"},
      {"site/pages/home.html", "site/pages/home.html"},
      {"docs/a]b}!/*.html", "docs/a]b}!"},
      {"**/*.html", std::nullopt},
      {"*.html", std::nullopt},
      {"{a,b}/x.html", std::nullopt},
      {"[ab]/x.html", std::nullopt},
      {"/pages/*.html", std::nullopt},
      {"./pages/*.html", std::nullopt},
      {"pages/../x/*.html", std::nullopt},
      {"pages//x/*.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(literal_pages_root(c.pattern), c.root);
  }
}

TEST(ProjectConfigGlobs, MatchersDifferInHowStarTreatsTheSeparator) {
  auto blind = scenes_matcher("pages/*.html");
  auto aware = path_matcher("pages/*.html");
  ASSERT_TRUE(blind.has_value());
  ASSERT_TRUE(aware.has_value());
  EXPECT_TRUE(blind->is_match("pages/a/b.html"));
  EXPECT_FALSE(aware->is_match("pages/a/b.html"));
  EXPECT_TRUE(aware->is_match("pages/b.html"));

  for (auto compile : {&path_matcher, &scenes_matcher}) {
    auto bad = compile("pages/[z-a].html");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().to_string(),
              "the Page glob is not valid: error parsing glob 'pages/[z-a].html': invalid range; "
              "'z' > 'a'");
  }
}

TEST(ProjectConfigGlobs, PagesGlobIsMatchedInsideSpaces) {
  VectorSwitch on(nullptr);
  const ProjectConfig config = default_project_config();
  const struct {
    const char* path;
    bool page;
  } cases[] = {
      {"pages/home.html", true},
      {"pages/a/b/home.html", true},
      {"marketing/pages/home.html", true},
      {"marketing/pages/a/home.html", true},
      {"pages.html", false},
      {"design-systems/pages/home.html", false},
      {"marketing/notes/home.html", false},
      {"pages/home.css", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(matches_pages_glob(config, c.path), c.page);
  }
}

TEST(ProjectConfigExamples, SystemExamplePaths) {
  const struct {
    const char* path;
    bool example;
  } cases[] = {
      {"design-systems/brand/examples/card.html", true},
      {"design-systems/brand/examples/sub/card.html", true},
      {"marketing/design-systems/brand/examples/card.html", true},
      {"design-systems//examples/card.html", false},
      {"design-systems/brand/examples", false},
      {"design-systems/brand/components/button.html", false},
      {"marketing/design-systems//examples/card.html", false},
      {"pages/brand/examples/card.html", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_system_example(c.path), c.example);
  }
}

TEST_F(ProjectConfigTest, ThemeStateFollowsNoLink) {
  auto state = read_theme_state(root_, "theme.css");
  ASSERT_TRUE(state.has_value()) << state.error().to_string();
  EXPECT_EQ(*state, ThemeState{});

  write("theme.css", ":root { --a: 1px; }\xff");
  state = read_theme_state(root_, "theme.css");
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->present);
  EXPECT_EQ(state->bytes, ":root { --a: 1px; }\xff");

  // Empty and "." components after the first fall away.
  write("styles/theme.css", "x");
  state = read_theme_state(root_, "styles//./theme.css");
  ASSERT_TRUE(state.has_value()) << state.error().to_string();
  EXPECT_EQ(state->bytes, "x");

  // A missing folder on the way is a missing theme.
  state = read_theme_state(root_, "nowhere/theme.css");
  ASSERT_TRUE(state.has_value());
  EXPECT_FALSE(state->present);

  stdfs::create_directories(root_ / "outside");
  write("outside/theme.css", "secret");
  stdfs::create_symlink(root_ / "outside", root_ / "linked");
  stdfs::create_symlink(root_ / "outside" / "theme.css", root_ / "link.css");
  const struct {
    const char* theme;
    const char* error;
  } failures[] = {
      {"linked/theme.css", "theme path is a symlink: linked"},
      {"link.css", "theme path is a symlink: link.css"},
      {"", "invalid project-relative theme path: "},
      {"/etc/passwd", "invalid project-relative theme path: /etc/passwd"},
      {"../theme.css", "invalid project-relative theme path: ../theme.css"},
      {"styles/../theme.css", "invalid project-relative theme path: styles/../theme.css"},
      {"./theme.css", "invalid project-relative theme path: ./theme.css"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.theme);
    auto failed = read_theme_state(root_, c.theme);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().to_string(), c.error);
  }

  // A folder where the file should be cannot be read.
  state = read_theme_state(root_, "styles");
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().to_string(), fmt::format("project filesystem error at {}: Is a directory",
                                                   (root_ / "styles").string()));
  // A FIFO is refused at once rather than waited on.
  ASSERT_EQ(::mkfifo((root_ / "fifo.css").c_str(), 0600), 0);
  state = read_theme_state(root_, "fifo.css");
  ASSERT_FALSE(state.has_value());
  EXPECT_TRUE(std::holds_alternative<FilesystemError>(state.error().kind));
  // A file where a folder should be.
  state = read_theme_state(root_, "theme.css/inner.css");
  ASSERT_FALSE(state.has_value());
  EXPECT_TRUE(std::holds_alternative<FilesystemError>(state.error().kind));
}

}  // namespace
}  // namespace config
}  // namespace nolda::project
