#include "nolda/css/scope_values.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ostream>

namespace nolda::css::scope_values {

void PrintTo(const VarUse& u, std::ostream* os) {
  *os << "{" << u.name << (u.has_fallback ? ", fallback}" : "}");
}

namespace {

using model::Stylesheet;

Stylesheet sheet_of(std::string_view css) { return *Stylesheet::parse(css).value; }

TEST(ScopeValues, MarksOfBlocks) {
  const Stylesheet s = sheet_of(R"(:root { --a: 1 }
[data-design-system="x"] { --a: 2 }
@media print { :root { --a: 3 } }
:root, html { --a: 4 }
.a { --a: 5 })");
  ASSERT_EQ(s.blocks.size(), 5u);
  const std::optional<Marks> expected[] = {Marks{}, Marks{"x"}, std::nullopt, std::nullopt,
                                           std::nullopt};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(marks_of_block(s.source, s.blocks[i]), expected[i]);
  }
}

TEST(ScopeValues, WinnersAndValues) {
  //                                    0         1         2         3         4
  //                                    01234567890123456789012345678901234567890123
  const Stylesheet s = sheet_of(R"(:root { --a: red; --b : var(--a); color: x }
@media print { :root { --a: green } }
[data-design-system="x"] { --a: red !important; --a: blue; --c: var(--b) }
[data-design-system="y"] { --a: black })");
  const Winners root = winners(s, std::nullopt);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root.at("--a").value, (Span{13, 16}));
  EXPECT_EQ(root.at("--b").value, (Span{24, 32}));

  const Values rv = Values::of(s, std::nullopt);
  EXPECT_EQ(rv.own_values, (ValueMap{{"--a", "red"}, {"--b", "var(--a)"}}));
  EXPECT_EQ(rv.root_values, std::nullopt);

  const Values xv = Values::of(s, "x");
  // Importance holds inside a design-system block: the important red stays.
  EXPECT_EQ(xv.own_values, (ValueMap{{"--a", "red"}, {"--c", "var(--b)"}}));
  EXPECT_EQ(xv.root_values, rv.own_values);
  EXPECT_EQ(xv.get("--b"), "var(--a)");  // from the root
  EXPECT_EQ(xv.get("--z"), std::nullopt);
  EXPECT_EQ(xv.resolved("--c"), "red");
  EXPECT_EQ(xv.points_at("--c"), "--b");
  EXPECT_EQ(xv.points_at("--a"), std::nullopt);
  EXPECT_EQ(xv.points_at("--z"), std::nullopt);

  EXPECT_EQ(Values::of(s, "y").own_values, (ValueMap{{"--a", "black"}}));
  EXPECT_TRUE(Values::of(s, "none").own_values.empty());
}

TEST(ScopeValues, WinnerRuleKeepsEarlierImportant) {
  const struct {
    const char* css;
    const char* value;
  } cases[] = {
      {":root { --a: 1; --a: 2 }", "2"},
      {":root { --a: 1 !important; --a: 2 }", "1"},
      {":root { --a: 1 !important; --a: 2 !important }", "2"},
      {":root { --a: 1; --a: 2 !important }", "2"},
      {":root { --a: 1 !important } :root { --a: 2 }", "1"},
      {R"(:root { --a\62 c: 1; --abc: 2 })", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.css);
    const Values v = Values::of(sheet_of(c.css), std::nullopt);
    if (c.value) {
      EXPECT_EQ(v.get("--a"), c.value);
    } else {
      EXPECT_EQ(v.own_values, (ValueMap{{"--abc", "2"}}));
    }
  }
}

std::string chain(int aliases) {
  std::string css = ":root {";
  for (int i = 0; i < aliases; ++i) css += fmt::format(" --v{}: var(--v{});", i, i + 1);
  return css + fmt::format(" --v{}: red }}", aliases);
}

