#include "nolda/project/glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::project::glob {
namespace {

const Options kBlind{};
const Options kAware{.literal_separator = true};

struct MatchCase {
  std::string pattern;
  std::string path;
  bool blind;  // expected with `*`, `?` and classes crossing "/"
  bool aware;  // expected with them stopping at "/"
};

void check_matches(const std::vector<MatchCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("pattern '" + c.pattern + "' path '" + c.path + "'");
    auto blind = GlobMatcher::compile(c.pattern, kBlind);
    auto aware = GlobMatcher::compile(c.pattern, kAware);
    ASSERT_TRUE(blind.has_value()) << blind.error().to_string();
    ASSERT_TRUE(aware.has_value()) << aware.error().to_string();
    EXPECT_EQ(blind->is_match(c.path), c.blind) << "separator-blind";
    EXPECT_EQ(aware->is_match(c.path), c.aware) << "separator-aware";
  }
}

TEST(ProjectGlob, StarsAndQuestionMarksInBothSeparatorModes) {
  check_matches({
      {"pages/*.html", "pages/a.html", true, true},
      {"pages/*.html", "pages/a/b.html", true, false},
      {"pages/*.html", "pages/.html", true, true},
      {"pages/*.html", "pages/a.htm", false, false},
      {"pages/*.html", "other/a.html", false, false},
      {"*", "", true, true},
      {"*", "a/b", true, false},
      {"a?c", "abc", true, true},
      {"a?c", "a/c", true, false},
      {"a?c", "ac", false, false},
      {"a?c", "abbc", false, false},
      // `?` is one character, not one byte.
      {"?ber", "über", true, true},
      {"*.*", "a.b.c", true, true},
      {"a*b*c", "axxbyyc", true, true},
      {"a*b*c", "axxbyy", false, false},
      {"", "", true, true},
      {"", "a", false, false},
      {"abc", "ABC", false, false},  // case-sensitive
  });
}

TEST(ProjectGlob, RecursiveComponents) {
  check_matches({
      {"**", "", true, true},
      {"**", "a/b/c.html", true, true},
      {"**/x.html", "x.html", true, true},
      {"**/x.html", "a/b/x.html", true, true},
      {"**/x.html", "a/bx.html", false, false},
      {"pages/**", "pages/a", true, true},
      {"pages/**", "pages/a/b", true, true},
      {"pages/**", "pages", false, false},
      {"pages/**/*.html", "pages/a.html", true, true},
      {"pages/**/*.html", "pages/a/b/c.html", true, true},
      {"pages/**/*.html", "pagesa.html", false, false},
      {"a/**/b", "a/b", true, true},
      {"a/**/b", "a/x/y/b", true, true},
      {"a/**/b", "a/xb", false, false},
      {"design-systems/*/components/*.html", "design-systems/x/components/b.html", true, true},
      {"design-systems/*/components/*.html", "design-systems/x/y/components/b.html", true, false},
      {"vectors/**/*.svg", "vectors/a/b.svg", true, true},
  });
}

TEST(ProjectGlob, ClassesAlternatesAndEscapes) {
  check_matches({
      {"[abc].html", "b.html", true, true},
      {"[abc].html", "d.html", false, false},
      {"[a-c]x", "bx", true, true},
      {"[!a-c]x", "dx", true, true},
      {"[^a-c]x", "ax", false, false},
      {"[]]", "]", true, true},
      {"[!]]", "a", true, true},
      {"[-a]", "-", true, true},
      {"[a-]", "-", true, true},
      {"[a-]", "b", false, false},
      // Classes and negated classes never take "/" when separators are literal.
      {"a[/]b", "a/b", true, false},
      {"a[!x]b", "a/b", true, false},
      {"[ü]", "ü", true, true},
      {"{a,b}.html", "a.html", true, true},
      {"{a,b}.html", "b.html", true, true},
      {"{a,b}.html", "c.html", false, false},
      {"x{,y}", "x", true, true},
      {"x{,y}", "xy", true, true},
      {"{pages,scenes}/**/*.html", "scenes/a/b.html", true, true},
      {"{*.html,*.htm}", "a/b.htm", true, false},
      {"a,b", "a,b", true, true},
      // `**` may fill an alternate of its own.
      {"{**/a.html,b}", "x/y/a.html", true, true},
      {"{**/a.html,b}", "a.html", true, true},
      {"{**/a.html,b}", "b", true, true},
      {"{**/a.html,b}", "x/b", false, false},
      {"\\*", "*", true, true},
      {"\\*", "a", false, false},
      {"\\[x]", "[x]", true, true},
      {"a\\{b\\}", "a{b}", true, true},
      {"[\\]]", "]", true, true},
  });
}

