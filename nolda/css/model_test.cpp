#include "nolda/css/model.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace nolda::css::model {
namespace {

std::string_view at(const Stylesheet& s, Span span) { return s.text_at(span); }

Stylesheet read(std::string_view css) {
  ParseOutcome<Stylesheet> out = Stylesheet::parse(css);
  EXPECT_TRUE(out.value.has_value());
  return std::move(*out.value);
}

// Checks every guarantee a stylesheet gives its callers; `what` names the input.
void expect_guarantees(const Stylesheet& s, const std::vector<Diagnostic>& diagnostics,
                       const std::string& what) {
  SCOPED_TRACE(what);
  const std::string_view src = s.source;
  const auto good = [&](Span span) {
    return span.start <= span.end && span.end <= src.size() && is_char_boundary(src, span.start) &&
           is_char_boundary(src, span.end);
  };
  const auto within = [](Span inner, Span outer) {
    return outer.start <= inner.start && inner.end <= outer.end;
  };
  std::optional<ByteOffset> previous;
  for (std::size_t i = 0; i < s.blocks.size(); ++i) {
    const Block& b = s.blocks[i];
    SCOPED_TRACE(fmt::format("block {} body {}", i, b.body));
    ASSERT_TRUE(good(b.selector));
    ASSERT_TRUE(good(b.body));
    EXPECT_LE(b.selector.end, b.body.start);
    EXPECT_EQ(src.substr(b.body.start, 1), "{");
    if (previous) {
      EXPECT_LT(*previous, b.body.start);
    }
    previous = b.body.start;
    for (std::size_t k = 0; k < b.declarations.size(); ++k) {
      const Declaration& d = b.declarations[k];
      SCOPED_TRACE(fmt::format("declaration {} span {}", k, d.span));
      for (Span span : {d.span, d.name, d.value, d.statement, d.extent}) ASSERT_TRUE(good(span));
      EXPECT_EQ(d.name.start, d.span.start);
      EXPECT_TRUE(within(d.name, d.span));
      EXPECT_TRUE(within(d.value, d.span));
      EXPECT_TRUE(within(d.span, d.statement));
      EXPECT_TRUE(within(d.statement, d.extent));
      EXPECT_TRUE(within(d.statement, b.body));
      if (d.terminated) {
        EXPECT_EQ(src.substr(d.statement.end - 1, 1), ";");
      }
      EXPECT_EQ(d.terminated, d.statement.end > d.span.end);
    }
  }
  for (std::size_t i = 0; i < s.at_rules.size(); ++i) {
    const AtRule& a = s.at_rules[i];
    SCOPED_TRACE(fmt::format("at-rule {} head {}", i, a.head));
    ASSERT_TRUE(good(a.head));
    ASSERT_TRUE(good(a.block));
    EXPECT_EQ(a.head.end, a.block.start);
    EXPECT_FALSE(a.closed && a.terminated);
    if (!a.block.empty()) {
      EXPECT_EQ(src.substr(a.block.start, 1), "{");
    }
    if (a.closed) {
      EXPECT_EQ(src.substr(a.block.end - 1, 1), "}");
    }
    if (a.terminated) {
      EXPECT_EQ(src.substr(a.head.end, 1), ";");
    }
  }
  for (const Block& b : s.blocks) {
    for (const std::uint32_t a : b.at_rules) {
      ASSERT_LT(a, s.at_rules.size());
      EXPECT_TRUE(within(b.body, s.at_rules[a].block));
      EXPECT_LT(s.at_rules[a].block.start, b.body.start);
    }
  }
  bool clean = true;
  for (const Diagnostic& d : diagnostics) {
    EXPECT_TRUE(d.line.has_value());
    EXPECT_TRUE(d.span.start <= d.span.end && d.span.end <= src.size()) << d.message;
    if (d.is_error()) clean = false;
  }
  EXPECT_EQ(s.clean, clean);
}

TEST(CssModel, EmptySourceIsClean) {
  const ParseOutcome<Stylesheet> out = Stylesheet::parse("");
  ASSERT_TRUE(out.value);
  EXPECT_TRUE(out.value->blocks.empty());
  EXPECT_TRUE(out.diagnostics.empty());
  EXPECT_TRUE(out.value->clean);
}

// A stylesheet over the shared source limit is refused in one sentence and not read; at
// the limit it is read.
TEST(CssModel, RefusesStylesheetsOverTheSizeLimit) {
  std::string big(text::parse::kMaxSourceBytes + 1, ' ');
  big.replace(0, 6, "a{b:c}");
  ParseOutcome<Stylesheet> out = Stylesheet::parse(std::string(big));
  ASSERT_TRUE(out.value.has_value());
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0].message,
            "this stylesheet is 67108865 bytes long; sources over 67108864 bytes (64 MiB) are not "
            "read");
  EXPECT_EQ(out.diagnostics[0].span, Span::empty_at(0));
  EXPECT_EQ(out.diagnostics[0].line, 1u);
  EXPECT_FALSE(out.value->clean);
  EXPECT_TRUE(out.value->blocks.empty());
  EXPECT_EQ(out.value->source.size(), big.size());
  big.resize(text::parse::kMaxSourceBytes);
  ParseOutcome<Stylesheet> at_limit = Stylesheet::parse(std::move(big));
  EXPECT_TRUE(at_limit.value->clean);
  EXPECT_EQ(at_limit.value->blocks.size(), 1u);
}

