#include "nolda/tree/page.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "nolda/css/decl_scanner.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/tree/tokenizer.hpp"

namespace nolda::tree::page {
namespace {

std::string render_diagnostics(const std::vector<Diagnostic>& ds) {
  std::string out;
  for (const Diagnostic& d : ds) {
    if (!out.empty()) out += "; ";
    out += fmt::format("{} @{} line {}", d.message, d.span, d.line ? *d.line : 0);
  }
  return out;
}

// Everything the reader promises about any input.
void expect_sound(std::string_view source, const ParseOutcome<Page>& out) {
  ASSERT_TRUE(out.value.has_value());
  const Page& page = *out.value;
  EXPECT_EQ(page.source, source);
  EXPECT_EQ(tree::check_invariants(page.document, source.size()), std::nullopt);
  EXPECT_EQ(tree::tokenizer::check_cover(tree::tokenizer::tokenize(source).tokens, source.size()),
            std::nullopt);
  bool errors = false;
  for (const Diagnostic& d : out.diagnostics) {
    EXPECT_TRUE(d.span.fits(source.size())) << d.message;
    EXPECT_TRUE(d.line.has_value()) << d.message;
    errors = errors || d.is_error();
  }
  EXPECT_EQ(page.clean, !errors);
}

struct Case {
  std::string_view source;
  std::string_view diagnostics;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    ParseOutcome<Page> out = Page::parse(c.source);
    expect_sound(c.source, out);
    EXPECT_EQ(render_diagnostics(out.diagnostics), c.diagnostics);
    EXPECT_EQ(out.value->clean, c.diagnostics.empty());
  }
}

TEST(PageTest, EmptyPages) {
  run_cases({
      {"", "the file is empty or whitespace-only @0..0 line 1"},
      {"  \n\t\r\n\f", "the file is empty or whitespace-only @0..0 line 1"},
      {"\xEF\xBB\xBF", "the file is empty or whitespace-only @0..0 line 1"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF \n", "the file is empty or whitespace-only @0..0 line 1"},
      // A no-break space is content.
      {"\xC2\xA0", ""},
      {"\n\xEF\xBB\xBF", ""},  // the mark counts only at the start
      {"x", ""},
      {"<!-- -->", ""},
  });
}

TEST(PageTest, DeclarationsWithoutValue) {
  run_cases({
      {"<p>\n<b style=\"color:\">x</b></p>", "the declaration `color` has no value @14..20 line 2"},
      {R"(<b style="color: red">x</b>)", ""},
      {R"(<b style="color">x</b>)", ""},  // no colon at all
      {R"(<b style="">x</b>)", ""},
      {R"(<b style>x</b>)", ""},
      {R"(<b style="a: 1; b: ; c:2; d:">x</b>)",
       "the declaration `b` has no value @16..18 line 1; "
       "the declaration `d` has no value @26..28 line 1"},
      // Only the first style attribute is checked; one without a value stops the check.
      {R"(<b style="a:1" style="b:">x</b>)",
       "`style` is set twice on one element; which one wins is undefined @15..25 line 1"},
      {R"(<b style style="b:">x</b>)",
       "`style` is set twice on one element; which one wins is undefined @9..19 line 1"},
      {R"(<b style='x:'>x</b><i style=y:>z</i>)",
       "the declaration `x` has no value @10..12 line 1; "
       "the declaration `y` has no value @28..30 line 1"},
  });
}

TEST(PageTest, CleanPages) {
  run_cases({
      {R"(<!DOCTYPE html>
<html>
<head><title>T</title><meta charset="utf-8"><link rel=stylesheet href="a.css"></head>
<body>
  <ul><li>one<li>two</ul>
  <p>para<p>another
  <table><tr><td>a<td>b</table>
  <img src="x.png" alt=""><br>
  <script>if (a < b && c > d) {}</script>
  <div data-node-id="n1" style="color: red; margin: 0">x</div>
</body>
</html>
)",
       ""},
      {"<p>a &amp; b</p>", ""},
  });
}

TEST(PageTest, UncleanPagesCarryLines) {
  run_cases({
      {"<div>\n<p>\n</span>\n</div>", "`</span>` closes nothing that is open @10..17 line 3"},
      {"a\nb\n<!--", "unterminated comment @4..8 line 3"},
      {"<a x=\n",
       "tag ends after `=` @6..6 line 2; `<a>` is never closed; its end tag is "
       "required @0..6 line 1"},
  });
}

TEST(PageTest, OwnedAndBorrowedAgree) {
  const std::string text = "<div><p>x</div>";
  ParseOutcome<Page> borrowed = Page::parse(std::string_view(text));
  ParseOutcome<Page> owned = Page::parse(std::string(text));
  ParseOutcome<Page> literal = Page::parse("<div><p>x</div>");
  ParseOutcome<Page> lvalue = Page::parse(text);
  EXPECT_EQ(borrowed.value, owned.value);
  EXPECT_EQ(borrowed.diagnostics, owned.diagnostics);
  EXPECT_EQ(literal.value, owned.value);
  EXPECT_EQ(lvalue.value, owned.value);
  EXPECT_EQ(text, "<div><p>x</div>");  // a borrowed text is left alone
}

TEST(PageTest, MovingAPageKeepsItsSpans) {
  std::string src = "<p data-node-id=\"a\">short</p>";  // fits the small-string buffer
  ParseOutcome<Page> out = Page::parse(std::move(src));
  Page page = std::move(*out.value);
  Page copy = page;
  Page moved = std::move(page);
  const auto i = moved.document.node_by_id("a");
  ASSERT_TRUE(i.has_value());
  EXPECT_EQ(moved.text(moved.document.nodes[*i].span), "<p data-node-id=\"a\">short</p>");
  EXPECT_EQ(copy.text(copy.document.nodes[2].span), "short");
  EXPECT_EQ(moved.text(Span{0, 1000}), "");
}

TEST(PageTest, InvalidDeclarationsAlone) {
  const std::string_view src = R"(<a style="x:"><b style=" y : ; z:1"></b></a>)";
  ParseOutcome<Page> out = Page::parse(src);
  std::vector<Diagnostic> ds = invalid_declarations(src, out.value->document);
  ASSERT_EQ(ds.size(), 2u);
  EXPECT_EQ(ds[0].message, "the declaration `x` has no value");
  EXPECT_EQ(ds[1].message, "the declaration `y` has no value");
  EXPECT_EQ(ds[1].span, (Span{25, 28}));
  EXPECT_FALSE(ds[0].line.has_value());
}

TEST(PageTest, DeclarationsWithoutValueInDisguise) {
  // Values that are empty once white space, comments and !important are set aside.
  const std::string_view values[] = {
      "a: /* c */", "a: !important", "a:  ;", "a:\t", "a: /**/ !important;b:1", "b:1;a:", "a :\n"};
  for (std::string_view v : values) {
    const std::string src = fmt::format("<p style=\"{}\">x</p>", v);
    SCOPED_TRACE(src);
    ParseOutcome<Page> out = Page::parse(std::string_view(src));
    ASSERT_EQ(out.diagnostics.size(), 1u);
    EXPECT_EQ(out.diagnostics[0].message, "the declaration `a` has no value");
  }
}

// The page check runs the declaration scanner only where a value could be missing; on
// random style values it must find exactly what running the scanner everywhere finds.
TEST(PageTest, DeclarationCheckMatchesTheScanner) {
  std::mt19937 rng(3);
  const std::string_view pieces[] = {"a", "b", ":", ";", " ",  "/*", "*/",      "!important",
                                     "'", "(", ")", "1", "#",  "-",  "\\",      "\xC3\xA9",
                                     "}", "{", ",", "<", "\t", "!",  "url(x:y)"};
  for (int round = 0; round < 3000; ++round) {
    std::string value;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) value += pieces[rng() % std::size(pieces)];
    const std::string src = "<p style=\"" + value + "\">";
    SCOPED_TRACE(src);
    ParseOutcome<Page> out = Page::parse(std::string_view(src));
    const std::vector<Diagnostic> found = invalid_declarations(src, out.value->document);
    std::size_t want = 0;
    const auto& node = out.value->document.nodes[1];
    // Attributes are handed out as values: the first `style` is kept by value, not by address.
    std::optional<tree::Attribute> style;
    for (const tree::Attribute a : node.attributes)
      if (a.name == "style" && !style) style = a;
    if (style && style->value_span) {
      for (const auto& d :
           css::decl_scanner::scan_declarations(*style->raw_value(src), style->value_span->start)) {
        if (!d.value.empty() || d.value.start <= d.name.end) continue;
        if (src.substr(d.name.end, d.value.start - d.name.end).find(':') != std::string::npos) {
          ++want;
        }
      }
    }
    EXPECT_EQ(found.size(), want);
  }
}

