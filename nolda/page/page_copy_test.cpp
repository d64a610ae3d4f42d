#include "nolda/page/page_copy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nolda/page/node_id.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::page::page_copy {
namespace {

const std::vector<Rename> kNoRenames;

tree::page::Page read(std::string_view source) {
  auto outcome = tree::page::Page::parse(source);
  EXPECT_TRUE(outcome.value.has_value());
  return std::move(*outcome.value);
}

// The ids the page carries, in document order.
std::vector<std::string> ids_of(std::string_view source) {
  const tree::page::Page page = read(source);
  const auto found = page::node_id::identities(page);
  EXPECT_TRUE(found.has_value());
  std::vector<std::string> out;
  if (found)
    for (const page::node_id::Identity& identity : *found) out.push_back(identity.id);
  return out;
}

TEST(PageCopyTest, ErrorsDisplayAsTheirSentences) {
  struct Case {
    PageCopyError error;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{NotCleanlyParsed{}}, "the source Page is not cleanly parsed"},
      {{BaseHref{}}, "a Page with <base href> cannot be copied or moved"},
      {{Reference{"../x.png resolves outside the project root"}},
       "../x.png resolves outside the project root"},
      {{NoFreshId{}}, "could not mint a fresh node id"},
      {{Unwritable{"edits 1..4 and 2..3 overlap"}},
       "the prepared Page could not be written: edits 1..4 and 2..3 overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
}

TEST(PageCopyTest, FolderOfAPath) {
  EXPECT_EQ(folder_of("pages/home.html"), "pages");
  EXPECT_EQ(folder_of("pages/sub/a.html"), "pages/sub");
  EXPECT_EQ(folder_of("home.html"), "");
  EXPECT_EQ(folder_of(""), "");
}

TEST(PageCopyTest, RelocatedReference) {
  struct Case {
    const char* reference;
    const char* from;
    const char* to;
    std::vector<Rename> renames;
    const char* expected;  // or the failure message
    bool fails = false;
  };
  const std::vector<Case> cases = {
      {"img/a.png", "pages", "pages", {}, "img/a.png"},
      {"./img/a.png", "pages", "pages", {}, "img/a.png"},
      {"img/", "pages", "pages", {}, "img"},
      {"./", "pages", "pages", {}, "."},
      {"img/a.png", "pages", "pages/sub", {}, "../img/a.png"},
      {"img/a.png?v=2#x", "pages", "", {}, "pages/img/a.png?v=2#x"},
      {"../site.css", "pages/sub", "pages", {}, "site.css"},
      {"../../site.css", "pages/sub", "pages", {}, "../site.css"},
      {"https://example.com/a.png", "pages", "x/y", {}, "https://example.com/a.png"},
      {"mailto:a@example.com", "pages", "x/y", {}, "mailto:a@example.com"},
      {"data:image/png;base64,AAAA", "pages", "x/y", {}, "data:image/png;base64,AAAA"},
      {"/root.png", "pages", "x/y", {}, "/root.png"},
      {"#top", "pages", "x/y", {}, "#top"},
      {"", "pages", "x/y", {}, ""},
      {"   ", "pages", "x/y", {}, "   "},
      {"../../x.html",
       "pages",
       "pages",
       {},
       "../../x.html resolves outside the project root",
       true},
      // A folder rename keeps a sibling reference on a page that moves with the folder.
      {"b.html#top", "pages/old", "pages/new", {{"pages/old", "pages/new"}}, "b.html#top"},
      // The old path must be followed by a slash: pages/oldest is another folder.
      {"../oldest/c.html",
       "pages/old",
       "pages/new",
       {{"pages/old", "pages/new"}},
       "../oldest/c.html"},
      // The longest matching old path wins, whatever the order.
      {"a/b/c.png", "", "", {{"a", "x"}, {"a/b", "y"}}, "y/c.png"},
      {"a/b/c.png", "", "", {{"a/b", "y"}, {"a", "x"}}, "y/c.png"},
      {"a/d.png", "", "", {{"a/b", "y"}, {"a", "x"}}, "x/d.png"},
      // Of two equally long old paths the later one wins.
      {"a/c.png", "", "", {{"a", "x"}, {"a", "z"}}, "z/c.png"},
      // An exact file rename, written from the destination folder, suffix kept.
      {"../img/logo.png?v=1",
       "pages",
       "pages/deep",
       {{"img/logo.png", "brand/logo.png"}},
       "../../brand/logo.png?v=1"},
      {"../../x.png",
       "pages",
       "pages",
       {{"a", "b"}},
       "../../x.png resolves outside the project root",
       true},
      // A rename that leads above the root cannot be written either.
      {"a.png", "", "", {{"a.png", "../a.png"}}, "a.png resolves outside the project root", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} from '{}' to '{}'", c.reference, c.from, c.to));
    const auto result = relocated_reference(c.reference, c.from, c.to, c.renames);
    if (c.fails) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message, c.expected);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_EQ(*result, c.expected);
    }
  }
}

