#include "nolda/page/page_style.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolda::page::page_style {
namespace {

tree::page::Page read(std::string_view source) { return *tree::page::Page::parse(source).value; }

// What every planned change must hold: the edits turn the old source into the new one, and
// every byte outside them is untouched (which `apply_edits` guarantees by construction).
void expect_sound(std::string_view old_source, const PlannedStyles& plan) {
  const auto applied = text::edit::apply_edits(old_source, plan.edits);
  ASSERT_TRUE(applied.has_value()) << applied.error().to_string();
  EXPECT_EQ(*applied, plan.source);
}

// The new source of a successful plan, or the error sentence, or "nothing".
std::string outcome(std::string_view source, const PageStyles& styles) {
  const auto r = add_styles(read(source), styles);
  if (!r) return "error: " + r.error().message;
  if (!*r) return "nothing";
  expect_sound(source, **r);
  return (*r)->source;
}

constexpr std::string_view kPage = R"h(<html><head>
  <style data-nolda-motion>
  .a { color: red; }
  </style>
</head><body><p>x</p></body></html>
)h";

TEST(PageStyleTest, AppendsRulesWithTheBlockIndentation) {
  const std::string_view source =
      "<style data-nolda-motion>\n  .a { color: red; }\n</style>\n<p>x</p>";
  EXPECT_EQ(outcome(source, {{".b { color: blue; }"}, std::nullopt}),
            "<style data-nolda-motion>\n  .a { color: red; }\n  .b { color: blue; }\n</style>\n"
            "<p>x</p>");
  // A text of several lines is added unchanged; only its first line is indented.
  EXPECT_EQ(outcome(source, {{"  .c {\n  color: blue;\n}\n"}, std::nullopt}),
            "<style data-nolda-motion>\n  .a { color: red; }\n  .c {\n  color: blue;\n}\n"
            "</style>\n<p>x</p>");
  // A content that does not end with a line feed gets one first.
  EXPECT_EQ(outcome(kPage, {{".b{}"}, std::nullopt}),
            "<html><head>\n  <style data-nolda-motion>\n  .a { color: red; }\n  \n  .b{}\n"
            "</style>\n</head><body><p>x</p></body></html>\n");
}

TEST(PageStyleTest, PlacesTheImport) {
  struct Case {
    std::string_view content;
    std::string_view path;
    std::vector<std::string> css;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"\n  .a { color: red; }\n",
       "../theme.css",
       {},
       "\n  @import url('../theme.css');\n  .a { color: red; }\n"},
      {"\n  @charset \"utf-8\";\n  @import url('a.css');\n  .a {}\n",
       "b.css",
       {},
       "\n  @charset \"utf-8\";\n  @import url('a.css');\n  @import url('b.css');\n  .a {}\n"},
      {"\n\t@import url('a.css');  @import url('c.css');\n.a {}\n",
       "b.css",
       {},
       "\n\t@import url('a.css');  @import url('c.css');\n\t@import url('b.css');\n.a {}\n"},
      {"", "b.css", {}, "\n@import url('b.css');\n"},
      {"  \n  ", "b.css", {".a {}"}, "\n@import url('b.css');\n.a {}\n"},
      {".a {}", "b.css", {}, "@import url('b.css');\n.a {}"},
      {"\n  .a {}\n", "b.css", {".b {}"}, "\n  @import url('b.css');\n  .a {}\n  .b {}\n"},
      {"", "", {".b {}"}, "\n.b {}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.content));
    const std::string source =
        "<p>a</p>\n<style data-nolda-motion>" + std::string(c.content) + "</style>\n<p>b</p>\n";
    const std::string expected =
        "<p>a</p>\n<style data-nolda-motion>" + std::string(c.expected) + "</style>\n<p>b</p>\n";
    PageStyles styles{c.css, std::nullopt};
    if (!c.path.empty()) styles.import_path = std::string(c.path);
    EXPECT_EQ(outcome(source, styles), expected);
  }
}

