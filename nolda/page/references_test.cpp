#include "nolda/page/references.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolda::page::references {
namespace {

TEST(ReferencesTest, RelativeUrls) {
  struct Case {
    std::string_view reference;
    bool relative;
  };
  const std::vector<Case> cases = {
      {"", false},
      {" \t\n", false},
      {"\u00a0\u3000", false},  // only Unicode white space
      {"/img/a.png", false},
      {"//cdn.example/a.png", false},
      {"#top", false},
      {"  #top", false},  // trimmed first
      {"https://example.com/a.png", false},
      {"HTTP://example.com", false},
      {"data:image/png;base64,AAAA", false},
      {"mailto:a@b.c", false},
      {"c:photo.png", false},  // a drive letter reads as a scheme
      {"a+b-c.d:rest", false},
      {"img/a.png", true},
      {"./a.png", true},
      {"../a.png", true},
      {"a/b:c", true},  // the first colon follows a slash
      {":x", true},     // a colon in the first position is no scheme
      {"?q=1", true},
      {"a_b:c", true},            // `_` is not a scheme character
      {"\u00e9t\u00e9:x", true},  // non-ASCII letters are not scheme characters
      {"a.png#frag", true},
      {" img/a.png ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reference));
    EXPECT_EQ(is_relative_url(c.reference), c.relative);
  }
}

TEST(ReferencesTest, RelativePath) {
  struct Case {
    std::string_view from;
    std::string_view to;
    std::string_view url;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"pages", "pages/blog", "../assets/a.png?v=2", "../../assets/a.png?v=2"},
      {"pages/blog", "pages", "img/x.png", "blog/img/x.png"},
      {"pages", "pages", "./a.png", "a.png"},
      {"pages", "pages", "img/", "img"},
      {"", "", "../x.png", std::nullopt},
      {"pages", "", "../../x.png", std::nullopt},
      {"pages", "", "../x.png", "x.png"},
      {"pages", "pages/sub", "img/a.png", "../img/a.png"},
      {"pages", "pages", "a/./b/../c.png", "a/c.png"},
      {"pages", "pages", "a/b.png", "a/b.png"},
      {"a", "a/b", "?q=1", "..?q=1"},
      {"", "", "?q", ".?q"},
      {"", "", "", "."},
      {"a", "a", ".", "."},
      // The suffix is never touched, even when it holds slashes or double dots.
      {"pages", "", "x.png?next=../../y#/a/../b", "pages/x.png?next=../../y#/a/../b"},
      {"pages", "", "x.png#../..", "pages/x.png#../.."},
      // Empty segments of folders and path are ignored.
      {"/pages//blog/", "pages", "img//a.png", "blog/img/a.png"},
      // Segments are compared byte for byte: no decoding, no case folding.
      {"Pages", "pages", "a.png", "../Pages/a.png"},
      {"pages", "", "%2e%2e/x.png", "pages/%2e%2e/x.png"},
      {"a/b/c", "a/x/y", "d.png", "../../b/c/d.png"},
      {"a/b", "c/d", "../../e.png", "../../e.png"},
      // A `..` that climbs above the root fails even when later segments would come back.
      {"a", "", "../../a/x.png", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to) + ": " + std::string(c.url));
    EXPECT_EQ(relative_path(c.from, c.to, c.url), c.expected);
  }
}

TEST(ReferencesTest, RelativePathRoundTrips) {
  // A reference moved to another folder and back names the same file.
  const std::vector<std::string_view> folders = {"", "a", "a/b", "c", "a/c/d"};
  const std::vector<std::string_view> urls = {"x.png", "../x.png?v=1", "d/e.png#f", "./y/../z.png"};
  for (std::string_view from : folders) {
    for (std::string_view to : folders) {
      for (std::string_view url : urls) {
        SCOPED_TRACE(std::string(from) + " -> " + std::string(to) + ": " + std::string(url));
        std::optional<std::string> there = relative_path(from, to, url);
        if (!there) {
          EXPECT_EQ(relative_path(from, "", url), std::nullopt);
          continue;
        }
        EXPECT_EQ(relative_path(to, "", *there), relative_path(from, "", url));
      }
    }
  }
}

TEST(ReferencesTest, SplitMultiUrl) {
  struct Case {
    std::string_view name;
    std::string_view value;
    std::vector<std::string_view> pieces;
  };
  const std::vector<Case> cases = {
      {"srcset", "a.png 1x, b.png 2x", {"a.png", "b.png"}},
      {"srcset", "a.png 1x, b.png 2x,", {"a.png", "b.png"}},
      {"srcset", " , ,a.png", {"a.png"}},
      {"srcset", "a.png", {"a.png"}},
      {"srcset", "", {}},
      {"imagesrcset", "x.jpg 100w,\n\ty.jpg\u00a0200w", {"x.jpg", "y.jpg"}},
      {"ping", " https://a.example/p  /q\tr ", {"https://a.example/p", "/q", "r"}},
      {"archive", "a.jar b.jar", {"a.jar", "b.jar"}},
      {"ping", "   ", {}},
      {"href", "  a b.png  ", {"a b.png"}},
      {"href", "", {""}},
      {"src", "\u2003x.png\u2003", {"x.png"}},
      // Names are compared byte for byte; the tree stores them in lower case.
      {"SRCSET", "a.png 1x, b.png 2x", {"a.png 1x, b.png 2x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + std::string(c.value));
    const std::vector<std::string_view> pieces = split_multi_url(c.name, c.value);
    EXPECT_EQ(pieces, c.pieces);
    // Every piece is a slice of the value, in order.
    const char* last = c.value.data();
    for (std::string_view piece : pieces) {
      EXPECT_GE(piece.data(), last);
      EXPECT_LE(piece.data() + piece.size(), c.value.data() + c.value.size());
      last = piece.data() + piece.size();
    }
  }
}

}  // namespace
}  // namespace nolda::page::references