TEST(PageCopyTest, RewriteCss) {
  struct Case {
    const char* css;
    const char* expected;
    std::size_t changed;
  };
  // From pages/ to pages/sub/.
  const std::vector<Case> cases = {
      {"background: url('img/a.png')", "background: url('../img/a.png')", 1},
      {"background: url(\"img/a.png\") , url(b.png)",
       "background: url(\"../img/a.png\") , url(../b.png)", 2},
      {"@import 'base.css';\n@import url(x.css);", "@import '../base.css';\n@import url(../x.css);",
       2},
      {"@import base.css;", "@import ../base.css;", 1},
      {"@import  \"base.css\" screen;", "@import  \"../base.css\" screen;", 1},
      {"url( a.png )", "url( ../a.png )", 1},
      // No space after @import, and upper-case URL(, are not references here.
      {"@import'base.css'; a { background: URL(a.png) }",
       "@import'base.css'; a { background: URL(a.png) }", 0},
      // The scan knows nothing of comments.
      {"/* url(img/a.png) */", "/* url(../img/a.png) */", 1},
      {"a { background: url(data:image/png;base64,AAAA) }",
       "a { background: url(data:image/png;base64,AAAA) }", 0},
      {"a { background: url(https://x.test/a.png) url(#f) url(/r.png) url() }",
       "a { background: url(https://x.test/a.png) url(#f) url(/r.png) url() }", 0},
      {"url(a.png", "url(../a.png", 1},
      {"url('a.png", "url('../a.png", 1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const auto result = rewrite_css(c.css, "pages", "pages/sub", kNoRenames);
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->text, c.expected);
    EXPECT_EQ(result->changed, c.changed);
  }
  const auto outside =
      rewrite_css("a{} b { background: url(../../x.png) }", "pages", "pages", kNoRenames);
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error().message, "../../x.png resolves outside the project root");
}

TEST(PageCopyTest, SameFolderCopyWithoutIdsReturnsTheSourceUnchanged) {
  const std::string_view src = R"html(<!doctype html>
<html><head><link rel="stylesheet" href="site.css"></head>
<body><img src="img/a.png" srcset="img/a.png 1x, img/b.png 2x"><a href="other.html#x">o</a>
<div data-node-id="aaaaaaaaaa" style="background: url(img/bg.png)"></div></body></html>
)html";
  const auto result = prepare(src, "pages/home.html", "pages/copy.html", nullptr, kNoRenames);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(*result, src);
}

TEST(PageCopyTest, CopyOneFolderDeeperRelocatesEveryReference) {
  const std::string_view src = R"html(<!doctype html>
<html><head>
<link rel="stylesheet" href="site.css">
<style>@import 'base.css'; body { background: url(img/bg.png) }</style>
</head>
<body>
<img src='img/a.png' srcset="a.png 1x, b.png 2x">
<a href="https://example.com/">x</a><a href="/root.html">r</a><a href="#top">t</a>
<a href="">e</a><a href="  ">w</a><a href="mailto:a@example.com">m</a>
<a href="other.html" ping="p1 p2">o</a>
<video poster=img/p.jpg><source src="v.mp4"></video>
<form action="./send"><button formaction="../up/send">s</button></form>
<div style="background: url('img/a.png')" data-composition-src="animations/intro.html"></div>
<img src="data:image/png;base64,AAAA">
</body></html>
)html";
  const std::string_view expected = R"html(<!doctype html>
