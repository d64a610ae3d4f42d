#include "nolda/css/syntax/preludes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::css::syntax::preludes {
namespace {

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

TEST(CssPreludes, CommentsAsSpaces) {
  struct Case {
    std::string_view text;
    std::string_view out;
  };
  const Case cases[] = {
      {"@media /* x */ print", "@media   print"},
      {"/* lead */ @media print ", "@media print"},
      {"@media/*x*//*y*/print", "@media  print"},
      {"@media '/* kept */' x", "@media '/* kept */' x"},
      {R"(@media "\"/*" x)", R"(@media "\"/*" x)"},  // an escaped quote does not close
      {"@media x /* open", "@media x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(comments_as_spaces(c.text), c.out);
  }
}

}  // namespace
}  // namespace nolda::css::syntax::preludes