TEST(ScopeValues, Resolved) {
  EXPECT_EQ(Values::of(sheet_of(chain(15)), std::nullopt).resolved("--v0"), "red");
  EXPECT_EQ(Values::of(sheet_of(chain(16)), std::nullopt).resolved("--v0"), std::nullopt);
  EXPECT_EQ(Values::of(sheet_of(chain(16)), std::nullopt).resolved("--v1"), "red");

  const Values cycle = Values::of(sheet_of(":root { --a: var(--b); --b: var(--a) }"), std::nullopt);
  EXPECT_EQ(cycle.resolved("--a"), std::nullopt);

  const Values v =
      Values::of(sheet_of(":root { --a: var(--b, red); --c: var(--d); --e: calc(var(--a) * 2) }"),
                 std::nullopt);
  EXPECT_EQ(v.resolved("--a"), "var(--b, red)");
  EXPECT_EQ(v.points_at("--a"), std::nullopt);
  EXPECT_EQ(v.points_at("--c"), "--d");
  EXPECT_EQ(v.resolved("--c"), std::nullopt);  // the chain reaches an undeclared name
  EXPECT_EQ(v.resolved("--e"), "calc(var(--a) * 2)");
  EXPECT_EQ(v.resolved("--nothing"), std::nullopt);
}

TEST(ScopeValues, GivesTheSame) {
  const Stylesheet a = sheet_of(R"(:root { --r: 1 } [data-design-system="x"] { --a: 1 })");
  const Stylesheet b = sheet_of(R"(:root { --r: 2 } [data-design-system="x"] { --a: 1 })");
  const Stylesheet c = sheet_of(R"([data-design-system="x"] { --a: 1; --b: 2 })");
  const Stylesheet d = sheet_of(R"([data-design-system="x"] { --a: 2 })");
  EXPECT_TRUE(Values::of(a, "x").gives_the_same(Values::of(b, "x")));
  EXPECT_FALSE(Values::of(a, "x") == Values::of(b, "x"));
  EXPECT_FALSE(Values::of(a, "x").gives_the_same(Values::of(c, "x")));
  EXPECT_FALSE(Values::of(c, "x").gives_the_same(Values::of(a, "x")));
  EXPECT_FALSE(Values::of(a, "x").gives_the_same(Values::of(d, "x")));
}

TEST(ScopeValues, Declared) {
  const Stylesheet s = sheet_of(
      "[data-design-system=\"b\"] { --z: 1 }\n:root {  color :  red ; --a:/*c*/ 1 }\n"
      "[data-design-system=\"a\"] { --y: 2 }\n.q { --q: 3 }\n:root { --b: 2 }");
  const Declared d = declared(s);
  const Declared expected = {
      {Marks{}, {{"color", "red"}, {"--a", "1"}, {"--b", "2"}}},
      {Marks{"a"}, {{"--y", "2"}}},
      {Marks{"b"}, {{"--z", "1"}}},
  };
  EXPECT_EQ(d, expected);
  EXPECT_EQ(d.begin()->first, Marks{});
}

TEST(ScopeValues, VarUses) {
  const std::pair<const char*, std::vector<VarUse>> cases[] = {
      {"var(--a)", {{"--a", false}}},
      {"var( /*c*/ --a /*d*/ )", {{"--a", false}}},
      {"var(--a,)", {{"--a", true}}},
      {"var(--a, red)", {{"--a", true}}},
      {"var(--a red)", {{"--a", true}}},
      {"var()", {}},
      {"var(1px)", {}},
      {"var(x)", {{"x", false}}},
      {"VAR(--x)", {{"--x", false}}},
      {R"(var(--a\62 ))", {{"--ab", false}}},
      {"var(--a", {{"--a", false}}},
      {"var(--a, var(--b)) calc(var(--c) * 2) [var(--d)] {var(--e)}",
       {{"--a", true}, {"--b", false}, {"--c", false}, {"--d", false}, {"--e", false}}},
      {"var(--a, var(--b, var(--c)))", {{"--a", true}, {"--b", true}, {"--c", false}}},
      {"'var(--a)' /* var(--b) */", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(var_uses(text), expected);
  }
}

TEST(ScopeValues, UsedVariables) {
  using Set = std::set<std::string>;
  const std::pair<const char*, Set> cases[] = {
      {"var(--a, var(--b)) calc(var(--c) * 2) var(--a)", {"--a", "--b", "--c"}},
      {"red", {}},
      {"VAR(--x)", {"--x"}},
      {"var(x)", {"x"}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(used_variables(text), expected);
  }
}

}  // namespace
}  // namespace nolda::css::scope_values
