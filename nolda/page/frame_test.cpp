#include "nolda/page/frame.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nolda::page::frame {
namespace {

tree::page::Page read(std::string_view source) {
  ParseOutcome<tree::page::Page> out = tree::page::Page::parse(source);
  EXPECT_TRUE(out.value.has_value());
  return std::move(*out.value);
}

// The indices of the nodes for which `test` holds, as source texts.
template <class Test>
std::vector<std::string> texts_where(const tree::page::Page& page, Test test) {
  std::vector<std::string> out;
  for (tree::NodeIndex i = 0; i < page.document.size(); ++i) {
    if (test(page.document, i)) out.emplace_back(page.text(page.document.nodes[i].start_tag));
  }
  return out;
}

TEST(FrameTest, FrameFileWithHead) {
  const tree::page::Page page = read(
      R"(<!-- Nolda frame: a fragment of the page named on its root; see AGENTS.md -->
<link rel="stylesheet" href="../style.css">
<link rel="icon" href="../icon.png">
<section data-nolda-frame=" pages/a.html "><link rel="x"><p>Hi</p></section>
<link rel="after">
<div data-nolda-frame="other.html"></div>
)");
  EXPECT_EQ(frame_of(page), "pages/a.html");
  std::optional<tree::NodeRef> root = frame_root(page);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->name(), "section");
  EXPECT_EQ(texts_where(page, is_frame_root),
            std::vector<std::string>{R"(<section data-nolda-frame=" pages/a.html ">)"});
  // Only the links before the root, directly under the content root, are the head.
  EXPECT_EQ(texts_where(page, is_frame_head),
            (std::vector<std::string>{R"(<link rel="stylesheet" href="../style.css">)",
                                      R"(<link rel="icon" href="../icon.png">)"}));
}

TEST(FrameTest, NotFrames) {
  struct Case {
    std::string_view source;
    bool has_root;  // the first non-link element carries the attribute
  };
  const std::vector<Case> cases = {
      // The first non-link element has no frame attribute: a later one does not count.
      {R"(<link href="a.css"><div></div><section data-nolda-frame="p.html"></section>)", false},
      // Only links: no frame root, and the links are no head.
      {R"(<link href="a.css"><link href="b.css">)", false},
      {"", false},
      {"just text", false},
      {"<!-- only a comment -->", false},
      // Nested under another element is not directly under the content root.
      {R"(<div><section data-nolda-frame="p.html"></section></div>)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const tree::page::Page page = read(c.source);
    EXPECT_EQ(frame_root(page).has_value(), c.has_root);
    EXPECT_EQ(frame_of(page), std::nullopt);
    EXPECT_TRUE(texts_where(page, is_frame_head).empty());
    EXPECT_TRUE(texts_where(page, is_frame_root).empty());
  }
}

TEST(FrameTest, FrameOfValue) {
  struct Case {
    std::string_view source;
    std::optional<std::string> owner;
    bool is_frame;  // frame_root finds a root
  };
  const std::vector<Case> cases = {
      {R"(<div data-nolda-frame="pages/a.html"></div>)", "pages/a.html", true},
      {R"(<div data-nolda-frame='  x.html'></div>)", "x.html", true},
      {R"(<div data-nolda-frame=x.html></div>)", "x.html", true},
      // The raw value: character references are not decoded.
      {R"(<div data-nolda-frame="a&amp;b.html"></div>)", "a&amp;b.html", true},
      // Blank or missing values name no page, but the element is still the frame root.
      {R"(<div data-nolda-frame="   "></div>)", std::nullopt, true},
      {R"(<div data-nolda-frame=""></div>)", std::nullopt, true},
      {R"(<div data-nolda-frame></div>)", std::nullopt, true},
      // Only the first attribute of the name counts.
      {R"(<div data-nolda-frame="" data-nolda-frame="b.html"></div>)", std::nullopt, true},
      {R"(<div DATA-NOLDA-FRAME="c.html"></div>)", "c.html", true},
      // Text and comments before the root are skipped.
      {"\n  text <!-- c --><main data-nolda-frame=\"m.html\"></main>", "m.html", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const tree::page::Page page = read(c.source);
    EXPECT_EQ(frame_of(page), c.owner);
    EXPECT_EQ(frame_root(page).has_value(), c.is_frame);
  }
}

TEST(FrameTest, FullDocumentLooksUnderBody) {
  const tree::page::Page page = read(R"(<!doctype html>
<html><head><link rel="stylesheet" href="s.css"></head>
<body>
<link rel="stylesheet" href="b.css">
<article data-nolda-frame="home.html"></article>
</body></html>)");
  EXPECT_EQ(frame_of(page), "home.html");
  // The head's link is not under the content root (the body).
  EXPECT_EQ(texts_where(page, is_frame_head),
            std::vector<std::string>{R"(<link rel="stylesheet" href="b.css">)"});
}

TEST(FrameTest, IndicesOutOfRange) {
  const tree::page::Page page = read(R"(<link href="a"><div data-nolda-frame="p.html"></div>)");
  const auto n = static_cast<tree::NodeIndex>(page.document.size());
  EXPECT_FALSE(is_frame_head(page.document, n));
  EXPECT_FALSE(is_frame_root(page.document, n));
  EXPECT_FALSE(is_frame_head(page.document, 4294967295u));
  EXPECT_FALSE(is_frame_root(page.document, 0));
  const tree::Document empty;
  EXPECT_FALSE(frame_root(empty).has_value());
  EXPECT_FALSE(is_frame_head(empty, 0));
}

TEST(FrameTest, FramesDir) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"pages/home.html", "pages/home.frames"},
      {"pages/home.htm", "pages/home.frames"},
      {"pages/home", "pages/home.frames"},
      {"Home.HTML", "Home.HTML.frames"},
      {"home.Html", "home.Html.frames"},
      {"index.html", "index.frames"},
      {".html", ".frames"},
      {".htm", ".frames"},
      {"", ".frames"},
      {"a.html.html", "a.html.frames"},
  };
  for (const auto& [path, dir] : cases) {
    SCOPED_TRACE(std::string(path));
    EXPECT_EQ(frames_dir(path), dir);
  }
}

