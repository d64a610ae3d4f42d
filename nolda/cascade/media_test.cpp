#include "nolda/cascade/media.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace nolda::cascade::media {
namespace {

TEST(CascadeMediaSplitTopLevel, KeepsEmptyPartsAndNestedSeparators) {
  struct Case {
    std::string_view text;
    char separator;
    std::vector<std::string_view> parts;
  };
  const Case cases[] = {
      {"a, b", ',', {"a", "b"}},
      {"a,,b", ',', {"a", "", "b"}},
      {"", ',', {""}},
      {" (a, b) , c ", ',', {"(a, b)", "c"}},
      {"a) , b", ',', {"a)", "b"}},
      {"(a , b", ',', {"(a , b"}},
      {"x;y", ';', {"x", "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_top_level(c.text, c.separator), c.parts);
  }
}

TEST(CascadeMediaParsePx, Lengths) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> px;
  };
  const Case cases[] = {
      {"0", 0u},
      {"0px", 0u},
      {"600px", 600u},
      {"+600px", 600u},
      {"600 px", 600u},
      {"4294967295px", 4294967295u},
      {"4294967296px", std::nullopt},
      {"99999999999999999999999px", std::nullopt},
      {"600.5px", std::nullopt},
      {"-1px", std::nullopt},
      {"+px", std::nullopt},
      {"px", std::nullopt},
      {"40em", std::nullopt},
      {"600", std::nullopt},
      {"600PX", std::nullopt},
      {"00", std::nullopt},
      {"1e3px", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome<std::uint32_t> got = parse_px(c.text);
    ASSERT_EQ(got.has_value(), c.px.has_value());
    if (c.px) {
      EXPECT_EQ(*got, *c.px);
    }
  }
}

TEST(CascadeMediaCompare, OperatorsReadLeftToRight) {
  struct Case {
    std::string_view left, op, right;
    std::uint32_t width;
    std::optional<bool> holds;
  };
  const Case cases[] = {
      {"600px", "<", "width", 601, true},          {"600px", "<", "width", 600, false},
      {"width", "<", "600px", 599, true},          {"width", "<", "600px", 600, false},
      {"width", "<=", "600px", 600, true},         {"width", ">=", "600px", 600, true},
      {"width", ">", "600px", 600, false},         {"600px", ">=", "width", 600, true},
      {"width", "=", "600px", 600, std::nullopt},  {"width", "=>", "600px", 600, std::nullopt},
      {"width", "<", "width", 600, std::nullopt},  {"600px", "<", "700px", 600, std::nullopt},
      {"height", "<", "600px", 600, std::nullopt}, {"width", "<", "40em", 600, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {} at {}", c.left, c.op, c.right, c.width));
    const Outcome<bool> got = compare(c.left, c.op, c.right, c.width);
    ASSERT_EQ(got.has_value(), c.holds.has_value());
    if (c.holds) {
      EXPECT_EQ(*got, *c.holds);
    }
  }
}

TEST(CascadeMediaEvaluate, QueryLists) {
  struct Case {
    std::string_view query;
    std::uint32_t width;
    std::optional<bool> holds;  // none: cannot be decided
  };
  const Case cases[] = {
      {"print", 800, false},
      {"screen", 800, true},
      {"all", 0, true},
      {"SCREEN", 800, true},
      {"screen and (min-width: 600px)", 600, true},
      {"screen and (min-width: 600px)", 599, false},
      {"(max-width: 600px)", 600, true},
      {"(max-width: 600px)", 601, false},
      {"(width: 600px)", 600, true},
      {"(width: 600px)", 601, false},
      {"(MIN-WIDTH:600PX)", 600, true},
      {"( min-width : 600px )", 600, true},
      {"(min-width: 0)", 0, true},
      {"(width >= 40em)", 800, std::nullopt},
      {"(min-width: 600.5px)", 800, std::nullopt},
      {"(width = 600px)", 600, std::nullopt},
      {"(min-height: 600px)", 800, std::nullopt},
      {"not print", 800, true},
      {"not screen", 800, false},
      {"not screen and (max-width: 100px)", 800, true},
      {"only screen", 800, true},
      {"only", 800, std::nullopt},
      {"not", 800, std::nullopt},
      {"", 800, std::nullopt},
      {"   ", 800, std::nullopt},
      {"tv", 800, std::nullopt},
      {"(400px <= width <= 800px)", 400, true},
      {"(400px <= width <= 800px)", 800, true},
      {"(400px <= width <= 800px)", 801, false},
      {"(400px <= width <= 800px)", 399, false},
      {"(400px < width < 800px)", 400, false},
      {"(width > 600px)", 601, true},
      {"(600px < width)", 601, true},
      {"(600px < width)", 600, false},
      {"(400px <= height <= 800px)", 500, std::nullopt},
      {"(400px <= width)(x)", 500, std::nullopt},
      {"(width>=600px)", 600, std::nullopt},  // a range needs its words apart
      {"(max-width: 600px), print", 500, true},
      {"(max-width: 600px), print", 700, false},
      {"(max-width: 600px), tv", 500, std::nullopt},  // a failing query spoils the list
      {"print, tv", 500, std::nullopt},
      {"screen,", 500, std::nullopt},
      {"screen and", 500, std::nullopt},
      {"screen (min-width: 1px)", 500, std::nullopt},
      {"screen or (min-width: 1px)", 500, std::nullopt},
      {"(min-width: 1px) and screen", 500, std::nullopt},
      {"screen and print", 500, std::nullopt},
      {"(min-width: 1px) and (max-width: 600px)", 500, true},
      {"(min-width: 1px) and (max-width: 600px)", 700, false},
      {"(min-width: 1px) and (max-width: 600px) and", 500, std::nullopt},
      {"(not (min-width: 1px))", 500, std::nullopt},
      {"((min-width: 1px))", 500, std::nullopt},
      {"()", 500, std::nullopt},
      {"(", 500, std::nullopt},
      {"(color)", 500, std::nullopt},
      {"screen\tand\n(min-width: 1px)", 500, true},
      {"print and (min-width: 1px)", 500, false},
      {"print and (min-width: 1em)", 500, std::nullopt},  // features are still read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("`{}` at {}", c.query, c.width));
    const Outcome<bool> got = evaluate(c.query, c.width);
    ASSERT_EQ(got.has_value(), c.holds.has_value());
    if (c.holds) {
      EXPECT_EQ(*got, *c.holds);
    }
  }
}

TEST(CascadeMediaEvaluate, RangeStopsAtAFalseLowerBound) {
  // The upper bound is only read when the lower one holds.
  EXPECT_EQ(evaluate("(900px <= width <= 8em)", 800), Outcome<bool>(false));
  EXPECT_FALSE(evaluate("(400px <= width <= 8em)", 800).has_value());
}

}  // namespace
}  // namespace nolda::cascade::media
