#include "nolda/cascade/rules.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace nolda::cascade::rules {
namespace {

using css::model::Block;
using css::model::Stylesheet;

Stylesheet read(std::string_view css) { return *Stylesheet::parse(css).value; }

// The index of the first block whose selector text is `selector`.
std::optional<std::size_t> block_named(const Stylesheet& sheet, std::string_view selector) {
  for (std::size_t i = 0; i < sheet.blocks.size(); ++i) {
    if (sheet.text_at(sheet.blocks[i].selector) == selector) return i;
  }
  return std::nullopt;
}

TEST(CascadeConditionOf, OneAtRule) {
  struct Case {
    std::string_view prelude;
    Condition condition;
  };
  const Case cases[] = {
      {"@media screen and (min-width: 600px)", Media{"screen and (min-width: 600px)"}},
      {"@MEDIA Screen", Media{"Screen"}},
      {"@media(min-width:1px)", Media{"(min-width:1px)"}},
      {"@media", Media{""}},
      {"@layer base", Layer{"base"}},
      {"@layer Base ", Layer{"Base"}},
      {"@layer", Layer{std::nullopt}},
      {"@layer theme.dark", Unsupported{"@layer"}},
      {"@container (min-width: 1px)", Unsupported{"@container"}},
      {"@container card (min-width: 1px)", Unsupported{"@container"}},
      {"@supports (display: grid)", Unsupported{"@supports"}},
      {"@SUPPORTS(display: grid)", Unsupported{"@supports"}},
      {"@scope (.card)", Unsupported{"@scope"}},
      {"@keyframes spin", Unsupported{"@keyframes"}},
      {"@Starting-Style", Unsupported{"@starting-style"}},
      {"@document url(x)", Unsupported{"@document"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prelude);
    EXPECT_EQ(condition_of(c.prelude), c.condition);
  }
}

Block block(std::uint32_t start, std::uint32_t end, Span selector = {}) {
  return Block{{}, selector, Span{start, end}, false};
}

TEST(CascadeInnermostStyleRule, PicksTheInnermostStrictlyEnclosingStyleBlock) {
  //                            0         1         2         3
  //                            0123456789012345678901234567890123
  const std::string_view src = ".p { @media x { .q { .a { } } } }";
  const std::vector<Block> blocks = {
      block(3, 33, {0, 2}),     // .p
      block(14, 31, {5, 13}),   // @media x
      block(19, 29, {16, 18}),  // .q
      block(24, 27, {21, 23}),  // .a
  };
  struct Case {
    Span range;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {{24, 27}, 2},            // .a lies in .q
      {{19, 29}, 0},            // .q lies in .p: the @media block is no style rule
      {{3, 33}, std::nullopt},  // .p lies in nothing
      {{25, 25}, 3},            // an empty range inside .a's braces
      {{24, 26}, 2},            // sharing a start is not strict enclosure
      {{4, 33}, std::nullopt},  // sharing an end is not either
      {{0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", c.range));
    EXPECT_EQ(innermost_style_rule(src, blocks, c.range), c.found);
  }
}

TEST(CascadeInnermostStyleRule, EmptySelectorCountsAndEqualStartsTakeTheLater) {
  const std::string_view src = "   {   {  }  }";
  const std::vector<Block> blocks = {block(3, 14), block(7, 11), block(3, 14)};
  EXPECT_EQ(innermost_style_rule(src, blocks, Span{8, 9}), 1u);
  EXPECT_EQ(innermost_style_rule(src, blocks, Span{7, 11}), 2u);
  EXPECT_EQ(innermost_style_rule(src, {}, Span{7, 11}), std::nullopt);
}

TEST(CascadeConditionsOf, StyleRules) {
  struct Case {
    std::string_view css;
    std::string_view rule;  // the selector text of the block asked about
    std::vector<Condition> conditions;
  };
  const Case cases[] = {
      {".a { color: red }", ".a", {}},
      {"@media screen and (min-width: 600px) { .a { color: red } }",
       ".a",
       {Media{"screen and (min-width: 600px)"}}},
      {"@supports (display: grid) { @media print { .a { color: red } } }",
       ".a",
       {Unsupported{"@supports"}, Media{"print"}}},
      {"@layer base { .a { color: red } }", ".a", {Layer{"base"}}},
      {"@layer { .a { color: red } }", ".a", {Layer{std::nullopt}}},
      {"@layer theme.dark { .a { color: red } }", ".a", {Unsupported{"@layer"}}},
      {"@layer a { @layer b { .a { color: red } } }",
       ".a",
       {Unsupported{"@layer"}, Unsupported{"@layer"}}},
      {"@layer a { @media print { .a { color: red } } }", ".a", {Layer{"a"}, Media{"print"}}},
      {"@container (min-width: 1px) { .a { color: red } }", ".a", {Unsupported{"@container"}}},
      {"@scope (.card) { .a { color: red } }", ".a", {Unsupported{"@scope"}}},
      {"@starting-style { .a { color: red } }", ".a", {Unsupported{"@starting-style"}}},
      {"@keyframes spin { from { opacity: 0 } }", "from", {Unsupported{"@keyframes"}}},
      {".p { color: red; .a { color: blue } }", ".a", {Unsupported{"nesting"}}},
      {".p { color: red; .a { color: blue } }", ".p", {}},
      {"@media print { .p { .a { color: blue } } }",
       ".a",
       {Media{"print"}, Unsupported{"nesting"}}},
      {".p { @layer x { .a { color: blue } } }", ".a", {Unsupported{"nesting"}, Layer{"x"}}},
      {"/* @media print { */ .a { color: red }", ".a", {}},
      {"@media print { } .a { color: red }", ".a", {}},
      {"@media \"{\" { .a { color: red } }", ".a", {Media{"\"{\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const Stylesheet sheet = read(c.css);
    const auto rule = block_named(sheet, c.rule);
    ASSERT_TRUE(rule.has_value());
    EXPECT_EQ(conditions_of(sheet, *rule), c.conditions);
  }
}

TEST(CascadeConditionsOf, DeclarationsInsideANestedAtRule) {
  struct Case {
    std::string_view css;
    std::string_view rule;
    std::string_view at_rule;  // the selector text of the at-rule block nested in `rule`
    std::vector<Condition> conditions;
  };
  const Case cases[] = {
      {".p { @media (min-width: 1px) { color: red } }",
       ".p",
       "@media (min-width: 1px)",
       {Media{"(min-width: 1px)"}}},
      {"@supports (x: y) { .p { @media print { color: red } } }",
       ".p",
       "@media print",
       {Unsupported{"@supports"}, Media{"print"}}},
      {".p { @media print { @supports (x: y) { color: red } } }",
       ".p",
       "@supports (x: y)",
       {Media{"print"}, Unsupported{"@supports"}}},
      {".o { .p { @media print { color: red } } }",
       ".p",
       "@media print",
       {Unsupported{"nesting"}, Media{"print"}}},
      {"@layer a { .p { @layer b { color: red } } }",
       ".p",
       "@layer b",
       {Unsupported{"@layer"}, Unsupported{"@layer"}}},
      {".p { @layer b { color: red } }", ".p", "@layer b", {Layer{"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const Stylesheet sheet = read(c.css);
    const auto rule = block_named(sheet, c.rule);
    const auto at = block_named(sheet, c.at_rule);
    ASSERT_TRUE(rule.has_value());
    ASSERT_TRUE(at.has_value());
    const NestedAtRule nested{sheet.blocks[*at].body, sheet.text_at(sheet.blocks[*at].selector)};
    EXPECT_EQ(conditions_of(sheet, *rule, nested), c.conditions);
  }
}

TEST(CascadeConditionsOf, OutOfRangeRuleHasNoConditions) {
  const Stylesheet sheet = read("@media print { .a { color: red } }");
  EXPECT_TRUE(conditions_of(sheet, 99).empty());
}

// The one-sweep index answers every block exactly as the single questions do.
void expect_index_agrees(const Stylesheet& sheet) {
  const std::string_view source = sheet.source;
  const auto& blocks = sheet.blocks;
  const ConditionIndex index(sheet);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    SCOPED_TRACE(b);
    const auto parent = innermost_style_rule(source, blocks, blocks[b].body);
    ASSERT_EQ(index.innermost_style_rule(b), parent);
    ASSERT_EQ(index.conditions_of(b), conditions_of(sheet, b));
    if (parent) {
      const std::string_view prelude = sheet.text_at(blocks[b].selector);
      const NestedAtRule nested{blocks[b].body, prelude};
      ASSERT_EQ(index.conditions_of(*parent, b, prelude), conditions_of(sheet, *parent, nested));
    }
  }
  EXPECT_TRUE(index.conditions_of(blocks.size()).empty());
}

TEST(CascadeConditionIndex, AgreesWithTheSingleQuestions) {
  const char* const sheets[] = {
      "",
      ".a { color: red }",
      "@media print { .a { x: 1 } @supports (display: grid) { .b { x: 2 } } } .c { x: 3 }",
      "@layer base { @layer inner { .a { x: 1 } } } @layer x { .b { y: 2 } }",
      ".card { x: 1; &:hover { x: 2 } @media (min-width: 600px) { x: 3; .t { x: 4 } } }",
      "@media screen { .a { x: 1; .b { x: 2; @container (width > 1px) { x: 3 } } } }",
      "/* @media x { */ .a { x: 1 } @media print { /* } */ .b { x: 2 } }",
      "@media print { .a { x: 1 }",        // unclosed at-rule
      ".a { x: 1; .b { y: 2; @media x {",  // unclosed to the end
      "@keyframes k { from { o: 0 } to { o: 1 } } @font-face { font-family: X }",
      "{ x: 1 } @media x { { y: 2 } }",
      "@scope (.a) to (.b) { img { x: 1 } } @starting-style { .c { o: 0 } }",
  };
  for (const char* css : sheets) {
    SCOPED_TRACE(css);
    expect_index_agrees(read(css));
  }
}

TEST(CascadeConditionIndex, AgreesOnRealStylesheets) {
  const auto dir = std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-real";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string css((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    expect_index_agrees(read(css));
  }
}

}  // namespace
}  // namespace nolda::cascade::rules
