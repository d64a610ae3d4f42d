#include "nolda/page/frame_links.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace nolda::page::frame_links {

// Readable failures for token lists.
void PrintTo(const UrlToken& t, std::ostream* os) { *os << t.start << ":\"" << t.value << '"'; }

namespace {

namespace fs = std::filesystem;

TEST(FrameLinksTest, CssUrlTokens) {
  struct Case {
    std::string_view css;
    std::vector<UrlToken> tokens;
  };
  const std::vector<Case> cases = {
      {R"(.a { background: url( "x y.png" ); })", {{23, "x y.png"}}},
      {"url(a.png) URL(b.png)", {{4, "a.png"}}},
      {"url(a.png", {{4, "a.png"}}},
      {"url('a.png", {{5, "a.png"}}},
      {"url(  b.png  )", {{6, "b.png"}}},
      {"url()", {{4, ""}}},
      {"url(", {{4, ""}}},
      {R"(url('a)b.png') url("c'd.png"))", {{5, "a)b.png"}, {20, "c'd.png"}}},
      {"a: url(x.png), url(#grad)", {{7, "x.png"}, {19, "#grad"}}},
      {"url(\t'q.png'\n)", {{6, "q.png"}}},
      {"color: red", {}},
      {"", {}},
      // Searching continues from the end found, so a `url(` inside a quoted value is skipped.
      {R"css(url("url(z)") url(w))css", {{5, "url(z)"}, {18, "w"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.css));
    const std::vector<UrlToken> tokens = css_url_tokens(c.css);
    EXPECT_EQ(tokens, c.tokens);
    for (const UrlToken& t : tokens) {
      EXPECT_EQ(c.css.substr(t.start, t.value.size()), t.value);
    }
  }
}

TEST(FrameLinksTest, PercentDecode) {
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"a%20b.png", "a b.png"},
      {"%2e%2E/x", "../x"},
      {"%", "%"},
      {"%2", "%2"},
      {"%zz%41", "%zzA"},
      {"100%", "100%"},
      {"%C3%A9", "\xc3\xa9"},
      {"%00", std::string(1, '\0')},
      {"%%41", "%A"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(std::string(in));
    EXPECT_EQ(percent_decode(in), out);
  }
}

TEST(FrameLinksTest, SafeProjectPaths) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"images/a.png", true},
      {"a..b/c", true},
      {"./a", true},
      {"...", true},
      {"", false},
      {"/etc/passwd", false},
      {"..", false},
      {"../x", false},
      {"a/../b", false},
      {"a/..", false},
      {"a\\b", false},
      {"..\\x", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [path, safe] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(is_safe_project_path(path), safe);
  }
}

// An existence test over a fixed set of project files that records every path it is asked
// about, to show what reaches it.
struct Recorder {
  std::set<std::string, std::less<>> files;
  std::vector<std::string> asked;
  ExistsTest test() {
    return [this](std::string_view path) {
      asked.emplace_back(path);
      return files.contains(path);
    };
  }
};

TEST(FrameLinksTest, Resolves) {
  Recorder project{
      {"images/a b.png", "images/logo.png", "pages/img/x.png", "caf\xc3\xa9.png", "a%20b.png"}, {}};
  const ExistsTest exists = project.test();
  struct Case {
    std::string_view url;
    std::string_view folder;
    bool resolves;
  };
  const std::vector<Case> cases = {
      {"images/a%20b.png", "", true},
      {"../images/a%20b.png", "pages", true},
      {"../images/logo.png?v=2#top", "pages", true},
      {"img/x.png", "pages", true},
      {"img/x.png", "pages/home.frames", false},
      {"../img/x.png", "pages/home.frames", true},
      {"./images//logo.png", "", true},
      {"caf%C3%A9.png", "", true},
      {"a%20b.png", "", true},                    // found as written before any decoding
      {"caf%E9.png", "", false},                  // decodes to ill-formed UTF-8
      {"../../images/logo.png", "pages", false},  // climbs above the project root
      {"images/missing.png", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + ": " + std::string(c.url));
    EXPECT_EQ(resolves(c.url, c.folder, exists), c.resolves);
    EXPECT_EQ(resolves_test(std::string(c.url), exists)(c.folder), c.resolves);
  }
  EXPECT_FALSE(resolves("images/logo.png", "", ExistsTest{}));
}

