#include "nolda/page/html_safety.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::page::html_safety {
namespace {

using namespace std::string_view_literals;

// "Kind@line" or "Kind@line: text", or "static".
std::string render(const std::optional<Dynamic>& d) {
  if (!d) return "static";
  if (d->text.empty()) return fmt::format("{}@{}", to_wire(d->kind), d->line);
  return fmt::format("{}@{}: {}", to_wire(d->kind), d->line, d->text);
}

std::string check(std::string_view source) {
  ParseOutcome<tree::page::Page> out = tree::page::Page::parse(source);
  return render(first_dynamic(*out.value));
}

bool reads_cleanly(std::string_view source) { return tree::page::Page::parse(source).value->clean; }

struct Case {
  std::string_view source;
  std::string_view expected;
};

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    EXPECT_EQ(check(c.source), c.expected);
  }
}

TEST(HtmlSafetyTest, StaticPages) {
  run({
      {"", "static"},
      {" \n\t", "static"},
      {"\xEF\xBB\xBF\n", "static"},
      {R"h(<!doctype html>
<html><head><title>Kit</title><link rel="stylesheet" href="theme.css">
<meta charset="utf-8"><style>.a { background: url(img/a.png); }</style></head>
<body><p class="a">Hello <a href="page.html#top">top</a></p>
<img src="https://example.com/a.png" alt="">
<a href="mailto:a@example.com">mail</a> <a href="tel:+100">call</a>
<svg viewBox="0 0 10 10"><title>Icon</title><metadata>m</metadata><path d="M0 0"/></svg>
<!-- a note -->
</body></html>
)h",
       "static"},
      {R"h(<img src="data:image/png;base64,AAAA">)h", "static"},
      {R"h(<a href="java\script:x">x</a>)h", "static"},
      {R"h(<a href>empty</a><a href="">empty</a>)h", "static"},
      {R"h(<style>.b { color: red }</style>)h", "static"},
      {R"h(<svg><style>.a { fill: red }</style></svg>)h", "static"},
      {R"h(<meta charset=" UTF-8 ">)h", "static"},
  });
}