<html><head>
<link rel="stylesheet" href="../site.css">
<style>@import '../base.css'; body { background: url(../img/bg.png) }</style>
</head>
<body>
<img src='../img/a.png' srcset="../a.png 1x, ../b.png 2x">
<a href="https://example.com/">x</a><a href="/root.html">r</a><a href="#top">t</a>
<a href="">e</a><a href="  ">w</a><a href="mailto:a@example.com">m</a>
<a href="../other.html" ping="../p1 ../p2">o</a>
<video poster=../img/p.jpg><source src="../v.mp4"></video>
<form action="../send"><button formaction="../../up/send">s</button></form>
<div style="background: url('../img/a.png')" data-composition-src="../animations/intro.html"></div>
<img src="data:image/png;base64,AAAA">
</body></html>
)html";
  const auto result = prepare(src, "pages/home.html", "pages/sub/copy.html", nullptr, kNoRenames);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(*result, expected);
}

TEST(PageCopyTest, PreparationFailures) {
  struct Case {
    const char* source;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"<div><p>never closed", "the source Page is not cleanly parsed"},
      {R"(<p data-node-id="aaaaaaaaaa">a</p><p data-node-id="aaaaaaaaaa">b</p>)",
       "the source Page is not cleanly parsed"},
      {R"(<head><base href="https://example.com/"></head><p>x</p>)",
       "a Page with <base href> cannot be copied or moved"},
      {R"(<head><base href></head><p>x</p>)", "a Page with <base href> cannot be copied or moved"},
      {R"(<a href="../../x.html">x</a>)", "../../x.html resolves outside the project root"},
      {R"html(<p style="background: url(../../x.png)">x</p>)html",
       "../../x.png resolves outside the project root"},
      {R"(<style>a { background: url(../../../y.png) }</style>)",
       "../../../y.png resolves outside the project root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const page::node_id::IdSet taken;
    const auto result = prepare(c.source, "pages/a.html", "pages/b.html", &taken, kNoRenames);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(), c.message);
  }
  // A base without href is no obstacle.
  EXPECT_TRUE(
      prepare("<head><base target=_blank></head><p>x</p>", "a.html", "b.html", nullptr, kNoRenames)
          .has_value());
}

TEST(PageCopyTest, CopyRemintsEveryIdAndAvoidsTheTakenOnes) {
  const std::string_view src =
      R"(<div data-node-id="aaaaaaaaaa"><p data-node-id='bbbbbbbbbb'>x</p>)"
      R"(<p data-node-id=NotAnIdAtAll>y</p><span data-node-id>z</span><b data-node-id="">w</b>)"
      R"(</div>)";
  const page::node_id::IdSet taken = {"cccccccccc", "dddddddddd"};
  const page::node_id::IdSet taken_before = taken;
  const auto result = prepare_with_ids(src, "a.html", "b.html", &taken, kNoRenames);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(taken, taken_before);

  const std::vector<std::string> ids = ids_of(result->source);
  ASSERT_EQ(ids.size(), 3u);
  page::node_id::IdSet seen;
  for (const std::string& id : ids) {
    EXPECT_TRUE(page::node_id::validate(id).has_value()) << id;
    EXPECT_FALSE(taken.contains(id)) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
    for (const char* old : {"aaaaaaaaaa", "bbbbbbbbbb", "NotAnIdAtAll"}) EXPECT_NE(id, old);
  }
  ASSERT_EQ(result->renamed_ids.size(), 3u);
  EXPECT_EQ(result->renamed_ids[0], (std::pair<std::string, std::string>{"aaaaaaaaaa", ids[0]}));
  EXPECT_EQ(result->renamed_ids[1], (std::pair<std::string, std::string>{"bbbbbbbbbb", ids[1]}));
  EXPECT_EQ(result->renamed_ids[2], (std::pair<std::string, std::string>{"NotAnIdAtAll", ids[2]}));

  // Only the id values changed: the quoting and the valueless attributes stay as written.
  const std::string expected =
      fmt::format(R"(<div data-node-id="{}"><p data-node-id='{}'>x</p>)"
                  R"(<p data-node-id={}>y</p><span data-node-id>z</span><b data-node-id="">w</b>)"
                  R"(</div>)",
                  ids[0], ids[1], ids[2]);
  EXPECT_EQ(result->source, expected);

  // Without a taken set the ids are kept.
  const auto kept = prepare_with_ids(src, "a.html", "b.html", nullptr, kNoRenames);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->source, src);
  EXPECT_TRUE(kept->renamed_ids.empty());
}

