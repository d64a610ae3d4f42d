#include "nolda/css/decl_scanner.hpp"

#include <gtest/gtest.h>

namespace nolda::css::decl_scanner {
namespace {

struct Expect {
  std::string_view span;
  std::string_view name;
  std::string_view value;
};

std::string_view cut(std::string_view text, Span s, ByteOffset base) {
  return text.substr(s.start - base, s.end - s.start);
}

TEST(DeclScanner, SplitsIntoDeclarationsWithTrimmedSpans) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<Expect> want;
  };
  const Case cases[] = {
      {"two declarations, the second important",
       "color: red; margin: 0 !important",
       {{"color: red", "color", "red"}, {"margin: 0 !important", "margin", "0"}}},
      {"a ; inside parentheses does not split",
       "background: url(a;b); color: red",
       {{"background: url(a;b)", "background", "url(a;b)"}, {"color: red", "color", "red"}}},
      {"a ; inside quotes does not split",
       "content: 'a;b'; x: y",
       {{"content: 'a;b'", "content", "'a;b'"}, {"x: y", "x", "y"}}},
      // The scanner gives a backslash no meaning: the string ends at the second quote.
      {"backslashes mean nothing to the splitter",
       R"(content: 'a\'; b')",
       {{R"(content: 'a\')", "content", R"('a\')"}, {"b'", "b'", ""}}},
      {"empty stretches leave nothing", ";;  ;", {}},
      {"empty text", "", {}},
      {"a stretch that begins with a colon", ": red; x: y", {{"x: y", "x", "y"}}},
      {"no colon", "color", {{"color", "color", ""}}},
      {"later colons belong to the value", "a: b: c", {{"a: b: c", "a", "b: c"}}},
      {"comments are trivia",
       "/* note */ color /* x */ : red /* y */ ;",
       {{"color /* x */ : red", "color", "red"}}},
      {"a comment marker inside quotes is content",
       R"(content: "/*"; x: y)",
       {{R"(content: "/*")", "content", R"("/*")"}, {"x: y", "x", "y"}}},
      {"an unterminated comment runs to the end",
       "color: red /* x; y: z",
       {{"color: red", "color", "red"}}},
      {"braces are ordinary", "a: {b}; c: d", {{"a: {b}", "a", "{b}"}, {"c: d", "c", "d"}}},
      {"a stray ) does not underflow the depth",
       "a: b); c: d",
       {{"a: b)", "a", "b)"}, {"c: d", "c", "d"}}},
      {"a colon inside parentheses is not the separator",
       "f(a:b): c",
       {{"f(a:b): c", "f(a:b)", "c"}}},
      {"multi-byte text",
       "font-family: \u00C9l\u00E9gante;  ",
       {{"font-family: \u00C9l\u00E9gante", "font-family", "\u00C9l\u00E9gante"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (ByteOffset base : {0u, 100u}) {
      auto got = scan_declarations(c.text, base);
      ASSERT_EQ(got.size(), c.want.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cut(c.text, got[i].span, base), c.want[i].span);
        EXPECT_EQ(cut(c.text, got[i].name, base), c.want[i].name);
        EXPECT_EQ(cut(c.text, got[i].value, base), c.want[i].value);
      }
    }
  }
}

TEST(DeclScanner, ExactSpans) {
  // At base 100: "color: red; margin: 0 !important"
  //               0         1         2         3
  //               01234567890123456789012345678901
  auto got = scan_declarations("color: red; margin: 0 !important", 100);
  EXPECT_EQ(got, (std::vector<Declaration>{
                     {Span{100, 110}, Span{100, 105}, Span{107, 110}},
                     {Span{112, 132}, Span{112, 118}, Span{120, 121}},
                 }));
  // Without a colon the value is empty at the end of the raw stretch: the ";" here.
  EXPECT_EQ(scan_declarations("color ; x", 0).front(),
            (Declaration{Span{0, 5}, Span{0, 5}, Span{6, 6}}));
}

TEST(DeclScanner, ImportantValues) {
  struct Case {
    std::string_view text;
    std::string_view value;
    std::string_view span;
    bool important;  // the whole span ends after the value
  };
  const Case cases[] = {
      {"margin: 0 ! important", "0", "margin: 0 ! important", true},
      {"margin: 0 !IMPORTANT", "0", "margin: 0 !IMPORTANT", true},
      {"margin: 0 /* c */ ! /*x*/ Important /* t */", "0", "margin: 0 /* c */ ! /*x*/ Important",
       true},
      {"margin: 0 !importantx", "0 !importantx", "margin: 0 !importantx", false},
      {"margin: 0 !important x", "0 !important x", "margin: 0 !important x", false},
      {"margin: !important", "", "margin: !important", true},
      {"content: \"!important\"", "\"!important\"", "content: \"!important\"", false},
      {"x: f(!important)", "f(!important)", "x: f(!important)", false},
      {R"(x: a\!important)", R"(a\!important)", R"(x: a\!important)", false},
      {"x: a !b !important", "a !b", "x: a !b !important", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = scan_declarations(c.text, 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(cut(c.text, got[0].value, 0), c.value);
    EXPECT_EQ(cut(c.text, got[0].span, 0), c.span);
    EXPECT_EQ(got[0].span.end > got[0].value.end, c.important);
  }
  // "margin: !important": nothing before the "!", the value is empty at its start.
  auto bare = scan_declarations("margin: !important", 0);
  EXPECT_EQ(bare[0].value, (Span{8, 8}));
}

TEST(DeclScanner, ImportantStartDirectly) {
  const std::string_view text = "a !important; b";
  EXPECT_EQ(important_start(text, 0, 12), 2u);
  EXPECT_EQ(important_start(text, 0, text.size()), std::nullopt);
  EXPECT_EQ(important_start(text, 3, 12), std::nullopt);    // the "!" is outside the range
  EXPECT_EQ(important_start(text, 5, 5), std::nullopt);     // empty range
  EXPECT_EQ(important_start(text, 9, 4), std::nullopt);     // inverted range
  EXPECT_EQ(important_start("x !important", 0, 1000), 2u);  // to lowered to the length
  EXPECT_EQ(important_start("x !important", 50, 1000), std::nullopt);
  EXPECT_EQ(important_start("'!important", 0, 11), std::nullopt);  // inside an open string
}

TEST(DeclScanner, BaseNearTheLimitSaturates) {
  const ByteOffset base = 4294967290u;
  auto got = scan_declarations("color: red", base);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].span, (Span{4294967290u, 4294967295u}));
  EXPECT_EQ(got[0].name, (Span{4294967290u, 4294967295u}));
  EXPECT_EQ(got[0].value, (Span{4294967295u, 4294967295u}));
  for (const auto& d : scan_declarations("a: b; cc: dd; eee: fff", 4294967294u)) {
    EXPECT_LE(d.span.start, d.span.end);
    EXPECT_LE(d.name.start, d.name.end);
    EXPECT_LE(d.value.start, d.value.end);
  }
}

TEST(DeclScanner, PushDeclarationAppendsOnlyNamedStretches) {
  std::vector<Declaration> out;
  push_declaration("  ;x:y", 0, 2, std::nullopt, 0, out);
  EXPECT_TRUE(out.empty());
  push_declaration("  ;x:y", 3, 6, 4, 10, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (Declaration{Span{13, 16}, Span{13, 14}, Span{15, 16}}));
}

}  // namespace
}  // namespace nolda::css::decl_scanner
