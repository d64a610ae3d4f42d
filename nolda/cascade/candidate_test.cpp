#include "nolda/cascade/candidate.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nolda/cascade/shorthands.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::cascade::candidate {
namespace {

TEST(CascadeLonghands, FixedOneLevelTable) {
  EXPECT_EQ(shorthands::longhands_of("border").size(), 12u);
  EXPECT_EQ(shorthands::longhands_of("border")[0], "border-top-width");
  EXPECT_EQ(shorthands::longhands_of("border")[11], "border-left-color");
  EXPECT_TRUE(shorthands::longhands_of("Margin").empty());  // case matters
  EXPECT_TRUE(shorthands::longhands_of("transition").empty());
  EXPECT_TRUE(shorthands::longhands_of("margin-top").empty());
  ASSERT_EQ(shorthands::longhands_of("inset").size(), 4u);
  EXPECT_EQ(shorthands::longhands_of("inset")[0], "top");
  EXPECT_EQ(shorthands::longhands_of("font").size(), 7u);
  EXPECT_EQ(shorthands::longhands_of("grid").size(), 6u);
}

TEST(CascadeLayerRank, NormalAndImportantRunOppositeWays) {
  const std::vector<std::string> layers = {"a", "b"};
  struct Case {
    bool important;
    std::optional<std::string_view> layer;
    std::uint64_t rank;
  };
  const Case cases[] = {
      {false, "a", 0},         {false, "b", 1},  {false, std::nullopt, 2},
      {false, "zzz", 2},       {true, "a", 2},   {true, "b", 1},
      {true, std::nullopt, 0}, {true, "zzz", 0}, {false, "A", 2},  // names are compared exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.important << " " << c.layer.value_or("(none)"));
    EXPECT_EQ(layer_rank(c.important, c.layer, layers), c.rank);
  }
  EXPECT_EQ(layer_rank(false, std::nullopt, {}), 0u);
  EXPECT_EQ(layer_rank(true, std::nullopt, {}), 0u);
}

TEST(CascadeCompetes, OverlapThroughTheShorthandTable) {
  struct Case {
    std::string_view a, b;
    std::optional<std::string> result;
  };
  const Case cases[] = {
      {"margin", "margin-top", "margin"},
      {"margin-top", "margin", "margin-top"},
      {"border", "border-color", "border"},  // two shorthands sharing longhands
      {"border-color", "border-top", "border-color"},
      {"border-top", "border-left", std::nullopt},
      {"border", "border-top-color", "border"},
      {"inset", "top", "inset"},
      {"grid", "grid-template", "grid"},
      {"color", "margin", std::nullopt},
      {"margin", "margin", std::nullopt},
      {"margin-top", "margin-left", std::nullopt},
      {"Margin", "margin-top", std::nullopt},  // exact names only
      {"--margin", "margin", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(competes(c.a, c.b), c.result);
  }
}

TEST(CascadeRankKey, ComparesMemberByMember) {
  const RankKey normal_inline = inline_key(false, 2);
  const RankKey important_inline = inline_key(true, 2);
  EXPECT_EQ(normal_inline, (RankKey{false, 2, true, {}, kInlineOrder}));
  EXPECT_EQ(important_inline, (RankKey{true, 0, true, {}, kInlineOrder}));
  // A normal inline declaration beats every normal rule declaration.
  EXPECT_LT((RankKey{false, 2, false, {9, 9, 9}, 5}), normal_inline);
  // An important inline one beats important unlayered rules but not layered ones.
  EXPECT_LT((RankKey{true, 0, false, {9, 0, 0}, 5}), important_inline);
  EXPECT_GT((RankKey{true, 1, false, {0, 0, 0}, 0}), important_inline);
  // Specificity before order.
  EXPECT_LT((RankKey{false, 0, false, {0, 0, 9}, 99}), (RankKey{false, 0, false, {0, 1, 0}, 0}));
}

TEST(CascadeReadInline, FirstStyleAttributeOnly) {
  struct Case {
    std::string_view html;
    std::vector<InlineDeclaration> expected;
  };
  // Offsets: `<p style="` is 10 bytes.
  const Case cases[] = {
      {R"(<p style="COLOR: Red; margin: 0 !important">)",
       {{"color", {17, 20}, {10, 20}, false}, {"margin", {30, 31}, {22, 42}, true}}},
      {R"(<p>)", {}},
      {R"(<p style>)", {}},
      {R"(<p style="">)", {}},
      {R"(<p style="color: red" style="margin: 0">)", {{"color", {17, 20}, {10, 20}, false}}},
      {R"(<p STYLE="color:red">)", {{"color", {16, 19}, {10, 19}, false}}},
      {R"(<p style="  ;;  ">)", {}},
      // Invalid declarations are dropped; an empty custom property is kept.
      {R"(<p style="color; margin: ; padding: !important; --x:; top: 1px">)",
       {{"--x", {52, 52}, {48, 52}, false}, {"top", {59, 62}, {54, 62}, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const tree::page::Page page = *tree::page::Page::parse(c.html).value;
    const tree::NodeIndex p = *page.document.nodes[0].first_child;
    EXPECT_EQ(read_inline(page.source, page.document, p), c.expected);
  }
  const tree::page::Page page = *tree::page::Page::parse("<p style=\"a: b\">").value;
  EXPECT_TRUE(read_inline(page.source, page.document, 99).empty());
}

TEST(CascadeTrimmedText, UnusableSpansGiveNothing) {
  const std::string_view src = "a  x \t b\xC3\xA9";
  EXPECT_EQ(trimmed_text(src, Span{1, 8}), "x \t b");
  EXPECT_EQ(trimmed_text(src, Span{5, 3}), "");
  EXPECT_EQ(trimmed_text(src, Span{0, 99}), "");
  EXPECT_EQ(trimmed_text(src, Span{0, 9}), "");  // cuts the two-byte character
}

}  // namespace
}  // namespace nolda::cascade::candidate