// The import and the rules land in two passes that are composed into one list on the old
// source.
TEST(PageStyleTest, ImportAndRulesComposeIntoOnePlan) {
  const std::string_view source = "<style data-nolda-motion>\n  .a {}\n  .z {}\n</style>\n<p>x</p>";
  const auto r = add_styles(read(source), {{".b {}"}, "t.css"});
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_TRUE(r->has_value());
  expect_sound(source, **r);
  EXPECT_EQ((*r)->source,
            "<style data-nolda-motion>\n  @import url('t.css');\n  .a {}\n  .z {}\n  .b {}\n"
            "</style>\n<p>x</p>");
  ASSERT_EQ((*r)->edits.size(), 2u);
  EXPECT_EQ((*r)->edits[0], Edit::make(Span{28, 28}, "@import url('t.css');\n  "));
  EXPECT_EQ((*r)->edits[1], Edit::make(Span{42, 42}, "  .b {}\n"));
}

TEST(PageStyleTest, WritesEachLineOnce) {
  const std::string_view source =
      "<style data-nolda-motion>\n  @import url('t.css');\n  .a { color: red; }\n</style>\n<p/>";
  EXPECT_EQ(outcome(source, {{".a { color: red; }", " .a { color: red; } "}, "t.css"}), "nothing");
  EXPECT_EQ(outcome(source, {{}, std::nullopt}), "nothing");
  EXPECT_EQ(outcome(source, {{"", "  \n"}, std::nullopt}), "nothing");
  EXPECT_EQ(outcome(source, {{".b {}", ".b {}\n", ".a { color: red; }"}, std::nullopt}),
            "<style data-nolda-motion>\n  @import url('t.css');\n  .a { color: red; }\n"
            "  .b {}\n</style>\n<p/>");
  // A line ended by a carriage return and a line feed still counts as that line.
  EXPECT_EQ(
      outcome("<style data-nolda-motion>\r\n.a {}\r\n</style><p/>", {{".a {}"}, std::nullopt}),
      "nothing");
}

TEST(PageStyleTest, RefusesPathsThatCannotBeWrittenInUrl) {
  const std::vector<std::string> refused = {"",
                                            "a)b.css",
                                            "a'b.css",
                                            "a\\b.css",
                                            "a\nb.css",
                                            "a\rb.css",
                                            "</style><script>x()</script>",
                                            "a<!--b.css",
                                            "a-->b.css"};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(outcome(kPage, {{}, path}), "error: " + std::string(kBadImportPath));
  }
  EXPECT_EQ(outcome("<p>x</p>", {{}, "my \"theme\".css"}),
            "<style data-nolda-motion>\n@import url('my \"theme\".css');\n</style>\n<p>x</p>");
}

// Style text ends at the first "</style" in any case, whatever follows; text that could end
// the block would let CSS become page markup.
TEST(PageStyleTest, RefusesTextThatCouldEndTheBlock) {
  const std::vector<std::string> refused = {
      ".a { content: '</STYLE ><script>alert(1)</script>' }",
      ".a {} </style><img src=x onerror=alert(1)>",
      ".a { content: '</' }",
      "<!-- .a {} -->",
      ".a {} -->",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome(kPage, {{".ok {}", text}, std::nullopt}),
              "error: " + std::string(kUnsafeText));
    EXPECT_EQ(outcome("<p>x</p>", {{text}, std::nullopt}), "error: " + std::string(kUnsafeText));
  }
  // "<" alone does not end a block in HTML, but inside SVG a browser reads it as markup.
  EXPECT_EQ(outcome("<style data-nolda-motion>\n.a {}\n</style><p/>",
                    {{".a::after { content: '<' }"}, std::nullopt}),
            "<style data-nolda-motion>\n.a {}\n.a::after { content: '<' }\n</style><p/>");
  EXPECT_EQ(outcome("<svg><style data-nolda-motion>\n.a {}\n</style></svg>",
                    {{".a::after { content: '<' }"}, std::nullopt}),
            "error: " + std::string(kUnsafeText));
}

// The planned page is read again; a block whose end does not move with its content is
// refused. A self-closed block keeps no content, so text planned after it would not be in
// the block at all.
TEST(PageStyleTest, ChecksTheBlockEndOnTheNewPage) {
  EXPECT_EQ(outcome("<p>a</p><style data-nolda-motion/>\n<p>b</p>", {{".a {}"}, std::nullopt}),
            "error: " + std::string(kUnsafeText));
  // A block whose text runs to the end of the source stays there.
  EXPECT_EQ(outcome("<p>a</p><style data-nolda-motion>\n.a {}\n", {{".b {}"}, std::nullopt}),
            "<p>a</p><style data-nolda-motion>\n.a {}\n.b {}\n");
}