TEST(FrameLinksTest, DecodedPathsAreCheckedBeforeTheTest) {
  // A test that knows no name written with percent signs but would say yes to any decoded
  // path: only the checks in front of it keep a hostile decoded path from resolving.
  std::vector<std::string> asked;
  const ExistsTest decoded_only = [&](std::string_view path) {
    asked.emplace_back(path);
    return path.find('%') == std::string_view::npos;
  };
  const std::vector<std::string_view> hostile = {
      "%2e%2e/%2e%2e/etc/passwd",
      "%2E%2E/secret",
      "a/%2e%2e/%2e%2e/x",
      "%2fetc/passwd",
      "%2F%2Fhost/share",
      "a%00.png",
      "..%5c..%5cwindows",
      "a%5cb",
      "x/..%2f..%2fy",
      "%2e%2e",
  };
  for (std::string_view url : hostile) {
    for (std::string_view folder : {"", "pages/home.frames"}) {
      SCOPED_TRACE(std::string(folder) + ": " + std::string(url));
      asked.clear();
      const bool found = resolves(url, folder, decoded_only);
      for (const std::string& path : asked) EXPECT_TRUE(is_safe_project_path(path)) << path;
      // From the project root every one of them climbs out or is absolute once decoded, so
      // only the raw form was looked up. (From a folder, a decoded `%2f` may still name a
      // path beneath the root, which is fine.)
      if (folder.empty()) {
        EXPECT_FALSE(found);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find('%'), std::string::npos);
      }
    }
  }
  asked.clear();
  EXPECT_FALSE(resolves("%2e%2e/%2e%2e/%2e%2e/x", "pages/home.frames", decoded_only));
  EXPECT_EQ(asked, std::vector<std::string>{"pages/home.frames/%2e%2e/%2e%2e/%2e%2e/x"});
  // A harmless decoded path does reach the test.
  asked.clear();
  EXPECT_TRUE(resolves("a%20b%2Fc.png", "pages", decoded_only));
  EXPECT_EQ(asked, (std::vector<std::string>{"pages/a%20b%2Fc.png", "pages/a b/c.png"}));
  // The raw form, percent signs and all, is a legitimate name to look up.
  Recorder literal{{"%2e%2e/x"}, {}};
  EXPECT_TRUE(resolves("%2e%2e/x", "", literal.test()));
}

// A temporary folder removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "nolda-frame-links-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(FrameLinksTest, ExistsBeneathDoesNotFollowLinks) {
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  const fs::path root = tmp.path() / "project";
  const fs::path outside = tmp.path() / "outside";
  write_file(root / "images" / "a b.png", "png");
  write_file(root / "pages" / "home.html", "<p>");
  write_file(outside / "secret.txt", "secret");
  fs::create_directories(root / "empty");
  std::error_code ec;
  fs::create_directory_symlink(outside, root / "linked", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_symlink(outside / "secret.txt", root / "secret.txt", ec);
  ASSERT_FALSE(ec) << ec.message();
  fs::create_symlink(root / "images" / "a b.png", root / "images" / "alias.png", ec);
  ASSERT_FALSE(ec) << ec.message();

  struct Case {
    std::string path;
    bool exists;
  };
  const std::vector<Case> cases = {
      {"images/a b.png", true},
      {"pages/home.html", true},
      {"./pages//home.html", true},
      {"images/missing.png", false},
      {"images", false},  // a folder is not a file
      {"empty", false},
      {"linked/secret.txt", false},  // through a linked folder
      {"secret.txt", false},         // a link to a file outside
      {"images/alias.png", false},   // a link, even to a file inside
      {"../outside/secret.txt", false},
      {"pages/../../outside/secret.txt", false},
      {"/etc/passwd", false},
      {"pages\\home.html", false},
      {std::string("pages/home.html\0x", 17), false},
      {"", false},
      {".", false},
      {"pages/home.html/x", false},
  };
  const ExistsTest test = existence_test(root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(exists_beneath(root, c.path), c.exists);
    EXPECT_EQ(test(c.path), c.exists);
  }
  EXPECT_FALSE(exists_beneath(tmp.path() / "no-such-root", "pages/home.html"));

  // The whole resolves test over the real folder.
  EXPECT_TRUE(resolves("../images/a%20b.png", "pages", test));
  EXPECT_FALSE(resolves("../linked/secret.txt", "pages", test));
  EXPECT_FALSE(resolves("%2e%2e/outside/secret.txt", "", test));
  EXPECT_FALSE(resolves("secret.txt", "", test));
}

}  // namespace
}  // namespace nolda::page::frame_links
