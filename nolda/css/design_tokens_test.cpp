#include "nolda/css/design_tokens.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace nolda::css::design_tokens {

void PrintTo(const TokenDefinition& d, std::ostream* os) {
  *os << "{" << d.name << ": \"" << d.value << "\"}";
}

namespace {

using Defs = std::vector<TokenDefinition>;
using Names = std::vector<std::string>;

Defs read(std::string_view css) {
  return root_token_definitions(*model::Stylesheet::parse(css).value);
}

TEST(DesignTokens, RootDefinitions) {
  const std::pair<const char*, Defs> cases[] = {
      {":root { --a: 1; --b: 2; --a: 3 }", {{"--a", "3"}, {"--b", "2"}}},
      {":root { --a: ; color: red }", {}},
      {".x { --a: 1 }", {}},
      {"@media print { :root { --a: 1 } }", {{"--a", "1"}}},
      {" :root { --a:  calc(1px + 2px)  !important ; --b:x }",
       {{"--a", "calc(1px + 2px)"}, {"--b", "x"}}},
      {":root { --a: 1 } .y { --b: 2 } :root { --c: 3; --a: 4 }", {{"--a", "4"}, {"--c", "3"}}},
      // Names are kept as written: an escaped name is its own token here.
      {R"(:root { --a\62 c: 1; --abc: 2 })", {{R"(--a\62 c)", "1"}, {"--abc", "2"}}},
      {":root, html { --a: 1 } :ROOT { --b: 2 }", {}},
      {":root { -a: 1; --: 2 }", {{"--", "2"}}},
  };
  for (const auto& [css, expected] : cases) {
    SCOPED_TRACE(css);
    EXPECT_EQ(read(css), expected);
  }
}

Names names_of(const Defs& defs) {
  Names out;
  for (const auto& d : defs) out.push_back(d.name);
  return out;
}

TEST(DesignTokens, Closure) {
  const struct {
    Defs definitions;
    Names roots;
    Names expected;
  } cases[] = {
      {{{"--a", "var(--b)"}, {"--b", "var(--c)"}, {"--c", "1"}}, {"--a"}, {"--c", "--b", "--a"}},
      // Used tokens are visited in name order, each once.
      {{{"--a", "var(--z) var(--m) var(--z)"}, {"--m", "1"}, {"--z", "var(--m)"}},
       {"--a"},
       {"--m", "--z", "--a"}},
      {{{"--a", "1"}}, {"--a", "--a"}, {"--a"}},
      {{{"--a", "var(--undefined, 1px)"}}, {"--nope", "--a"}, {"--a"}},
      {{{"--a", "calc(var(--b) * 2)"}, {"--b", "2px"}, {"--c", "var(--a)"}},
       {"--c", "--b"},
       {"--b", "--a", "--c"}},
      // Fallbacks are uses too.
      {{{"--a", "var(--x, var(--y))"}, {"--x", "1"}, {"--y", "2"}}, {"--a"}, {"--x", "--y", "--a"}},
      {{}, {"--a"}, {}},
  };
  for (const auto& c : cases) {
    auto closure = token_closure(c.definitions, c.roots);
    ASSERT_TRUE(closure.has_value()) << closure.error().to_string();
    EXPECT_EQ(names_of(*closure), c.expected);
  }
}

TEST(DesignTokens, LaterDefinitionWins) {
  auto closure = token_closure({{"--a", "1"}, {"--a", "var(--b)"}, {"--b", "2"}}, {"--a"});
  ASSERT_TRUE(closure.has_value());
  EXPECT_EQ(*closure, (Defs{{"--b", "2"}, {"--a", "var(--b)"}}));
}

TEST(DesignTokens, Cycles) {
  const struct {
    Defs definitions;
    Names roots;
    Names cycle;
  } cases[] = {
      {{{"--a", "var(--b)"}, {"--b", "var(--a)"}}, {"--a"}, {"--a", "--b"}},
      {{{"--a", "var(--a)"}}, {"--a"}, {"--a"}},
      // The loop starts at the token met again, not at the root.
      {{{"--r", "var(--a)"}, {"--a", "var(--b)"}, {"--b", "var(--c)"}, {"--c", "var(--a)"}},
       {"--r"},
       {"--a", "--b", "--c"}},
      {{{"--ok", "1"}, {"--a", "var(--ok) var(--a)"}}, {"--ok", "--a"}, {"--a"}},
  };
  for (const auto& c : cases) {
    auto closure = token_closure(c.definitions, c.roots);
    ASSERT_FALSE(closure.has_value());
    EXPECT_EQ(closure.error().names, c.cycle);
  }
  EXPECT_EQ((TokenCycle{{"--a", "--b"}}).to_string(),
            "tokens refer to each other in a loop: --a → --b");
}

TEST(DesignTokens, LongChainDoesNotRecurse) {
  // A chain far deeper than any thread stack would allow for a recursive walk.
  constexpr int kLength = 20000;
  Defs defs;
  for (int i = 0; i < kLength; ++i)
    defs.push_back({fmt::format("--t{}", i), fmt::format("var(--t{})", i + 1)});
  defs.push_back({fmt::format("--t{}", kLength), "0"});
  auto closure = token_closure(defs, {"--t0"});
  ASSERT_TRUE(closure.has_value());
  ASSERT_EQ(closure->size(), static_cast<std::size_t>(kLength + 1));
  EXPECT_EQ(closure->front().name, fmt::format("--t{}", kLength));
  EXPECT_EQ(closure->back().name, "--t0");
}

}  // namespace
}  // namespace nolda::css::design_tokens