TEST(PageStyleTest, RefusesSeveralBlocks) {
  const std::string_view source =
      "<style data-nolda-motion></style><svg><style DATA-NOLDA-MOTION=x></style></svg>";
  EXPECT_EQ(outcome(source, {{".a {}"}, std::nullopt}), "error: " + std::string(kSeveralBlocks));
  EXPECT_EQ(outcome(source, {{}, std::nullopt}), "error: " + std::string(kSeveralBlocks));
}

TEST(PageStyleTest, KeepsACleanBlockClean) {
  const std::string_view bad_rule = ".b { color: }";
  ASSERT_FALSE(parses_cleanly(bad_rule));
  ASSERT_TRUE(parses_cleanly(".a { color: red; }"));
  EXPECT_EQ(outcome("<style data-nolda-motion>\n.a { color: red; }\n</style><p/>",
                    {{std::string(bad_rule)}, std::nullopt}),
            "error: " + std::string(kNotClean));
  // A block that already had an error is not tested.
  EXPECT_EQ(outcome("<style data-nolda-motion>\n.a { color: }\n</style><p/>",
                    {{std::string(bad_rule)}, std::nullopt}),
            "<style data-nolda-motion>\n.a { color: }\n.b { color: }\n</style><p/>");
  // A new block must read cleanly.
  EXPECT_EQ(outcome("<p/>", {{std::string(bad_rule)}, std::nullopt}),
            "error: " + std::string(kNotClean));
}

TEST(PageStyleTest, CreatesTheBlockBeforeTheFirstElement) {
  struct Case {
    std::string_view source;
    PageStyles styles;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"<!doctype html>\n<html><head></head><body></body></html>\n",
       {{".a {}"}, "t.css"},
       "<!doctype html>\n<style data-nolda-motion>\n@import url('t.css');\n.a {}\n</style>\n"
       "<html><head></head><body></body></html>\n"},
      {"<!-- note -->\n  <section>x</section>\n  <p>y</p>",
       {{".a {}", ".b {}"}, std::nullopt},
       "<!-- note -->\n  <style data-nolda-motion>\n.a {}\n.b {}\n</style>\n  "
       "<section>x</section>\n  <p>y</p>"},
      {"text <p>y</p>",
       {{".a {}"}, std::nullopt},
       "text <style data-nolda-motion>\n.a {}\n</style>\n<p>y</p>"},
      {"just text <!-- and a comment -->",
       {{".a {}"}, std::nullopt},
       "error: This page has no element to link the styles before."},
      {"just text", {{}, std::nullopt}, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    EXPECT_EQ(outcome(c.source, c.styles), c.expected);
  }
}

TEST(PageStyleTest, IndentationBefore) {
  struct Case {
    std::string_view text;
    std::size_t offset;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {"  a", 2, "  "},  {"x\n \t a", 5, " \t "}, {"x\n a", 3, " "}, {"x a", 2, ""},
      {"a", 0, ""},      {"\n", 1, ""},           {"  ", 9, "  "},   {"x\n  b", 3, " "},
      {"\n\n  ", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(indentation_before(c.text, c.offset), c.expected);
  }
}

TEST(PageStyleTest, LineTest) {
  EXPECT_TRUE(has_line("a\n  b  \nc", "b"));
  EXPECT_TRUE(has_line("a\r\nb\r\n", "b"));
  EXPECT_TRUE(has_line("b", "b"));
  EXPECT_FALSE(has_line("ab\nc", "b"));
  EXPECT_FALSE(has_line("a\nb\n", "a\nb"));
}

TEST(PageStyleTest, OptionalEdit) {
  EXPECT_EQ(optional_edit("abc", "abc"), (std::vector<Edit>{}));
  EXPECT_EQ(optional_edit("abc", "abXc"), (std::vector<Edit>{Edit::make(Span{2, 2}, "X")}));
  EXPECT_EQ(import_line("a b.css"), "@import url('a b.css');");
}

}  // namespace
}  // namespace nolda::page::page_style
