#include "nolda/css/syntax/anb.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::syntax {
namespace {

TEST(CssAnB, Forms) {
  struct Case {
    std::string_view text;
    std::optional<AnB> want;
  };
  const Case cases[] = {
      {"odd", AnB{2, 1}},
      {"EVEN", AnB{2, 0}},
      {"5", AnB{0, 5}},
      {"-5", AnB{0, -5}},
      {"+5", AnB{0, 5}},
      {"n", AnB{1, 0}},
      {"-n", AnB{-1, 0}},
      {"+n", AnB{1, 0}},
      {"2n", AnB{2, 0}},
      {"2n+1", AnB{2, 1}},
      {"2n-1", AnB{2, -1}},
      {"2n- 1", AnB{2, -1}},
      {"2n -1", AnB{2, -1}},
      {"2n + 1", AnB{2, 1}},
      {"-n+3", AnB{-1, 3}},
      {"-n- 3", AnB{-1, -3}},
      {"n-3", AnB{1, -3}},
      {"+n-3", AnB{1, -3}},
      {"0n+0", AnB{0, 0}},
      {"\\6e", AnB{1, 0}},  // the escape spells `n`
      {"2\\6e+1", AnB{2, 1}},
      {"+/**/n", AnB{1, 0}},  // a comment is not white space
      // Not An+B.
      {"", std::nullopt},
      {"+ n", std::nullopt},
      {"- n", std::nullopt},
      {"+-n", std::nullopt},
      {"+odd", std::nullopt},
      {"odd 1", std::nullopt},
      {"2n+ +1", std::nullopt},
      {"2n + -1", std::nullopt},
      {"2n +", std::nullopt},
      {"2n 1", std::nullopt},
      {"2.5n", std::nullopt},
      {"2n+1.5", std::nullopt},
      {"2m+1", std::nullopt},
      {"n-", std::nullopt},
      {"n- +1", std::nullopt},
      {"n-1a", std::nullopt},
      {"--n", std::nullopt},
      {"3 n", std::nullopt},
      {"(2n)", std::nullopt},
      {"2n+1 of a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_anb(c.text), c.want);
  }
}

TEST(CssAnB, HugeValuesAreClamped) {
  EXPECT_EQ(parse_anb("99999999999999999999999n-99999999999999999999999"),
            (AnB{kAnBLimit, -kAnBLimit}));
  EXPECT_EQ(parse_anb("-99999999999999999999999"), (AnB{0, -kAnBLimit}));
  EXPECT_EQ(parse_anb("n-99999999999999999999999"), (AnB{1, -kAnBLimit}));
  EXPECT_EQ(parse_anb("2147483647n+2147483648"), (AnB{kAnBLimit, kAnBLimit}));
}

// The token-run form reads the arguments of a parsed function in place.
TEST(CssAnB, TokensOfATree) {
  const std::string_view src = "li:nth-child( 2n + 1 ) {}";
  const Tree tree = parse_stylesheet(src);
  const Node* fn = nullptr;
  for (const Node& n : tree.nodes)
    if (n.kind == NodeKind::Function) fn = &n;
  ASSERT_NE(fn, nullptr);
  // Between the function token and its `)`.
  const std::span<const Token> args(tree.tokens.data() + fn->first_token + 1,
                                    fn->end_token - fn->first_token - 2);
  EXPECT_EQ(parse_anb(src, args), (AnB{2, 1}));
}

}  // namespace
}  // namespace nolda::css::syntax
