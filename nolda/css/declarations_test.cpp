#include "nolda/css/declarations.hpp"

#include <gtest/gtest.h>

namespace nolda::css::declarations {
namespace {

TEST(DeclarationsWritable, RefusesWhatWouldChangeTheListsStructure) {
  struct Case {
    std::string_view terminators;
    std::string_view text;
    std::optional<Unwritable> want;  // nothing: writable
    std::string_view sentence;
  };
  const Case cases[] = {
      {"{}", "a}", Unwritable{EndsEarly{"a}", "value", '}'}},
       R"~(the value "a}" contains '}', which would end this declaration early)~"},
      {"{}", "calc(1px", Unwritable{Unterminated{"calc(1px", "value", Construct::Function}},
       R"~(the value "calc(1px" ends with an unterminated function)~"},
      {"{}", "url(a", Unwritable{Unterminated{"url(a", "value", Construct::Function}},
       R"~(the value "url(a" ends with an unterminated function)~"},
      {"{}", R"("abc)", Unwritable{Unterminated{R"("abc)", "value", Construct::String}},
       R"~(the value "\"abc" ends with an unterminated string)~"},
      {"{}", R"(abc\)", Unwritable{Unterminated{R"(abc\)", "value", Construct::Escape}},
       R"~(the value "abc\\" ends with an unterminated escape)~"},
      {"{}", "a /* b", Unwritable{Unterminated{"a /* b", "value", Construct::Comment}},
       R"~(the value "a /* b" ends with an unterminated comment)~"},
      {"{}", "   ", Unwritable{Empty{"value"}}, "the value is empty"},
      {"", "\u00A0\u2003\n", Unwritable{Empty{"value"}}, "the value is empty"},
      {"", "", Unwritable{Empty{"value"}}, "the value is empty"},
      {"", "a;b", Unwritable{EndsEarly{"a;b", "value", ';'}},
       R"~(the value "a;b" contains ';', which would end this declaration early)~"},
      {"", "a)", Unwritable{EndsEarly{"a)", "value", ')'}},
       R"~(the value "a)" contains ')', which would end this declaration early)~"},
      // A terminator ends the declaration whatever the depth.
      {"{}", "f(})", Unwritable{EndsEarly{"f(})", "value", '}'}},
       R"~(the value "f(})" contains '}', which would end this declaration early)~"},
      // A ";" inside parentheses is not a separator, but the function stays open.
      {"", "f(a;b", Unwritable{Unterminated{"f(a;b", "value", Construct::Function}},
       R"~(the value "f(a;b" ends with an unterminated function)~"},
      {"{}", "url('a;b')", std::nullopt, ""},
      {"{}", "f(a;b)", std::nullopt, ""},
      {"{}", "\"a}\"", std::nullopt, ""},
      {"{}", R"(\;)", std::nullopt, ""},
      {"{}", R"(abc\\)", std::nullopt, ""},
      {"{}", "/* ok */ red", std::nullopt, ""},
      {"", "a{b}", std::nullopt, ""},  // without terminators braces are fine
      {"{}", R"('it\'s')", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ensure_writable(c.terminators, "value", c.text);
    if (!c.want) {
      EXPECT_TRUE(got.has_value()) << got.error().to_string();
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), *c.want);
    EXPECT_EQ(got.error().to_string(), c.sentence);
    EXPECT_EQ(fmt::format("{}", got.error()), c.sentence);
  }
  auto property = ensure_writable("", "property", "");
  ASSERT_FALSE(property.has_value());
  EXPECT_EQ(property.error().to_string(), "the property is empty");
}

TEST(DeclarationsProperty, RefusesAColonAnywhere) {
  auto bad = ensure_property("a:b");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), Unwritable{PropertyHasColon{"a:b"}});
  EXPECT_EQ(bad.error().to_string(),
            R"~(the property "a:b" contains ':', which is the separator)~");
  EXPECT_TRUE(ensure_property("--a").has_value());
  EXPECT_TRUE(ensure_property("").has_value());  // only the colon is checked here
}

TEST(DeclarationsQuoting, EscapesLikeALiteral) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"a\\b", R"("a\\b")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"it's", R"("it's")"},
      {"\t\n\r", R"("\t\n\r")"},
      {std::string_view("a\0b", 3), R"("a\0b")"},
      {"\x07", R"("\u{7}")"},
      {"\x7F", R"("\u{7f}")"},
      {"\u00A0", R"("\u{a0}")"},    // a space separator other than the space
      {"\u200B", R"("\u{200b}")"},  // a format character
      {"\u2028", R"("\u{2028}")"},
      {"caf\u00E9 \u20AC \U0001F600", "\"caf\u00E9 \u20AC \U0001F600\""},
      {"\xFF", R"("\u{fffd}")"},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(quoted_text(c.text), c.want);
  }
  EXPECT_EQ(quoted_character(U'\''), R"('\'')");
  EXPECT_EQ(quoted_character(U'"'), R"('"')");
  EXPECT_EQ(quoted_character(U';'), "';'");
  EXPECT_EQ(quoted_character(U'\\'), R"('\\')");
  EXPECT_EQ(quoted_character(U'\n'), R"('\n')");
  // The quoted text shows in the sentences.
  EXPECT_EQ((Unwritable{EndsEarly{"a\n;", "value", ';'}}).to_string(),
            R"~(the value "a\n;" contains ';', which would end this declaration early)~");
}

TEST(DeclarationsColonSpacing, CopiesTheSourcesSeparator) {
  struct Case {
    std::string_view source;
    std::size_t name_end;
    std::size_t value_start;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"color  :red", 5, 8, "  :"},     {"a  :  b", 1, 6, "  :  "},      {"a:b", 1, 2, ":"},
      {"color", 5, 5, std::nullopt},                                      // no colon
      {"a  b", 1, 3, std::nullopt},     {"a  :  b", 6, 1, std::nullopt},  // out of order
      {"\u00E9:x", 1, 3, std::nullopt},                                   // inside a character
      {"a:b", 1, 9, std::nullopt},                                        // beyond the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(colon_spacing(c.source, c.name_end, c.value_start), c.want);
  }
}

TEST(DeclarationsWhitespaceBefore, TakesTheRunBeforeTheOffset) {
  struct Case {
    std::string_view text;
    std::size_t at;
    std::string_view want;
  };
  const Case cases[] = {
      {"a;\n  b", 5, "\n  "}, {"a;\r\n\tb", 5, "\r\n\t"},
      {"  b", 2, "  "},  // reaches the start
      {"ab", 1, ""},          {"", 0, ""},
      {"a ", 2, " "},       // at the end
      {"a ", 3, ""},        // beyond the end
      {"\u00E9 b", 1, ""},  // inside a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(whitespace_before(c.text, c.at), c.want);
  }
}

TEST(DeclarationsPropertyMatches, CustomPropertiesAreCaseSensitive) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool want;
  };
  const Case cases[] = {
      {"Color", "color", true},     {"COLOR", "color", true},
      {"color", "colour", false},   {"--Brand", "--brand", false},
      {"--brand", "--brand", true}, {"-webkit-box", "-WEBKIT-BOX", true},
      {"--x", "x", false},          {"", "", true},
      {"\u00C9", "\u00E9", false},  // only ASCII letters fold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.a, c.b));
    EXPECT_EQ(property_matches(c.a, c.b), c.want);
    EXPECT_EQ(property_matches(c.b, c.a), c.want);
  }
}

}  // namespace
}  // namespace nolda::css::declarations