TEST(PageCopyTest, CopiedStyleRulesFollowTheNewIds) {
  // The motion block comes before the elements it names; its state rules and a rule for a
  // node inside a hovered one must reach the copy's elements, not the original's.
  const std::string_view src = R"(<html><head>
<style data-nolda-motion>
[data-node-id="btn0000001"]:hover { transform: translateY(-2px) !important; }
[data-node-id='btn0000001']:active { opacity: 0.8 !important; }
[data-node-id=btn0000001]:hover [data-node-id="icon000001"] { opacity: 0.6 !important; }
[data-node-id="zzzzzzzzzz"]:hover { color: red; }
[data-node-id^="btn0000001"] { color: blue; }
/* [data-node-id="btn0000001"] */
.x::after { content: '[data-node-id="btn0000001"]'; }
</style>
<style>section { background: url(img/s.png) }</style>
</head><body>
<button data-node-id="btn0000001"><i data-node-id="icon000001"></i></button>
</body></html>
)";
  const page::node_id::IdSet taken;
  const auto result = prepare_with_ids(src, "pages/a.html", "pages/b.html", &taken, kNoRenames);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  const std::vector<std::string> ids = ids_of(result->source);
  ASSERT_EQ(ids.size(), 2u);
  const std::string& button = ids[0];
  const std::string& icon = ids[1];
  // A bare value stays bare unless the new id starts with a digit.
  const std::string bare_button =
      (button[0] >= 'a' && button[0] <= 'z') ? button : fmt::format("\"{}\"", button);
  const std::string expected = fmt::format(R"(<html><head>
<style data-nolda-motion>
[data-node-id="{0}"]:hover {{ transform: translateY(-2px) !important; }}
[data-node-id='{0}']:active {{ opacity: 0.8 !important; }}
[data-node-id={2}]:hover [data-node-id="{1}"] {{ opacity: 0.6 !important; }}
[data-node-id="zzzzzzzzzz"]:hover {{ color: red; }}
[data-node-id^="btn0000001"] {{ color: blue; }}
/* [data-node-id="btn0000001"] */
.x::after {{ content: '[data-node-id="btn0000001"]'; }}
</style>
<style>section {{ background: url(img/s.png) }}</style>
</head><body>
<button data-node-id="{0}"><i data-node-id="{1}"></i></button>
</body></html>
)",
                                           button, icon, bare_button);
  EXPECT_EQ(result->source, expected);
}

TEST(PageCopyTest, StyleSheetGetsBothRelocatedReferencesAndNewIds) {
  const std::string_view src =
      R"(<style>[data-node-id="aaaaaaaaaa"] { background: url(img/a.png) }</style>)"
      R"(<div data-node-id="aaaaaaaaaa">x</div>)";
  const page::node_id::IdSet taken;
  const auto result = prepare_with_ids(src, "pages/a.html", "b.html", &taken, kNoRenames);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_EQ(result->renamed_ids.size(), 1u);
  const std::string& id = result->renamed_ids[0].second;
  EXPECT_EQ(
      result->source,
      fmt::format(R"(<style>[data-node-id="{0}"] {{ background: url(pages/img/a.png) }}</style>)"
                  R"(<div data-node-id="{0}">x</div>)",
                  id));
}