TEST(FrameTest, PageOfPath) {
  const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases = {
      {"pages/home.frames/hero.html", "pages/home.html"},
      {"home.frames/x/y.css", "home.html"},
      {"a.frames/b.frames/c.html", "a.html"},  // the first `.frames/` wins
      {".frames/x.html", ".html"},
      {"pages/home.frames", std::nullopt},
      {"pages/home.html", std::nullopt},
      {"pages/home.FRAMES/x.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, page] : cases) {
    SCOPED_TRACE(std::string(path));
    EXPECT_EQ(page_of_path(path), page);
  }
  // A page's frames folder maps back to the page (for `.html` pages).
  for (std::string_view p : {"pages/home.html", "index.html", "a/b/c.html"}) {
    SCOPED_TRACE(std::string(p));
    EXPECT_EQ(page_of_path(frames_dir(p) + "/f.html"), std::string(p));
  }
}

TEST(FrameTest, FileNames) {
  const auto none = [](std::string_view) { return false; };
  struct Case {
    std::string_view display;
    std::string_view file;
  };
  const std::vector<Case> cases = {
      {"  Hero Section ", "hero-section.html"},
      {"A  --  B", "a-b.html"},
      {"\u00dcn\u00efcode", "ncode.html"},
      {"***", "frame.html"},
      {"", "frame.html"},
      {"   ", "frame.html"},
      {"---", "frame.html"},
      {"v1.2_final", "v12final.html"},
      {"-Lead-", "lead.html"},
      {"a.-.b", "a-b.html"},
      {"Tab\tand\nline", "tab-and-line.html"},
      {"wide\u3000space", "wide-space.html"},
      // Full lower-casing: the Kelvin sign becomes an ASCII k, dotted capital I becomes i
      // and a combining dot that is dropped.
      {"\u212aelvin", "kelvin.html"},
      {"\u0130stanbul", "istanbul.html"},
      {"\xff\xfe bad", "bad.html"},  // ill-formed bytes are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display));
    EXPECT_EQ(file_name(c.display, none), c.file);
  }
}

TEST(FrameTest, FileNameSkipsTakenNames) {
  std::set<std::string, std::less<>> taken = {"hero.html", "hero-2.html"};
  std::vector<std::string> asked;
  const TakenTest test = [&](std::string_view name) {
    asked.emplace_back(name);
    return taken.contains(name);
  };
  EXPECT_EQ(file_name("Hero", test), "hero-3.html");
  EXPECT_EQ(asked, (std::vector<std::string>{"hero.html", "hero-2.html", "hero-3.html"}));
  EXPECT_EQ(file_name("***", [](std::string_view n) { return n == "frame.html"; }), "frame-2.html");
  // No test at all means nothing is taken.
  EXPECT_EQ(file_name("Hero", TakenTest{}), "hero.html");
}

}  // namespace
}  // namespace nolda::page::frame