std::vector<std::filesystem::path> corpus_pages() {
  const std::filesystem::path dir =
      std::filesystem::path(NOLDA_SOURCE_DIR) / ".." / "shared" / "corpus" / "html-real";
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".html") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PageTest, ReadsEveryCorpusPage) {
  const auto pages = corpus_pages();
  if (pages.empty()) GTEST_SKIP() << "no corpus pages";
  for (const auto& p : pages) {
    SCOPED_TRACE(p.string());
    const std::string src = slurp(p);
    ParseOutcome<Page> out = Page::parse(std::string_view(src));
    expect_sound(src, out);
    EXPECT_GT(out.value->document.nodes.size(), 10u);
  }
}

// Every input of the html5lib tree-construction tests: thousands of small, hostile pages.
TEST(PageTest, ReadsHtml5libInputs) {
  const std::filesystem::path dir = std::filesystem::path(NOLDA_SOURCE_DIR) / ".." / "shared" /
                                    "corpus" / "html5lib-tests" / "tree-construction";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) GTEST_SKIP() << "no html5lib tests";
  int inputs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() != ".dat") continue;
    const std::string text = slurp(e.path());
    // Each test's input is the text between "#data\n" and the next "\n#errors".
    std::size_t at = 0;
    while ((at = text.find("#data\n", at)) != std::string::npos) {
      at += 6;
      const std::size_t end = text.find("\n#errors", at);
      if (end == std::string::npos) break;
      const std::string_view input(text.data() + at, end - at);
      SCOPED_TRACE(std::string(input));
      expect_sound(input, Page::parse(input));
      ++inputs;
      at = end;
    }
  }
  EXPECT_GT(inputs, 1000);
}