TEST(ProjectGlob, ErrorSentences) {
  struct Case {
    std::string pattern;
    std::string sentence;
  };
  const Case cases[] = {
      {"a**", "error parsing glob 'a**': invalid use of **; must be one path component"},
      {"**b", "error parsing glob '**b': invalid use of **; must be one path component"},
      {"a/***", "error parsing glob 'a/***': invalid use of **; must be one path component"},
      {"{a**,b}", "error parsing glob '{a**,b}': invalid use of **; must be one path component"},
      {"pages/[ab", "error parsing glob 'pages/[ab': unclosed character class; missing ']'"},
      {"[]", "error parsing glob '[]': unclosed character class; missing ']'"},
      {"[a-", "error parsing glob '[a-': unclosed character class; missing ']'"},
      {"pages/[z-a].html", "error parsing glob 'pages/[z-a].html': invalid range; 'z' > 'a'"},
      {"[é-a]", "error parsing glob '[é-a]': invalid range; 'é' > 'a'"},
      {"a}",
       "error parsing glob 'a}': unopened alternate group; missing '{' (maybe escape "
       "'}' with '[}]'?)"},
      {"{a,b",
       "error parsing glob '{a,b': unclosed alternate group; missing '}' (maybe "
       "escape '{' with '[{]'?)"},
      {"{a,{b}}", "error parsing glob '{a,{b}}': nested alternate groups are not allowed"},
      {"abc\\", "error parsing glob 'abc\\': dangling '\\'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    for (const Options& options : {kBlind, kAware}) {
      auto r = GlobMatcher::compile(c.pattern, options);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().to_string(), c.sentence);
    }
  }
}

TEST(ProjectGlob, ProblemWithoutPatternReadsAlone) {
  GlobError e;
  e.kind = GlobErrorKind::UnclosedClass;
  EXPECT_EQ(e.to_string(), "unclosed character class; missing ']'");
  e.kind = GlobErrorKind::DanglingEscape;
  EXPECT_EQ(e.to_string(), "dangling '\\'");
}

TEST(ProjectGlob, FirstFaultFromTheLeftWins) {
  auto r = GlobMatcher::compile("[z-a]{", kBlind);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, GlobErrorKind::InvalidRange);
  r = GlobMatcher::compile("{a}}[", kBlind);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, GlobErrorKind::UnopenedAlternates);
}

TEST(ProjectGlob, BytesThatAreNotUtf8MatchOnlyThemselves) {
  auto m = GlobMatcher::compile("a?b", kBlind);
  ASSERT_TRUE(m.has_value());
  EXPECT_TRUE(
      m->is_match(std::string("a\xFF"
                              "b")));
  auto lit = GlobMatcher::compile(std::string("a\xFF"), kBlind);
  ASSERT_TRUE(lit.has_value());
  EXPECT_TRUE(lit->is_match(std::string("a\xFF")));
  EXPECT_FALSE(lit->is_match(std::string("a\xFE")));
  EXPECT_FALSE(lit->is_match("a\xEF\xBF\xBD"));  // U+FFFD itself is another character
}

TEST(ProjectGlob, ManyStarsStayCheap) {
  // A pattern that makes a backtracking matcher explode; the automaton stays linear.
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
  const std::string path(4000, 'a');
  auto m = GlobMatcher::compile(pattern, kBlind);
  ASSERT_TRUE(m.has_value());
  EXPECT_FALSE(m->is_match(path));
  EXPECT_TRUE(m->is_match(path + "b"));
}

}  // namespace
}  // namespace nolda::project::glob