TEST(HtmlSafetyTest, RunningUrls) {
  run({
      {R"h(<a href="javascript:alert(1)">x</a>)h", "RunningUrl@1: href"},
      {R"h(<a href=" JaVa&#x0A;script:x">x</a>)h", "RunningUrl@1: href"},
      {R"h(<a href="vbscript:x">x</a>)h", "RunningUrl@1: href"},
      {R"h(<img src="data:text/html,x">)h", "RunningUrl@1: src"},
      {R"h(<form action="javascript&colon;x"></form>)h", "RunningUrl@1: action"},
      {R"h(<a href=":x">x</a>)h", "RunningUrl@1: href"},
      // The whole srcset is one URL to the test: white space goes, so a later candidate's
      // scheme lands in the head.
      {R"h(<img srcset="a.png 1x, javascript:x 2x">)h", "RunningUrl@1: srcset"},
      {R"h(<img srcset="a.png 1x, b.png 2x">)h", "static"},
      {R"h(<img srcset="javascript:x 1x">)h", "RunningUrl@1: srcset"},
      {R"h(<svg><a xlink:href="javascript:x"><text>t</text></a></svg>)h",
       "RunningUrl@1: xlink:href"},
      {R"h(<video poster="JAVASCRIPT:x"></video>)h", "RunningUrl@1: poster"},
  });
}

TEST(HtmlSafetyTest, ElementsThatRunOrLoad) {
  run({
      {R"h(<link rel="stylesheet" href="https://cdn.example.com/a.css">)h",
       "RunningElement@1: link"},
      {R"h(<link rel="stylesheet" href="//cdn.example.com/a.css">)h", "RunningElement@1: link"},
      {R"h(<link rel="stylesheet" href="theme.css">)h", "static"},
      {R"h(<style>@import url("https://example.com/a.css");</style>)h", "RunningElement@1: style"},
      {R"h(<style>.a { background: url(https://example.com/a.png) }</style>)h",
       "RunningElement@1: style"},
      {R"h(<iframe src="a.html"></iframe>)h", "RunningElement@1: iframe"},
      {R"h(<base href="/">)h", "RunningElement@1: base"},
      {R"h(<object data="a.svg"></object>)h", "RunningElement@1: object"},
      {R"h(<svg><set attributeName="href" to="x"/></svg>)h", "RunningElement@1: set"},
      {R"h(<svg><animateTransform attributeName="x"/></svg>)h",
       "RunningElement@1: animatetransform"},
      {R"h(<meta http-equiv="refresh" content="0;url=x">)h", "RunningElement@1: meta"},
      {R"h(<div srcdoc="">x</div>)h", "RunningElement@1: srcdoc"},
      {"<p>a</p>\n<script>x()</script>", "Script@2"},
  });
}

TEST(HtmlSafetyTest, EventHandlers) {
  run({
      {R"h(<div onclick="x()">a</div>)h", "EventHandler@1: onclick"},
      {R"h(<div ONCLICK="x()">a</div>)h", "EventHandler@1: onclick"},
      {R"h(<div on="x">a</div>)h", "EventHandler@1: on"},
      {R"h(<div o="x">a</div>)h", "static"},
      // The first attribute in order wins.
      {R"h(<a href="javascript:x" onclick="y">a</a>)h", "RunningUrl@1: href"},
  });
}

TEST(HtmlSafetyTest, MarkupABrowserReadsDifferently) {
  run({
      {"<svg><style>a<b</style></svg>", "Misread@1: markup in an SVG or MathML <style>"},
      {"<math><title>a<b</title></math>", "Misread@1: markup in an SVG or MathML <title>"},
      {"<svg><g><style>a --> b</style></g></svg>", "Misread@1: markup in an SVG or MathML <style>"},
      {"<style>a<b</style>", "static"},
      {"<!-- note --!> -->", "Misread@1: a comment a browser ends early"},
      {"<noscript><p>x</p></noscript>", "Misread@1: <noscript>, which a browser reads as text"},
      {"<xmp>x</xmp>", "Misread@1: <xmp>, which a browser reads as text"},
      {"<plaintext>x", "Misread@1: <plaintext>, which a browser reads as text"},
  });
}

TEST(HtmlSafetyTest, LinesAndOrder) {
  run({
      {"<p>a</p>\n<p>b</p>\n<p onclick=x>c</p>", "EventHandler@3: onclick"},
      {"<p>a</p><p onclick=x>c</p>", "EventHandler@1: onclick"},
      // An iframe on line 2 comes before a script on line 9.
      {"<div>\n<iframe src=a.html></iframe>\n\n\n\n\n\n\n<script>x</script>\n</div>",
       "RunningElement@2: iframe"},
      // A nested element comes before its parent's later sibling.
      {"<div><span><a href=\"javascript:x\">a</a></span></div>\n<p onclick=y>b</p>",
       "RunningUrl@1: href"},
  });
}

// A page the reader could not read cleanly may hide from the tree what a browser runs:
// here "/" makes the reader give up on the tag, so the tree shows no onclick.
TEST(HtmlSafetyTest, AnUncleanPageIsNeverStatic) {
  const std::string_view source = "<p>hi</p>\n<a/onclick=\"x()\">go</a>\n";
  ASSERT_FALSE(reads_cleanly(source));
  EXPECT_EQ(check(source), "Misread@2: a page that could not be read cleanly");

  // A finding of the tree before the broken place is reported first.
  EXPECT_EQ(check("<p onclick=x>a</p>\n<a/onclick=\"x()\">go</a>"), "EventHandler@1: onclick");
  // An unterminated attribute value swallows the rest of the source.
  EXPECT_EQ(check("<p>a</p>\n\n<img alt=\"x><img src=javascript:x>"),
            "Misread@3: a page that could not be read cleanly");
  // A page value that claims to be unclean is not trusted either.
  tree::page::Page page = *tree::page::Page::parse("<p>a</p>").value;
  page.clean = false;
  EXPECT_EQ(render(first_dynamic(page)), "Misread@1: a page that could not be read cleanly");
  // Nor a page whose tree is missing: the source is still scanned.
  const tree::page::Page bare{"<p>a</p>\n<script>x</script>", {}, true};
  EXPECT_EQ(render(first_dynamic(bare)), "Misread@2: a <script> tag that this reader does not see");
}

// Inside SVG a CDATA section runs to "]]>", while this reader ends it at the first ">": what
// it then takes for a comment or an attribute value is markup to a browser.
TEST(HtmlSafetyTest, CdataSectionsInForeignContent) {
  const std::vector<Case> cases = {
      {"<svg>\n<![CDATA[ > <!-- ]]> <image href=x onerror=alert(1)> -->\n</svg>",
       "Misread@2: a CDATA section, which a browser may read differently"},
      {"<p>a</p>\n<svg><![CDATA[ > <!-- ]]> <script>alert(1)</script> --> ]]></svg>",
       "Misread@2: a CDATA section, which a browser may read differently"},
      {"<svg><![cdata[ > <a title=\" ]]> <image onerror=x> \">t</a></svg>",
       "Misread@1: a CDATA section, which a browser may read differently"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    EXPECT_TRUE(reads_cleanly(c.source));
    EXPECT_EQ(check(c.source), c.expected);
  }
}

// A "<script" anywhere the tree shows no script element: in a comment, an attribute value,
// the raw text of another element.
TEST(HtmlSafetyTest, ScriptTagsTheTreeDoesNotShow) {
  const std::vector<Case> cases = {
      {"<p>a</p>\n<!-- <script>alert(1)</script> -->",
       "Misread@2: a <script> tag that this reader does not see"},
      {"<p title=\"<SCRIPT>x</SCRIPT>\">a</p>",
       "Misread@1: a <script> tag that this reader does not see"},
      {"<title>\n<script>x</script></title>",
       "Misread@2: a <script> tag that this reader does not see"},
      {"<textarea><scriptx></textarea>", "Misread@1: a <script> tag that this reader does not see"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    EXPECT_TRUE(reads_cleanly(c.source));
    EXPECT_EQ(check(c.source), c.expected);
  }
}

// In a browser "<!--<script>" inside a script switches to the escaped states, so the first
// "</script>" does not end it; this reader ends it there. The page runs code either way.
TEST(HtmlSafetyTest, ScriptEscapeStates) {
  run({
      {"<p>a</p>\n<script><!--<script>x</script><p>y</p>--></script>", "Script@2"},
      {"<p>a</p>\n<script><!--<script>x</script><img src=a.png onerror=y>--></script>", "Script@2"},
      {"<style><!--</style><p>a</p>", "static"},
  });
}

TEST(HtmlSafetyTest, Encodings) {
  run({
      {"\xFF\xFE<\0p\0>\0"sv,
       "Misread@1: a character encoding that a browser may read differently"},
      {"<p>a</p>\n<meta charset=\"iso-2022-jp\">",
       "Misread@2: a character encoding that a browser may read differently"},
      {"<title><meta charset=iso-2022-jp></title>",
       "Misread@1: a character encoding that a browser may read differently"},
      {"<meta charset=\"utf8\"><svg><metadata>x</metadata></svg>", "static"},
  });
}

TEST(HtmlSafetyTest, Urls) {
  struct UrlCase {
    std::string_view url;
    bool runs;
    bool from_elsewhere;
  };
  const std::vector<UrlCase> cases = {
      {"javascript:alert(1)", true, true},
      {" JaVa\nscript:x", true, true},
      {"java\\script:x", false, false},
      {"vbscript:x", true, true},
      {"https://example.com/a.png", false, true},
      {"HTTP://example.com", false, true},
      {"//example.com/a.css", false, true},
      {"\\\\example.com/a.css", false, true},
      {"mailto:a@example.com", false, true},
      {"tel:+100", false, true},
      {"page.html#top", false, false},
      {"?q=javascript:x", false, false},
      {"#a:b", false, false},
      {"a/b:c", false, false},
      {"data:image/png;base64,AAAA", false, true},
      {"data:image/svg+xml,<svg/>", false, true},
      {"data:font/woff2;base64,AA", false, true},
      {"DATA:TEXT/HTML,x", true, true},
      {"data:,x", true, true},
      {":x", true, true},
      {"javascript&colon;x", true, true},
      {"a&amp;b.png", true, true},
      {"\xC2\xA0javascript:x", true, true},  // no-break space dropped
      {"java\xC2\x85script:x", true, true},  // a C1 control dropped
      {"\xE2\x80\x83java\tscript:x", true, true},
      {"\xEF\xBC\xA1:x", true, true},  // any other scheme runs
      {"", false, false},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(std::string(c.url));
    EXPECT_EQ(runs(c.url), c.runs);
    EXPECT_EQ(from_elsewhere(c.url), c.from_elsewhere);
  }
}

TEST(HtmlSafetyTest, Normalisation) {
  EXPECT_EQ(normalise_url(" Ja\\VA\x7F\tS\xC3\x89"), "ja/vas\xC3\xA9");
  EXPECT_EQ(normalise_url("\xE1\xBA\x9E"), "\xC3\x9F");  // capital sharp s lower-cases to ß
  EXPECT_EQ(normalise_url("A\xFF"
                          "B"),
            "a\xFF"
            "b");  // an ill-formed byte is kept
  EXPECT_EQ(head("a/b"), "a");
  EXPECT_EQ(head("a?b/c"), "a");
  EXPECT_EQ(head("a#b"), "a");
  EXPECT_EQ(head("/a"), "");
  EXPECT_EQ(head("abc"), "abc");
}

TEST(HtmlSafetyTest, LineAt) {
  EXPECT_EQ(line_at("", 0), 1u);
  EXPECT_EQ(line_at("a\nb\nc", 0), 1u);
  EXPECT_EQ(line_at("a\nb\nc", 2), 2u);
  EXPECT_EQ(line_at("a\nb\nc", 4), 3u);
  EXPECT_EQ(line_at("a\nb\n", 99), 3u);  // clamped to the source
}

// One document of the html5lib tree-construction tests: the input and what a browser
// builds from it.
struct TreeTest {
  std::string file;
  std::string data;
  std::vector<std::string> tree;  // the "| ..." lines without the leading "| "
  bool fragment = false;
};

std::vector<TreeTest> read_tree_tests(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<TreeTest> out;
  enum class At { None, Data, Errors, Document } at = At::None;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "#data") {
      out.push_back(TreeTest{file.filename().string(), {}, {}, false});
      at = At::Data;
      continue;
    }
    if (out.empty()) continue;
    TreeTest& t = out.back();
    if (at == At::Data && line != "#errors") {
      t.data += line + "\n";
      continue;
    }
    if (line == "#errors" || line == "#new-errors" || line == "#script-on" ||
        line == "#script-off") {
      at = At::Errors;
    } else if (line == "#document-fragment") {
      t.fragment = true;
      at = At::Errors;
    } else if (line == "#document") {
      at = At::Document;
    } else if (at == At::Document && line.starts_with("| ")) {
      t.tree.push_back(line.substr(2));
    }
  }
  for (TreeTest& t : out)
    if (!t.data.empty()) t.data.pop_back();  // the final line feed is not part of the input
  return out;
}

// What the browser's tree shows that runs or loads: a script or embedding element, an
// event handler or `srcdoc`, or a URL attribute whose decoded value runs.
std::optional<std::string> browser_finding(const std::vector<std::string>& tree) {
  static const std::vector<std::string_view> kRunning = {
      "script", "iframe", "embed", "object",  "applet",        "frame",           "frameset",
      "base",   "portal", "set",   "animate", "animatemotion", "animatetransform"};
  static const std::vector<std::string_view> kUrls = {"src",  "href",       "action", "formaction",
                                                      "data", "xlink href", "poster"};
  for (const std::string& raw : tree) {
    const std::string_view line = utf8::trim_start(raw);
    if (line.starts_with("<!") || line.starts_with("\"") || line == "content") continue;
    if (line.starts_with("<")) {
      std::string_view name = line.substr(1, line.size() - 2);
      if (name.starts_with("svg ") || name.starts_with("math "))
        name = name.substr(name.find(' ') + 1);
      const std::string lowered = ascii::lower(name);
      for (std::string_view r : kRunning)
        if (lowered == r) return "element " + lowered;
      continue;
    }
    const std::size_t eq = line.find("=\"");
    if (eq == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, eq);
    if ((name.size() >= 2 && name.starts_with("on")) || name == "srcdoc")
      return "attribute " + std::string(name);
    const std::string_view value = line.substr(eq + 2, line.size() - eq - 3);
    for (std::string_view u : kUrls)
      if (name == u && runs(value)) return "url " + std::string(name);
  }
  return std::nullopt;
}

// Whatever a browser builds from a document that runs or loads must make the page
// dynamic here, however differently this reader reads the same bytes.
TEST(HtmlSafetyTest, EveryPageABrowserRunsIsDynamic) {
  const std::filesystem::path dir =
      std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/html5lib-tests/tree-construction";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no html5lib corpus at " << dir;
  std::size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".dat") continue;
    for (const TreeTest& t : read_tree_tests(entry.path())) {
      if (t.fragment) continue;
      SCOPED_TRACE(t.file + ": " + t.data);
      const std::string found = check(t.data);  // every input runs, for the sanitizers
      const auto expected = browser_finding(t.tree);
      if (!expected) continue;
      ++checked;
      EXPECT_NE(found, "static") << *expected;
    }
  }
  EXPECT_GT(checked, 100u);
}

}  // namespace
}  // namespace nolda::page::html_safety