TEST(PageTest, ReadsRandomBytes) {
  std::mt19937_64 rng(5);
  const std::string_view pieces[] = {"<",
                                     ">",
                                     "</",
                                     "/>",
                                     "<!--",
                                     "-->",
                                     "<!",
                                     "=",
                                     "\"",
                                     "'",
                                     "&",
                                     "a",
                                     "p",
                                     "div",
                                     "li",
                                     "script",
                                     "style",
                                     "data-node-id",
                                     "style=\"a:\"",
                                     " ",
                                     "\r\n",
                                     "\xEF\xBB\xBF",
                                     "\xFF",
                                     "\0",
                                     "td",
                                     "tr",
                                     "table",
                                     "br"};
  for (int round = 0; round < 2000; ++round) {
    std::string src;
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      if (rng() % 5 == 0) {
        src += static_cast<char>(rng());
      } else {
        src += pieces[rng() % std::size(pieces)];
      }
    }
    SCOPED_TRACE(src);
    expect_sound(src, Page::parse(std::string_view(src)));
  }
}

// A page over the size limit is refused before it is read: one sentence, the text kept,
// the document only its root.
TEST(PageTest, RefusesPagesOverTheSizeLimit) {
  // The limit is the safe-file module's read cap: a page read from disk is never refused twice.
  static_assert(text::parse::kMaxSourceBytes == fs::kDefaultReadCap);
  std::string big(text::parse::kMaxSourceBytes + 1, ' ');
  big.replace(0, 5, "<div>");
  ParseOutcome<Page> out = Page::parse(std::string(big));
  ASSERT_TRUE(out.value.has_value());
  EXPECT_EQ(render_diagnostics(out.diagnostics),
            "this page is 67108865 bytes long; sources over 67108864 bytes (64 MiB) are not read "
            "@0..0 line 1");
  EXPECT_FALSE(out.value->clean);
  EXPECT_EQ(out.value->source.size(), big.size());
  EXPECT_EQ(out.value->document.size(), 1u);
  EXPECT_EQ(tree::check_invariants(out.value->document, big.size()), std::nullopt);
  // At the limit the page is read.
  big.resize(text::parse::kMaxSourceBytes);
  EXPECT_EQ(Page::parse(std::move(big)).value->document.size(), 3u);
}

// A page with a problem every few bytes lists the first ones and counts the rest, from
// every stage of the reading in turn.
TEST(PageTest, CountsProblemsPastTheListingLimit) {
  std::string src;
  for (int i = 0; i < 8000; ++i) src += "</a>";
  for (int i = 0; i < 4000; ++i) src += "<p style=\"b:\">";
  ParseOutcome<Page> out = Page::parse(std::string_view(src));
  expect_sound(src, out);
  ASSERT_EQ(out.diagnostics.size(), text::parse::kMaxDiagnostics + 1);
  EXPECT_EQ(out.diagnostics[7999].message, "`</a>` closes nothing that is open");
  EXPECT_EQ(out.diagnostics[8000].message, "the declaration `b` has no value");
  const Diagnostic& last = out.diagnostics.back();
  EXPECT_EQ(last.message, "2000 more problems were found and are not listed");
  // The first not listed is the 2001st style value, 14 bytes a tag, its name 10 bytes in.
  EXPECT_EQ(last.span, (Span{32000 + 2000 * 14 + 10, 32000 + 2000 * 14 + 12}));
  EXPECT_EQ(last.severity, Severity::Error);
}

}  // namespace
}  // namespace nolda::tree::page
