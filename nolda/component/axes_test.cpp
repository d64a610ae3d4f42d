#include "nolda/component/axes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::component::axes {
namespace {

TEST(ComponentAxesTest, ParseAxes) {
  struct Case {
    std::string_view text;
    std::vector<AxisPair> pairs;
  };
  const std::vector<Case> cases = {
      {"size=s", {{"size", "s"}}},
      {"size = s", {{"size", "s"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"tone=dark, size=s", {{"size", "s"}, {"tone", "dark"}}},
      {"\u00a0size\u3000=\ts\n", {{"size", "s"}}},
      // Sorted by axis, then value; repeats kept.
      {"z=1, a=2, a=1, a=2", {{"a", "1"}, {"a", "2"}, {"a", "2"}, {"z", "1"}}},
      // Bytes compare as unsigned: "é" (0xC3...) after "z".
      {"\u00e9=1, z=1, Z=1", {{"Z", "1"}, {"z", "1"}, {"\u00e9", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto parsed = parse_axes(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(*parsed, c.pairs);
  }
}

TEST(ComponentAxesTest, ParseAxesQuotesTheWholeText) {
  for (std::string_view text :
       {"size=s,", "", "=s", "size=", "size", "size=s, , tone=d", " = ", "size=s,tone"}) {
    SCOPED_TRACE(std::string(text));
    const auto parsed = parse_axes(text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message,
              "data-nolda-variant \"" + std::string(text) + "\" is not axis=value, axis=value");
  }
}

TEST(ComponentAxesTest, AxesText) {
  EXPECT_EQ(axes_text(std::vector<AxisPair>{}), "");
  EXPECT_EQ(axes_text(std::vector<AxisPair>{{"size", "s"}}), "size=s");
  EXPECT_EQ(axes_text(std::vector<AxisPair>{{"tone", "dark"}, {"size", "s"}}), "tone=dark, size=s");
  // Writing a parsed text reads back the same pairs.
  const auto parsed = parse_axes(" tone = dark ,size=s");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parse_axes(axes_text(*parsed)), parsed);
}

TEST(ComponentAxesTest, WriteAxes) {
  const std::vector<std::string> order = {"tone", "size"};
  EXPECT_EQ(
      write_axes(order, std::vector<AxisPair>{{"size", "s"}, {"extra", "x"}, {"tone", "dark"}}),
      "tone=dark, size=s, extra=x");
  // Same position keeps the given order, also among axes that are not in the list.
  EXPECT_EQ(write_axes(order,
                       std::vector<AxisPair>{
                           {"z", "1"}, {"size", "m"}, {"a", "2"}, {"size", "l"}, {"tone", "x"}}),
            "tone=x, size=m, size=l, z=1, a=2");
  EXPECT_EQ(write_axes({}, std::vector<AxisPair>{{"b", "1"}, {"a", "2"}}), "b=1, a=2");
}

TEST(ComponentAxesTest, CheckName) {
  struct Case {
    std::string_view noun;
    std::string text;
    std::string expected;  // the trimmed text, or the sentence
    bool ok;
  };
  const std::string forty(40, 'x');
  std::string forty_wide;
  for (int i = 0; i < 40; ++i) forty_wide += "\u00e9";
  const std::vector<Case> cases = {
      {"a property name", "  Size\t", "Size", true},
      {"a value", "small one", "small one", true},
      {"a property name", "", "a property name can't be empty", false},
      {"a value", " \u00a0\u2003 ", "a value can't be empty", false},
      {"a property name", "a,b", "a property name can't contain , or =", false},
      {"a value", "a=b", "a value can't contain , or =", false},
      {"a value", forty, forty, true},
      {"a value", forty + "x", "a value is longer than 40 characters", false},
      {"a property name", " " + forty + " ", forty, true},
      {"a value", forty_wide, forty_wide, true},
      {"a value", forty_wide + "\u00e9", "a value is longer than 40 characters", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto checked = check_name(c.noun, c.text);
    ASSERT_EQ(checked.has_value(), c.ok);
    EXPECT_EQ(c.ok ? *checked : checked.error().message, c.expected);
  }
}

}  // namespace
}  // namespace nolda::component::axes
