#include "nolda/css/scope/verify.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nolda::css::scope::verify {
namespace {

constexpr std::string_view S = R"([data-design-system="kit"])";

struct Case {
  std::string css;
  bool scoped;
};

std::string with_scope(std::string_view pattern) {
  std::string out;
  for (const char c : pattern) {
    if (c == '$') {
      out += S;
    } else {
      out += c;
    }
  }
  return out;
}

void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(is_scoped(c.css, S), c.scoped);
  }
}

TEST(ScopeVerifyFirstCompound, SplitsAtTheFirstCombinatorOutsideStringsAndBrackets) {
  struct FC {
    std::string_view selector;
    std::string_view compound;
    Combinator combinator;
  };
  const std::vector<FC> cases = {
      {".a", ".a", Combinator::None},
      {".a .b", ".a", Combinator::Descendant},
      {".a>.b", ".a", Combinator::Child},
      {".a > .b", ".a", Combinator::Child},
      {".a  +  .b", ".a", Combinator::NextSibling},
      {".a~.b", ".a", Combinator::LaterSibling},
      {".a ", ".a", Combinator::None},
      {"[title=\"x y\"] .b", "[title=\"x y\"]", Combinator::Descendant},
      {"[title='a > b']+.b", "[title='a > b']", Combinator::NextSibling},
      {":is(.a .b) .c", ":is(.a .b)", Combinator::Descendant},
      {".a\\ b .c", ".a\\ b", Combinator::Descendant},
      {".a\xC2\xA0.b", ".a", Combinator::Descendant},  // no-break space
      {"> .a", "", Combinator::Child},
      {"", "", Combinator::None},
  };
  for (const FC& c : cases) {
    SCOPED_TRACE(c.selector);
    const FirstCompound got = first_compound(c.selector);
    EXPECT_EQ(got.compound, c.compound);
    EXPECT_EQ(got.combinator, c.combinator);
    EXPECT_EQ(got.compound.data(), c.selector.data()) << "the compound is a prefix";
  }
}

TEST(ScopeVerify, TopLevelSelectorsNeedTheScopeInTheirFirstCompound) {
  check_cases({
      {with_scope("$ .a { color: red }"), true},
      {with_scope(".a$ { color: red }"), true},
      {with_scope("$.dark > .b { color: red }"), true},
      {with_scope("$ > .a { color: red }"), true},
      {with_scope("$ { color: red }"), true},
      {with_scope("a:hover$::before { color: red }"), true},
      {with_scope(".a $ { color: red }"), false},
      {with_scope("$ + .a { color: red }"), false},
      {with_scope("$ ~ .a { color: red }"), false},
      {with_scope("$+.a { color: red }"), false},
      {".a { color: red }", false},
      {"* { color: red }", false},
      {with_scope("$ .a, .b { color: red }"), false},
      {with_scope("$ .a, .b$ { color: red }"), true},
      // Inside a string or a bracket the scope text is not the scope.
      {R"([title='[data-design-system="kit"]'] { color: red })", false},
      {R"(:not([data-design-system="kit"]) { color: red })", false},
      {R"(:is([data-design-system="kit"]) .a { color: red })", false},
      // A shorter text that starts like the scope does not count.
      {R"([data-design-system="ki"] .a { color: red })", false},
      {R"([data-design-system="kit2"] .a { color: red })", false},
  });
}

TEST(ScopeVerify, AtRulesNeverEnterTheStackOfEnclosingRules) {
  check_cases({
      {with_scope("@media (min-width: 600px) { $ .a { color: red } }"), true},
      {"@media (min-width: 600px) { .a { color: red } }", false},
      {with_scope("@supports (display: grid) { @layer ui { $ .a { color: red } } }"), true},
      {"@layer ui { .a { color: red } }", false},
      {"@container card (min-width: 1px) { .a { color: red } }", false},
  });
}

TEST(ScopeVerify, NestedRulesMayNotReachSiblingsOfTheEnclosingElement) {
  check_cases({
      {with_scope("$ .card { & .x { color: red } }"), true},
      {with_scope("$ .card { > .x { color: red } }"), true},
      {with_scope("$ .card { .x { color: red } }"), true},
      {with_scope("$ .card { .x & { color: red } }"), true},
      {with_scope("$ .card { &:hover { color: red } }"), true},
      {with_scope("$ .card { + .x { color: red } }"), false},
      {with_scope("$ .card { ~ .x { color: red } }"), false},
      {with_scope("$ .card { & ~ .x { color: red } }"), false},
      {with_scope("$ .card { & + .x { color: red } }"), false},
      {with_scope("$ .card { .y > & + .x { color: red } }"), false},
      {with_scope("$ .card { .y + .x { color: red } }"), true},
      {with_scope("$ .card { & .a, & + .b { color: red } }"), false},
      // Two levels deep: still nested.
      {with_scope("$ .card { .x { & ~ .y { color: red } } }"), false},
      {with_scope("$ .card { .x { & .y { color: red } } }"), true},
      // After the enclosing rule closes, the strict rule applies again.
      {with_scope("$ .card { & .x { color: red } } .y { color: red }"), false},
      {with_scope("$ .card { & .x { color: red } } $ .y { color: red }"), true},
  });
}

TEST(ScopeVerify, OnlyAFewAtRuleBlocksMayStand) {
  check_cases({
      {"@font-face { font-family: X; src: url(x.woff2) }", true},
      {with_scope("$ .a { @media (min-width: 1px) { color: red } }"), true},
      {with_scope("$ .a { @starting-style { opacity: 0 } }"), true},
      {"@page :first { margin: 1in }", false},
      {"@property --x { syntax: '<length>'; inherits: false; initial-value: 0px }", false},
      {with_scope("$ .a { @scope (.b) { color: red } }"), false},
      {"@counter-style thumbs { system: cyclic; symbols: x }", false},
      {"@FONT-FACE { font-family: X }", true},
  });
}

TEST(ScopeVerify, KeyframesBlocksAreNotExamined) {
  check_cases({
      {"@keyframes spin { from { opacity: 0 } 50% { opacity: .5 } to { opacity: 1 } }", true},
      {"@-webkit-keyframes spin { from { opacity: 0 } }", true},
      {"@-moz-keyframes spin { from { opacity: 0 } }", true},
      // Keyframe blocks of any vendor spelling are skipped; none of them is a block whose
      // at-rule could be judged.
      {"@-o-keyframes spin { from { opacity: 0 } }", true},
      {with_scope("@keyframes spin { from { opacity: 0 } } .a { color: red }"), false},
      {with_scope("@keyframes spin { from { opacity: 0 } } $ .a { color: red }"), true},
  });
}

TEST(ScopeVerify, UncleanEmptyAndSelectorlessSheets) {
  check_cases({
      {"", true},
      {"/* only a comment */", true},
      {with_scope("$ .a { color: red"), false},
      {with_scope("$ .a { color: red } }"), false},
  });
}

TEST(ScopeVerify, AnEmptyScopeSelectorIsFoundNowhere) {
  EXPECT_FALSE(is_scoped(".a { color: red }", ""));
  EXPECT_TRUE(is_scoped("@keyframes k { from { opacity: 0 } }", ""));
}

}  // namespace
}  // namespace nolda::css::scope::verify