TEST(CssModel, OwnedAndBorrowedReadsAgree) {
  const std::string css = ".a { color: red; } @media (x) { .b { margin: 0 !important } }";
  std::string owned = css;
  const char* data = owned.data();
  const ParseOutcome<Stylesheet> a = Stylesheet::parse(std::move(owned));
  const ParseOutcome<Stylesheet> b = Stylesheet::parse(std::string_view(css));
  const ParseOutcome<Stylesheet> c = Stylesheet::parse(css);
  ASSERT_TRUE(a.value && b.value && c.value);
  EXPECT_EQ(*a.value, *b.value);
  EXPECT_EQ(*a.value, *c.value);
  EXPECT_EQ(a.diagnostics, b.diagnostics);
  EXPECT_EQ(a.value->source, css);
  // The owned text is taken over, not copied (a long text keeps its buffer when moved).
  EXPECT_EQ(a.value->source.data(), data);
}

TEST(CssModel, ByteOrderMark) {
  {
    // A lone mark gives only its warning, on line 1 at 0..0, and the read stays clean.
    const ParseOutcome<Stylesheet> out = Stylesheet::parse("\xEF\xBB\xBF");
    ASSERT_TRUE(out.value);
    EXPECT_TRUE(out.value->clean);
    EXPECT_EQ(out.diagnostics.size(), 1u);
    std::size_t marks = 0;
    for (const Diagnostic& d : out.diagnostics) {
      if (d.message != kByteOrderMarkMessage) continue;
      ++marks;
      EXPECT_EQ(d.line, 1u);
      EXPECT_EQ(d.span, Span{});
      EXPECT_EQ(d.severity, Severity::Warning);
    }
    EXPECT_EQ(marks, 1u);
  }
  {
    // A mark before a rule is a warning only: the read stays clean.
    const ParseOutcome<Stylesheet> out = Stylesheet::parse("\xEF\xBB\xBF\na { x: 1 }\nb { y: }");
    ASSERT_EQ(out.diagnostics.size(), 2u);
    EXPECT_EQ(out.diagnostics[0].message, kByteOrderMarkMessage);
    EXPECT_EQ(out.diagnostics[0].line, 1u);
    EXPECT_EQ(out.diagnostics[1].line, 3u);
    const ParseOutcome<Stylesheet> clean = Stylesheet::parse("\xEF\xBB\xBF a { x: 1 }");
    ASSERT_EQ(clean.diagnostics.size(), 1u);
    EXPECT_TRUE(clean.value->clean);
  }
  {
    const ParseOutcome<Stylesheet> out = Stylesheet::parse("\xEF\xBB");
    for (const Diagnostic& d : out.diagnostics) EXPECT_NE(d.message, kByteOrderMarkMessage);
  }
  for (std::string_view css :
       {"\xEF\xBB\xBF.a { color: red }", "\xEF\xBB\xBF\n  .a\t{ color: red }"}) {
    SCOPED_TRACE(css);
    const ParseOutcome<Stylesheet> out = Stylesheet::parse(css);
    ASSERT_EQ(out.value->blocks.size(), 1u);
    EXPECT_EQ(at(*out.value, out.value->blocks[0].selector), ".a");
    EXPECT_TRUE(out.value->clean);
    ASSERT_EQ(out.value->blocks[0].declarations.size(), 1u);
  }
}

