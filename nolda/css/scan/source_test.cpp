#include "nolda/css/scan/source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::css::scan::source {
namespace {

std::vector<std::string> preludes(const SourceScan& scan) {
  std::vector<std::string> out;
  for (const ScannedBlock& b : scan.blocks) out.push_back(b.prelude);
  return out;
}

std::vector<std::string> texts(const SourceScan& scan) {
  std::vector<std::string> out;
  for (const Statement& s : scan.statements) out.push_back(s.text);
  return out;
}

TEST(CascadeSourceScan, BracesInStringsAndCommentsDoNotCount) {
  const std::string_view css = R"(a { color: "}" } /* { */ b { })";
  const SourceScan scan = scan_source(css);
  ASSERT_EQ(scan.blocks.size(), 2u);
  EXPECT_EQ(scan.blocks[0], (ScannedBlock{"a", 2, 16}));
  EXPECT_EQ(scan.blocks[1], (ScannedBlock{"b", 27, 30}));
  EXPECT_TRUE(scan.statements.empty());
}

TEST(CascadeSourceScan, InnerBlocksComeBeforeOuter) {
  //                        0         1         2         3
  //                        0123456789012345678901234567890123456
  const std::string_view css = "@media print { .a { x: y } .b { } }";
  const SourceScan scan = scan_source(css);
  ASSERT_EQ(scan.blocks.size(), 3u);
  EXPECT_EQ(scan.blocks[0], (ScannedBlock{".a", 18, 26}));
  EXPECT_EQ(scan.blocks[1], (ScannedBlock{".b", 30, 33}));
  EXPECT_EQ(scan.blocks[2], (ScannedBlock{"@media print", 13, 35}));
}

TEST(CascadeSourceScan, Preludes) {
  struct Case {
    std::string_view css;
    std::vector<std::string> preludes;
  };
  const Case cases[] = {
      {".a /* x */ .b { }", {".a   .b"}},
      {"/* lead */ .a { }", {".a"}},
      {".a/*x*//*y*/.b{}", {".a  .b"}},
      {"a[title='{'] { }", {"a[title='{']"}},
      {R"(a[title="\"{"] { })", {R"(a[title="\"{"])"}},
      {"x; y { } z", {"y"}},
      {"} } .a { }", {".a"}},            // stray closing braces are ignored
      {".a { .b { }", {".b"}},           // a block still open is not recorded
      {".a { content: \"} .b { }", {}},  // an unclosed string runs to the end
      {".a { } /* .b { } ", {".a"}},     // so does an unclosed comment
      {".a / .b { }", {".a / .b"}},      // a lone slash is an ordinary character
      {"{ }", {""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(preludes(scan_source(c.css)), c.preludes);
  }
}

TEST(CascadeSourceScan, Statements) {
  struct Case {
    std::string_view css;
    std::vector<std::string> texts;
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
    EXPECT_EQ(texts(scan_source(c.css)), c.texts);
  }
}

TEST(CascadeSourceScan, StatementOffsetIsTheAt) {
  const std::string_view css = "a{}\n  @import 'x';";
  const SourceScan scan = scan_source(css);
  ASSERT_EQ(scan.statements.size(), 1u);
  EXPECT_EQ(scan.statements[0].start, 6u);
  EXPECT_EQ(css[scan.statements[0].start], '@');
}

TEST(CascadeSourceScan, EscapedQuoteAtEndOfText) {
  // A backslash at the very end of an unclosed string must not read past the text.
  const SourceScan scan = scan_source(".a { x: '\\");
  EXPECT_TRUE(scan.blocks.empty());
}

TEST(CascadeAtRuleParts, SplitsNameAndRest) {
  struct Case {
    std::string_view prelude;
    std::string name;
    std::string_view rest;
  };
  const Case cases[] = {
      {"@MEDIA screen", "media", "screen"},
      {"@media(min-width:1px)", "media", "(min-width:1px)"},
      {"@media   (a)  and (b)  ", "media", "(a)  and (b)"},
      {"@@layer a", "layer", "a"},
      {"@layer", "layer", ""},
      {"@font-face", "font-face", ""},
      {"@Supports\u00a0(x)", "supports", "(x)"},  // no-break space is white space
      {"layer base", "layer", "base"},
      {"", "", ""},
      {"@", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prelude);
    const AtRuleParts parts = at_rule_parts(c.prelude);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.rest, c.rest);
  }
}

TEST(CascadeAtRuleParts, RestIsASliceOfThePrelude) {
  const std::string prelude = "@media  screen ";
  const AtRuleParts parts = at_rule_parts(prelude);
  EXPECT_EQ(parts.rest.data(), prelude.data() + 8);
}

TEST(CascadeSplitSelectorList, SplitsAtTopLevelCommas) {
  struct Case {
    std::string_view list;
    std::vector<std::string_view> parts;
  };
  const Case cases[] = {
      {R"(a, b[title="x,y"], :is(c, d))", {"a", R"(b[title="x,y"])", ":is(c, d)"}},
      {"a,,b", {"a", "b"}},
      {" a , b ", {"a", "b"}},
      {"", {}},
      {" , ", {}},
      {R"(a[x='\',']  , b)", {R"(a[x='\','])", "b"}},
      {"a\\,b, c", {"a\\", "b", "c"}},  // outside quotes a backslash is ordinary
      {"a), b", {"a)", "b"}},           // depth never falls below zero
      {":not([x], y), z", {":not([x], y)", "z"}},
      {":is(a, b", {":is(a, b"}},  // unclosed parenthesis swallows the rest
      {"a[x=\"unclosed, b", {"a[x=\"unclosed, b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(split_selector_list(c.list), c.parts);
  }
}

TEST(CascadeLayerOrder, FromStatementsAndBlocksInSourceOrder) {
  struct Case {
    std::string_view css;
    std::vector<std::string> layers;
  };
  const Case cases[] = {
      {"@layer base, theme; @layer utilities { } @layer theme.dark { }",
       {"base", "theme", "utilities"}},
      // A block is found at its closing brace but ordered by its opening one.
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
    EXPECT_EQ(layer_order(scan_source(c.css)), c.layers);
  }
}

}  // namespace
}  // namespace nolda::css::scan::source
