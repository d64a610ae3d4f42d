#include "nolda/css/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nolda::css::syntax {
namespace {

// "kind:text" for every token but the end-of-file one, joined by spaces.
std::string describe(std::string_view src) {
  const Tokens t = tokenize(src);
  std::string out;
  for (const Token& tok : t.tokens) {
    if (tok.kind == TokenKind::Eof) break;
    if (!out.empty()) out += ' ';
    out += to_wire(tok.kind);
    out += ':';
    out += src.substr(tok.start, tok.end - tok.start);
  }
  return out;
}

// Leading trivia, text and trailing trivia of every token, in order, give the input back.
void expect_lossless(std::string_view src) {
  const Tokens t = tokenize(src);
  ASSERT_EQ(check_cover(t.tokens, src.size()), std::nullopt);
  std::string joined;
  for (const Token& tok : t.tokens) {
    joined += src.substr(tok.full_start, tok.start - tok.full_start);
    joined += src.substr(tok.start, tok.end - tok.start);
    joined += src.substr(tok.end, tok.full_end - tok.end);
  }
  EXPECT_EQ(joined, src);
}

TEST(CssTokenizer, Kinds) {
  struct Case {
    std::string_view src;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {"a{color:red}", "ident:a left-brace:{ ident:color colon:: ident:red right-brace:}"},
      {"@media (x){}",
       "at-keyword:@media left-paren:( ident:x right-paren:) left-brace:{ right-brace:}"},
      {"#fff #1a #-", "hash:#fff hash:#1a hash:#-"},
      {"# x", "delim:# ident:x"},
      {"'a\\'b' \"c", "string:'a\\'b' string:\"c"},
      {"'a\nb'", "bad-string:'a ident:b string:'"},
      {"url(a.png) url( 'b' ) URL(c d)",
       "url:url(a.png) function:url( string:'b' right-paren:) bad-url:URL(c d)"},
      {"u\\rl(x)", "url:u\\rl(x)"},
      {"1 +1.5 -.5e3 10% 3px 1e 2e+",
       "number:1 number:+1.5 number:-.5e3 percentage:10% dimension:3px dimension:1e dimension:2e "
       "delim:+"},
      {"<!-- --> -- -x -\\31", "cdo:<!-- cdc:--> ident:-- ident:-x ident:-\\31"},
      {"a/**/b", "ident:a ident:b"},
      {"rgb(1,2)", "function:rgb( number:1 comma:, number:2 right-paren:)"},
      {"[;]", "left-bracket:[ semicolon:; right-bracket:]"},
      {"\\ ", "ident:\\ "},
      {"\\\n", "delim:\\"},
      {"@ @-", "delim:@ delim:@ delim:-"},
      {"é\xff", "ident:é\xff"},
      {"\xe2\x82", "ident:\xe2\x82"},
      {"/* open", ""},
      {"~= |", "delim:~ delim:= delim:|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    EXPECT_EQ(describe(c.src), c.want);
    expect_lossless(c.src);
  }
}

TEST(CssTokenizer, TriviaRule) {
  // The break after `a` ends its trailing trivia; the rest leads `b`; the end belongs
  // to the end-of-file token.
  const std::string_view src = "a /*x*/ \r\n  /*y\n*/ b\n\n  ";
  const Tokens t = tokenize(src);
  ASSERT_EQ(t.tokens.size(), 3u);
  EXPECT_EQ(t.tokens[0].full(), (Span{0, 10}));
  EXPECT_EQ(t.tokens[0].trailing(), (Span{1, 10}));
  EXPECT_EQ(t.tokens[1].leading(), (Span{10, 19}));
  EXPECT_EQ(t.tokens[1].text(), (Span{19, 20}));
  EXPECT_EQ(t.tokens[1].trailing(), (Span{20, 21}));
  EXPECT_EQ(t.tokens[2].kind, TokenKind::Eof);
  EXPECT_EQ(t.tokens[2].leading(), (Span{21, 24}));
  EXPECT_EQ(t.tokens[2].text(), (Span{24, 24}));
}

TEST(CssTokenizer, OffsetsAreRawBytes) {
  // CR, CRLF, FF and NUL are read as line breaks and U+FFFD but the offsets stay on the
  // bytes as given.
  const std::string src("a\r\n\fb\0c 'x\r\ny'", 15);
  const Tokens t = tokenize(src);
  expect_lossless(src);
  ASSERT_GE(t.tokens.size(), 4u);
  EXPECT_EQ(t.tokens[1].text(), (Span{4, 7}));
  EXPECT_EQ(token_name(src, t.tokens[1]),
            "b\xef\xbf\xbd"
            "c");
  EXPECT_EQ(t.tokens[2].kind, TokenKind::BadString);
  EXPECT_EQ(t.tokens[2].text(), (Span{8, 10}));
}

TEST(CssTokenizer, DecodedValues) {
  struct Case {
    std::string_view src;
    std::string_view want;
  };
  const Case names[] = {
      {"\\30red", "0red"},
      {"\\30\r\nred", "0red"},
      {"\\0000000red",
       "\xef\xbf\xbd"
       "0red"},
      {"\\110000x", "\xef\xbf\xbdx"},
      {"\\d800x", "\xef\xbf\xbdx"},
      {"--a\\ b", "--a b"},
      {"@\\66oo", "foo"},
      {"#\\.x", ".x"},
      {"a\xff", "a\xef\xbf\xbd"},
      {"r\\\xc3\xaa"
       "d",
       "r\xc3\xaa"
       "d"},
      {"x\\", "x\xef\xbf\xbd"},
  };
  for (const Case& c : names) {
    SCOPED_TRACE(c.src);
    const Tokens t = tokenize(c.src);
    EXPECT_EQ(token_name(c.src, t.tokens[0]), c.want);
  }
  const Case strings[] = {
      {"'a\\\nb'", "ab"}, {"'a\\\r\nb'", "ab"},    {"\"\\22\"", "\""},
      {"'open", "open"},  {"url( a\\)b )", "a)b"}, {"'\\", ""},
  };
  for (const Case& c : strings) {
    SCOPED_TRACE(c.src);
    const Tokens t = tokenize(c.src);
    EXPECT_EQ(token_string(c.src, t.tokens[0]), c.want);
  }
}

TEST(CssTokenizer, Numbers) {
  struct Case {
    std::string_view src;
    double value;
    bool integer;
    std::string_view unit;
  };
  const Case cases[] = {
      {"12", 12, true, ""},        {"+.5", 0.5, false, ""},      {"-1e3", -1000, false, ""},
      {"3.5em", 3.5, false, "em"}, {"7%", 7, true, ""},          {"1e999", HUGE_VAL, false, ""},
      {"1e-999", 0, false, ""},    {"2\\70x", 2, true, "\\70x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const Tokens t = tokenize(c.src);
    const NumberValue v = token_number(c.src, t.tokens[0]);
    EXPECT_EQ(v.value, c.value);
    EXPECT_EQ(v.integer, c.integer);
    EXPECT_EQ(std::string_view(c.src).substr(v.unit.start, v.unit.length()), c.unit);
  }
  const Tokens dim = tokenize("2\\70x");
  EXPECT_EQ(token_name("2\\70x", dim.tokens[0]), "px");
}

TEST(CssTokenizer, LosslessOnAwkwardInput) {
  const std::string inputs[] = {
      std::string("\0\0", 2),
      "\xff\xfe\xfd",
      "\xef\xbb\xbf"
      "a{}",
      "/*",
      "*/",
      "'",
      "\\",
      "url(",
      "url(\"",
      "u\\",
      "--",
      "-",
      "+.",
      "1e+",
      "\r",
      "\r\r\n\f",
      "@",
      "#",
      "a{b:c}\r\n/* tail",
      std::string(1000, '('),
      "\xf0\x9f\x98",
      "\xed\xa0\x80",
  };
  for (const std::string& s : inputs) {
    SCOPED_TRACE(s);
    expect_lossless(s);
  }
}

TEST(CssTokenizer, CheckCoverFindsGaps) {
  std::vector<Token> tokens = tokenize("a b").tokens;
  EXPECT_EQ(check_cover(tokens, 3), std::nullopt);
  EXPECT_NE(check_cover(tokens, 4), std::nullopt);
  tokens[1].full_start += 1;
  EXPECT_NE(check_cover(tokens, 3), std::nullopt);
  EXPECT_NE(check_cover({}, 0), std::nullopt);
}

TEST(CssTokenizer, HasWhitespace) {
  const std::string_view src = "a/* x */b c";
  EXPECT_FALSE(has_whitespace(src, Span{1, 8}));
  EXPECT_TRUE(has_whitespace(src, Span{9, 10}));
}

}  // namespace
}  // namespace nolda::css::syntax