TEST(PageCopyTest, RenameIdSelectors) {
  const std::vector<std::pair<std::string, std::string>> renamed = {
      {"old0000001", "new0000001"}, {"old0000002", "2ew0000002"}, {" spaced ", "new0000003"}};
  struct Case {
    const char* css;
    const char* expected;
    std::size_t changed;
  };
  const std::vector<Case> cases = {
      {R"([data-node-id="old0000001"]:hover{})", R"([data-node-id="new0000001"]:hover{})", 1},
      {R"([data-node-id='old0000001']{})", R"([data-node-id='new0000001']{})", 1},
      {R"([data-node-id=old0000001]{})", R"([data-node-id=new0000001]{})", 1},
      // A bare value whose new id starts with a digit would not be an identifier.
      {R"([data-node-id=old0000002]{})", R"([data-node-id="2ew0000002"]{})", 1},
      {R"([data-node-id="old0000002"]{})", R"([data-node-id="2ew0000002"]{})", 1},
      {R"([ DATA-Node-Id = "old0000001" i ] > p{})", R"([ DATA-Node-Id = "new0000001" i ] > p{})",
       1},
      {R"([data-node-id=" spaced "]{})", R"([data-node-id="new0000003"]{})", 1},
      {R"([data-node-id="old0000001"] [data-node-id="old0000002"]{})",
       R"([data-node-id="new0000001"] [data-node-id="2ew0000002"]{})", 2},
      // Only the exact-match selector names the element.
      {R"([data-node-id^="old0000001"]{} [data-node-id*=old0000001]{})",
       R"([data-node-id^="old0000001"]{} [data-node-id*=old0000001]{})", 0},
      {R"([data-node-id="old000000"]{} [data-node-idx="old0000001"]{})",
       R"([data-node-id="old000000"]{} [data-node-idx="old0000001"]{})", 0},
      {R"([data-node-id="old0000001" x]{})", R"([data-node-id="old0000001" x]{})", 0},
      {R"(/* [data-node-id="old0000001"] */ a::after{content:"[data-node-id=old0000001]"})",
       R"(/* [data-node-id="old0000001"] */ a::after{content:"[data-node-id=old0000001]"})", 0},
      {R"([data-node-id="old0000001)", R"([data-node-id="old0000001)", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const RewrittenCss result = rename_id_selectors(c.css, renamed);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.changed, c.changed);
  }
}

TEST(PageCopyTest, MovesRedirectThroughRenames) {
  const std::string_view src =
      R"(<a href="b.html#top">b</a><a href="../oldest/c.html">c</a><img src="../../img/a.png">)";
  const auto moved = prepare_page_move(src, "pages/old/a.html", "pages/new/a.html",
                                       Rename{"pages/old", "pages/new"});
  ASSERT_TRUE(moved.has_value()) << moved.error().to_string();
  EXPECT_EQ(
      *moved,
      R"(<a href="b.html#top">b</a><a href="../oldest/c.html">c</a><img src="../../img/a.png">)");

  // Moving the one page alone: its sibling stays behind.
  const auto alone = prepare_page_move(src, "pages/old/a.html", "pages/new/a.html", std::nullopt);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(
      *alone,
      R"(<a href="../old/b.html#top">b</a><a href="../oldest/c.html">c</a><img src="../../img/a.png">)");

  // Several entries at once: the page and the picture folder both move.
  const auto both = prepare(src, "pages/old/a.html", "top.html", nullptr,
                            {{"pages/old/a.html", "top.html"}, {"img", "media/img"}});
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(
      *both,
      R"(<a href="pages/old/b.html#top">b</a><a href="pages/oldest/c.html">c</a><img src="media/img/a.png">)");
}

TEST(PageCopyTest, DesignSystemCopyToTheSamePathNormalisesAndRemints) {
  const std::string_view src = R"(<div data-node-id="aaaaaaaaaa"><img src="./img/a.png"></div>)";
  const page::node_id::IdSet taken = {"aaaaaaaaaa"};
  const auto result = prepare(src, "ds/button.html", "ds/button.html", &taken, kNoRenames);
  ASSERT_TRUE(result.has_value());
  const std::vector<std::string> ids = ids_of(*result);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_NE(ids[0], "aaaaaaaaaa");
  EXPECT_EQ(*result, fmt::format(R"(<div data-node-id="{}"><img src="img/a.png"></div>)", ids[0]));
}

}  // namespace
}  // namespace nolda::page::page_copy