TEST(CssModel, DeclarationSpans) {
  struct Case {
    std::string_view css;
    std::string_view span, name, value, statement, extent;
    bool terminated;
  };
  const Case cases[] = {
      {"a { color: red !important; }", "color: red !important", "color", "red",
       "color: red !important;", "color: red !important; ", true},
      {"a { color: red }", "color: red", "color", "red", "color: red", "color: red ", false},
      {"a{--x:  1px 2px ;}", "--x:  1px 2px", "--x", "1px 2px", "--x:  1px 2px ;",
       "--x:  1px 2px ;", true},
      {"a{ co\\6cor : red/*c*/!IMPORTANT}", "co\\6cor : red/*c*/!IMPORTANT", "co\\6cor", "red",
       "co\\6cor : red/*c*/!IMPORTANT", "co\\6cor : red/*c*/!IMPORTANT", false},
      {"a{width: calc(1px + /* x */ 2px) /* after */;}", "width: calc(1px + /* x */ 2px)", "width",
       "calc(1px + /* x */ 2px)", "width: calc(1px + /* x */ 2px) /* after */;",
       "width: calc(1px + /* x */ 2px) /* after */;", true},
      {"a{b:\xC3\xA9t\xC3\xA9}", "b:\xC3\xA9t\xC3\xA9", "b", "\xC3\xA9t\xC3\xA9",
       "b:\xC3\xA9t\xC3\xA9", "b:\xC3\xA9t\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const ParseOutcome<Stylesheet> out = Stylesheet::parse(c.css);
    const Stylesheet& s = *out.value;
    EXPECT_TRUE(s.clean);
    ASSERT_EQ(s.blocks.size(), 1u);
    ASSERT_EQ(s.blocks[0].declarations.size(), 1u);
    const Declaration& d = s.blocks[0].declarations[0];
    EXPECT_EQ(at(s, d.span), c.span);
    EXPECT_EQ(at(s, d.name), c.name);
    EXPECT_EQ(at(s, d.value), c.value);
    EXPECT_EQ(at(s, d.statement), c.statement);
    EXPECT_EQ(at(s, d.extent), c.extent);
    EXPECT_EQ(d.terminated, c.terminated);
    expect_guarantees(s, out.diagnostics, std::string(c.css));
  }
}

TEST(CssModel, CommentsBetweenDeclarationsFallIntoExtents) {
  const Stylesheet s = read("a {\n  /* one */\n  color: red; /* two */\n  margin: 0;\n}");
  ASSERT_EQ(s.blocks.size(), 1u);
  ASSERT_EQ(s.blocks[0].declarations.size(), 2u);
  const Declaration& first = s.blocks[0].declarations[0];
  EXPECT_EQ(at(s, first.statement), "color: red;");
  EXPECT_EQ(at(s, first.extent), "  /* one */\n  color: red; /* two */\n");
  EXPECT_EQ(at(s, s.blocks[0].declarations[1].extent), "  margin: 0;\n");
}

TEST(CssModel, MissingValue) {
  struct Case {
    std::string_view css;
    std::string_view span;
    Span value;
  };
  const Case cases[] = {
      {"a{color:}", "color:", Span{8, 8}},
      {"a{color:;}", "color:", Span{8, 8}},
      {"a { color: ; }", "color:", Span{10, 10}},
      {"a { color: /* none */ }", "color:", Span{10, 10}},
      {"a { color: !important }", "color: !important", Span{11, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const ParseOutcome<Stylesheet> out = Stylesheet::parse(c.css);
    const Stylesheet& s = *out.value;
    ASSERT_EQ(s.blocks.size(), 1u);
    ASSERT_EQ(s.blocks[0].declarations.size(), 1u);
    const Declaration& d = s.blocks[0].declarations[0];
    EXPECT_EQ(at(s, d.span), c.span);
    EXPECT_EQ(d.value, c.value);
    EXPECT_FALSE(s.clean);
    ASSERT_EQ(out.diagnostics.size(), 1u);
    EXPECT_EQ(out.diagnostics[0].message, "the declaration `color` has no value");
    EXPECT_EQ(out.diagnostics[0].span, d.span);
    EXPECT_EQ(out.diagnostics[0].line, 1u);
    expect_guarantees(s, out.diagnostics, std::string(c.css));
  }
}

TEST(CssModel, BlocksAndNesting) {
  struct Expected {
    std::string_view selector;
    bool nested;
    std::size_t declarations;
  };
  struct Case {
    std::string_view css;
    std::vector<Expected> blocks;
  };
  const Case cases[] = {
      {".a { color: red; .b { color: blue } }", {{".a", false, 1}, {".b", true, 1}}},
      {"@media (min-width: 600px) { .a { color: red } }", {{".a", true, 1}}},
      {".a { @media (x) { color: red } }", {{".a", false, 0}, {"@media (x)", true, 1}}},
      {"@keyframes spin { from { opacity: 0 } to { opacity: 1 } }",
       {{"from", true, 1}, {"to", true, 1}}},
      {"@keyframes s { 50% { opacity: 0 } }", {{"50%", true, 1}}},
      {"@font-face { font-family: X; src: url(x.woff2) }", {{"@font-face", false, 2}}},
      {"@import url(a.css);\n@charset \"utf-8\";", {}},
      {"@page :first { margin: 1in; @top-left { content: 'x' } }",
       {{"@page :first", false, 1}, {"@top-left", true, 1}}},
      {"@supports (display: grid) { @media screen { .a, .b > c { x: 1; y: 2 } } }",
       {{".a, .b > c", true, 2}}},
      {"@layer base { .a { x: 1 } } @layer a, b;", {{".a", true, 1}}},
      {"a:hover { x: 1; b:focus { y: 2 } }", {{"a:hover", false, 1}, {"b:focus", true, 1}}},
      {"  .a  /* note */\n{x:1}", {{".a  /* note */", false, 1}}},
      {".a\xC2\xA0\xE3\x80\x80{x:1}", {{".a", false, 1}}},
      {".a { ; x: 1;; y: 2 }", {{".a", false, 2}}},
      {".a {}", {{".a", false, 0}}},
      // An unknown at-rule's body may mix declarations and rules, like a style rule's.
      {"@foo bar { .a { x: 1 } b: c }", {{"@foo bar", false, 1}, {".a", true, 1}}},
      {"@-webkit-keyframes k { to { x: 1 } }", {{"to", true, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const ParseOutcome<Stylesheet> out = Stylesheet::parse(c.css);
    const Stylesheet& s = *out.value;
    EXPECT_TRUE(s.clean);
    ASSERT_EQ(s.blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(at(s, s.blocks[i].selector), c.blocks[i].selector);
      EXPECT_EQ(s.blocks[i].nested, c.blocks[i].nested);
      EXPECT_EQ(s.blocks[i].declarations.size(), c.blocks[i].declarations);
    }
    expect_guarantees(s, out.diagnostics, std::string(c.css));
  }
}

TEST(CssModel, BodySpansContainNestedBodies) {
  const Stylesheet s = read(".a { x: 1; .b { y: 2; .c { z: 3 } } }");
  ASSERT_EQ(s.blocks.size(), 3u);
  EXPECT_EQ(at(s, s.blocks[0].body), "{ x: 1; .b { y: 2; .c { z: 3 } } }");
  EXPECT_EQ(at(s, s.blocks[1].body), "{ y: 2; .c { z: 3 } }");
  EXPECT_EQ(at(s, s.blocks[2].body), "{ z: 3 }");
  EXPECT_EQ(at(s, s.blocks[2].selector), ".c");
}

TEST(CssModel, EmptyPreludes) {
  // An empty prelude gives an empty selector at the body start. The rule of a top-level
  // block with no prelude begins with its own `{`, which counts as nesting.
  const Stylesheet s = read("{ x: 1 }\n.a { {y: 2} }");
  ASSERT_EQ(s.blocks.size(), 3u);
  EXPECT_EQ(s.blocks[0].selector, Span::empty_at(0));
  EXPECT_TRUE(s.blocks[0].nested);
  EXPECT_EQ(s.blocks[2].selector, Span::empty_at(14));
  EXPECT_TRUE(s.blocks[2].nested);
}

// The text of every at-rule's head that `head_text` gives, in source order.
std::vector<std::string> heads(const Stylesheet& s) {
  std::vector<std::string> out;
  for (const AtRule& a : s.at_rules)
    if (std::optional<std::string> text = head_text(s, a)) out.push_back(std::move(*text));
  return out;
}

TEST(CssModel, AtRulesAndTheBlocksInsideThem) {
  //                            0         1         2         3         4         5
  //                            012345678901234567890123456789012345678901234567890123
  const Stylesheet s = read("@layer a; @media print { .p { @supports (x) { c: d } } }");
  ASSERT_EQ(s.at_rules.size(), 3u);
  EXPECT_EQ(s.at_rules[0], (AtRule{Span{0, 8}, Span{8, 8}, false, true}));
  EXPECT_EQ(s.at_rules[1], (AtRule{Span{9, 23}, Span{23, 56}, true, false}));
  EXPECT_EQ(s.at_rules[2], (AtRule{Span{29, 44}, Span{44, 52}, true, false}));
  ASSERT_EQ(s.blocks.size(), 2u);
  // The nested `@supports` block holds `.p`'s declarations: its own rule does not count.
  EXPECT_EQ(s.blocks[0].at_rules, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(s.blocks[1].at_rules, (std::vector<std::uint32_t>{1}));

  // The head runs back to the `;`, `{` or `}` before the rule, over a `<!--` too.
  EXPECT_EQ(read("<!-- @layer a;").at_rules[0].head, (Span{0, 13}));

  const Stylesheet open = read("@media x { .a { } @media y {");
  ASSERT_EQ(open.at_rules.size(), 2u);
  EXPECT_FALSE(open.at_rules[0].closed);
  EXPECT_FALSE(open.at_rules[1].closed);
  EXPECT_FALSE(open.at_rules[1].terminated);
  EXPECT_EQ(open.blocks[0].at_rules, (std::vector<std::uint32_t>{0}));
}

TEST(CascadeSourceScan, BracesInStringsAndCommentsDoNotCount) {
  const std::string_view css = R"(@media "}" { } /* { */ @layer b { })";
  const Stylesheet s = read(css);
  ASSERT_EQ(s.at_rules.size(), 2u);
  EXPECT_EQ(s.at_rules[0].block, (Span{11, 14}));
  EXPECT_EQ(s.at_rules[1].block, (Span{32, 35}));
  EXPECT_EQ(heads(s), (std::vector<std::string>{R"(@media "}")", "@layer b"}));
}

TEST(CascadeSourceScan, Preludes) {
  struct Case {
    std::string_view css;
    std::vector<std::string> heads;
  };
  const Case cases[] = {
      {"@media /* x */ print { }", {"@media   print"}},
      {"/* lead */ @media print { }", {"@media print"}},
      {"@media/*x*//*y*/print{}", {"@media  print"}},
      {"@media '{' { }", {"@media '{'"}},
      {R"(@media "\"{" { })", {R"(@media "\"{")"}},
      {"} } @media x { }", {"@media x"}},               // stray closing braces are ignored
      {"@media x { @media y { }", {"@media y"}},        // a block still open gives nothing
      {"@media x { content: \"} @media y { }", {}},     // an unclosed string runs to the end
      {"@media x { } /* @media y { } ", {"@media x"}},  // so does an unclosed comment
      {"@media x / y { }", {"@media x / y"}},
      {"@media{ }", {"@media"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(heads(read(c.css)), c.heads);
  }
}

TEST(CascadeSourceScan, Statements) {
  struct Case {
    std::string_view css;
    std::vector<std::string> heads;
  };
  const Case cases[] = {
      {"@import url(x.css);", {"@import url(x.css)"}},
      {"/* c */ @layer a;", {}},  // comments stay in statements, so this one is hidden
      {"@layer a /* c */ ;", {"@layer a /* c */"}},
      {"  @charset \"u;tf\";\n@layer a, b;", {"@charset \"u;tf\"", "@layer a, b"}},
      {".a { color: red; @apply x; }", {"@apply x"}},
      {"color: red;", {}},
      {"@layer a", {}},  // not terminated
      {"@import 'a.css' /* ; */;", {"@import 'a.css' /* ; */"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(heads(read(c.css)), c.heads);
  }
}

TEST(CascadeSourceScan, StatementOffsetIsTheAt) {
  // The head runs from the `}` before the statement to its `;`; trimmed, it starts at the `@`.
  const std::string_view css = "a{}\n  @import 'x';";
  const Stylesheet s = read(css);
  ASSERT_EQ(s.at_rules.size(), 1u);
  EXPECT_EQ(s.at_rules[0].head, (Span{3, 17}));
  const std::string_view head = s.text_at(s.at_rules[0].head);
  EXPECT_EQ(css.find('@'), s.at_rules[0].head.start + head.find_first_not_of("\n "));
}

TEST(CascadeSourceScan, EscapedQuoteAtEndOfText) {
  // A backslash at the very end of an unclosed string must not read past the text.
  const Stylesheet s = read("@media x { y: '\\");
  ASSERT_EQ(s.at_rules.size(), 1u);
  EXPECT_FALSE(s.at_rules[0].closed);
  EXPECT_TRUE(heads(s).empty());
}

TEST(CascadeLayerOrder, FromStatementsAndBlocksInSourceOrder) {
  struct Case {
    std::string_view css;
    std::vector<std::string> layers;
  };
  const Case cases[] = {
      {"@layer base, theme; @layer utilities { } @layer theme.dark { }",
       {"base", "theme", "utilities"}},
      // A block counts where it opens, before the layers inside it.
      {"@layer a { @layer b { } } @layer c;", {"a", "b", "c"}},
      {"@layer x; @layer Y, x, , y;", {"x", "Y", "y"}},
      {"@layer a, b { }", {}},  // a block naming two layers is not a layer block
      {"@layer { .a { } }", {}},
      {"@LAYER Base;", {"Base"}},
      {"layer { } @layer z;", {"z"}},  // an element selector named `layer` is no layer
      // A comment in front of a statement hides it, as it does for every statement.
      {"/* @layer hidden; */ @layer shown;", {}},
      {"/* header */\n.a { } @layer shown;", {"shown"}},
      {"@layer a.b, c;", {"c"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(layer_order(read(c.css)), c.layers);
  }
}

TEST(CssModel, LinesCountLineFeedsOnly) {
  for (std::string_view css : {"a{x:1}\r\nb{y:2}\r\nc{z:}", "a{x:1}\nb{y:2}\nc{z:}"}) {
    SCOPED_TRACE(css);
    const ParseOutcome<Stylesheet> out = Stylesheet::parse(css);
    ASSERT_EQ(out.diagnostics.size(), 1u);
    EXPECT_EQ(out.diagnostics[0].line, 3u);
  }
  const ParseOutcome<Stylesheet> cr = Stylesheet::parse("a{x:1}\rb{y:2}\rc{z:}");
  ASSERT_EQ(cr.diagnostics.size(), 1u);
  EXPECT_EQ(cr.diagnostics[0].line, 1u);
}

TEST(CssModel, TextAt) {
  const std::string src = "a\xC3\xA9z";  // a, é (2 bytes), z
  struct Case {
    Span span;
    std::string_view text;
  };
  const Case cases[] = {
      {Span{0, 1}, "a"}, {Span{1, 3}, "\xC3\xA9"}, {Span{0, 4}, src},
      {Span{4, 4}, ""},  {Span{5, 3}, ""},         {Span{3, 5}, ""},
      {Span{2, 3}, ""},  {Span{0, 2}, ""},         {Span{5, 5}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", c.span));
    EXPECT_EQ(Stylesheet::text_at(src, c.span), c.text);
  }
  // A lone bad byte is a character of its own; offsets inside a four-byte character are not
  // boundaries.
  const std::string bad = "a\xFF\xF0\x9F\x98\x80";
  EXPECT_EQ(Stylesheet::text_at(bad, Span{1, 2}), "\xFF");
  EXPECT_EQ(Stylesheet::text_at(bad, Span{2, 6}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Stylesheet::text_at(bad, Span{2, 5}), "");
  EXPECT_EQ(Stylesheet::text_at(bad, Span{3, 6}), "");
}

TEST(CssModel, GuaranteesHoldOnRealStylesheets) {
  const std::filesystem::path dir =
      std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-real";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string css((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ParseOutcome<Stylesheet> out = Stylesheet::parse(std::move(css));
    ASSERT_TRUE(out.value);
    // Every finding on these files is a custom property left empty (`--x: ;`), which the
    // read reports as a warning, so every one of these real sheets reads clean.
    for (const Diagnostic& d : out.diagnostics) {
      EXPECT_TRUE(d.message.starts_with("the declaration `--"))
          << entry.path() << ": " << d.message;
      EXPECT_TRUE(d.message.ends_with("` has no value")) << d.message;
      EXPECT_FALSE(d.is_error()) << d.message;
    }
    EXPECT_TRUE(out.value->clean) << entry.path();
    EXPECT_FALSE(out.value->blocks.empty()) << entry.path();
    expect_guarantees(*out.value, out.diagnostics, entry.path().string());
    ++files;
  }
  EXPECT_GT(files, 0u);
}

TEST(CssModel, GuaranteesHoldOnRandomInput) {
  // Fragments that exercise the parser's recovery, glued at random, with random bytes
  // (including broken UTF-8) sprinkled in.
  // clang-format off
  const std::vector<std::string> fragments = {
      "a", ".b", "{", "}", ";", ":", " ", "\n", "\r\n", "color", "--x", "!important", "!",
      "@media", "@font-face", "@keyframes", "from", "(", ")", "[", "]", "\"", "'", "/*", "*/",
      "url(", "\\", "\xEF\xBB\xBF", "\xC3\xA9", "\xE3\x80\x80", "\xF0\x9F\x98\x80", "\xFF",
      "\xC3", "1px", ",", "&", ">", "#id", "<!--", "-->", "\t", "\xC2\xA0"
  };
  // clang-format on
  std::mt19937 rng(20261217);
  for (int round = 0; round < 3000; ++round) {
    std::string css;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      if (rng() % 10 == 0) {
        css.push_back(static_cast<char>(rng() % 256));
      } else {
        css += fragments[rng() % fragments.size()];
      }
    }
    const ParseOutcome<Stylesheet> out = Stylesheet::parse(css);
    ASSERT_TRUE(out.value);
    expect_guarantees(*out.value, out.diagnostics, fmt::format("round {}: {:?}", round, css));
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

// The reading step alone.

struct Finding {
  std::string_view message;  // a prefix of the message
  std::string_view text;     // the source text of the span
  Severity severity = Severity::Error;
};

TEST(CssScan, DiagnosticsAndTheirOrder) {
  struct Case {
    std::string_view css;
    std::vector<Finding> findings;
  };
  const Case cases[] = {
      {"a { color: red }", {}},
      // A rule cut short: the parser's finding, then the unreadable rule.
      // A top-level rule that ends before its block.
      {".b { x: 1 } .a", {{"this rule has no block", ".a"}, {kNotUnderstoodMessage, ".a"}}},
      // A stray `}` at the top level is an unreadable stretch.
      {"} .a { x: 1 }", {{"this `}` closes nothing", "}"}, {kNotUnderstoodMessage, "}"}}},
      // A rule in a declaration list cut at `;` is not understood; the declarations
      // around it still read.
      {".a { x: 1; junk; y: 2 }",
       {{"this rule has no block", "junk;"}, {kNotUnderstoodMessage, "junk;"}}},
      // The byte-order mark comes after the parser's findings, before the unreadable parts
      // and the missing values.
      {"\xEF\xBB\xBF.b { x: } .a",
       {{"this rule has no block", ".a"},
        {kByteOrderMarkMessage, "", Severity::Warning},
        {kNotUnderstoodMessage, ".a"},
        {"the declaration `x` has no value", "x:"}}},
      // Missing values block by block, after everything else.
      {".a { x: } .b { y:; z: } c",
       {{"this rule has no block", "c"},
        {kNotUnderstoodMessage, "c"},
        {"the declaration `x` has no value", "x:"},
        {"the declaration `y` has no value", "y:"},
        {"the declaration `z` has no value", "z:"}}},
      // An empty custom property is valid CSS: reported as a warning only.
      {":root { --hook: ; --x:}",
       {{"the declaration `--hook` has no value", "--hook:", Severity::Warning},
        {"the declaration `--x` has no value", "--x:", Severity::Warning}}},
      // An unclosed block is the parser's finding alone; its declarations are kept.
      {".a { x: 1", {{"this block is not closed", "{"}}},
      {"a { b: \"x\n; }", {{"a string is cut by a line break", "\"x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const Scanned out = scan(c.css);
    ASSERT_EQ(out.diagnostics.size(), c.findings.size());
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      SCOPED_TRACE(i);
      const Diagnostic& d = out.diagnostics[i];
      EXPECT_TRUE(d.message.starts_with(c.findings[i].message)) << d.message;
      EXPECT_EQ(model::Stylesheet::text_at(c.css, d.span), c.findings[i].text);
      EXPECT_EQ(d.severity, c.findings[i].severity);
      EXPECT_FALSE(d.line.has_value());
    }
  }
}

TEST(CssScan, StrayBraceInsideABlockGivesNoExtraFinding) {
  // A stray stretch inside a declaration list is reported by the parser only.
  const Scanned out = scan(".a { x: 1; } } .b { y: 2 }");
  ASSERT_EQ(out.blocks.size(), 2u);
  ASSERT_EQ(out.diagnostics.size(), 2u);
  EXPECT_EQ(out.diagnostics[0].message, "this `}` closes nothing");
  EXPECT_EQ(out.diagnostics[1].message, kNotUnderstoodMessage);
}

TEST(CssScan, TooDeepBlocksAreNotUnderstood) {
  std::string css = ".a { x: ";
  for (int i = 0; i < 300; ++i) css += "(";
  for (int i = 0; i < 300; ++i) css += ")";
  css += " }";
  const Scanned out = scan(css);
  ASSERT_EQ(out.blocks.size(), 1u);
  ASSERT_EQ(out.blocks[0].declarations.size(), 1u);
  bool not_understood = false;
  for (const Diagnostic& d : out.diagnostics)
    if (d.message == kNotUnderstoodMessage) not_understood = true;
  EXPECT_TRUE(not_understood);
}

TEST(CssScan, UnreadablePartInsideAnotherGivesTwoFindings) {
  // A rule that ends before its block, whose prelude holds brackets nested too deeply.
  std::string css = ".a { x: 1 }\n.b ";
  for (int i = 0; i < 300; ++i) css += "[";
  const Scanned out = scan(css);
  std::vector<std::string_view> texts;
  for (const Diagnostic& d : out.diagnostics)
    if (d.message == kNotUnderstoodMessage)
      texts.push_back(model::Stylesheet::text_at(css, d.span));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].starts_with(".b [[["));  // the rule first, then the part inside it
  EXPECT_TRUE(texts[1].starts_with("[") && texts[1].size() < texts[0].size());
  ASSERT_EQ(out.blocks.size(), 1u);
}

TEST(CssScan, AgreesWithParse) {
  const std::string_view css = "\xEF\xBB\xBF.a { x: 1; .b { y: } }\n} c { d: e !important }";
  const Scanned scanned = scan(css);
  const ParseOutcome<model::Stylesheet> parsed = model::Stylesheet::parse(css);
  EXPECT_EQ(scanned.blocks, parsed.value->blocks);
  ASSERT_EQ(scanned.diagnostics.size(), parsed.diagnostics.size());
  for (std::size_t i = 0; i < scanned.diagnostics.size(); ++i) {
    Diagnostic d = scanned.diagnostics[i];
    d.line = parsed.diagnostics[i].line;
    EXPECT_EQ(d, parsed.diagnostics[i]);
  }
  // The stray `}` is on line 2; the missing value, reported last, on line 1.
  EXPECT_EQ(parsed.diagnostics.front().line, 2u);
  EXPECT_EQ(parsed.diagnostics.back().line, 1u);
}

TEST(CssScan, KeepsBlocksAroundBrokenParts) {
  const Scanned out = scan(".a { x: 1 }\n.a { !!! ; }\n.b { y: 2; z: 3 }");
  ASSERT_EQ(out.blocks.size(), 3u);
  EXPECT_EQ(out.blocks[2].declarations.size(), 2u);
  EXPECT_FALSE(out.diagnostics.empty());
}

}  // namespace
}  // namespace nolda::css::model
