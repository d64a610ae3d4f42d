#include "nolda/tree/tokenizer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "nolda/core/ascii.hpp"

namespace nolda::tree::tokenizer {
namespace {

// "Kind:text" for every token, joined by " | ", so a table row reads like the source.
std::string render(std::string_view source, const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& t : tokens) {
    if (!out.empty()) out += " | ";
    std::string text(source.substr(t.start, t.end - t.start));
    // Whitespace inside tags shows as "_" so that it cannot be mistaken for the separator.
    if (t.kind == TokenKind::TagSpace) std::replace(text.begin(), text.end(), ' ', '_');
    out += fmt::format("{}:{}", to_string(t.kind), text);
  }
  return out;
}

std::string render_diagnostics(const std::vector<Diagnostic>& ds) {
  std::string out;
  for (const Diagnostic& d : ds) {
    if (!out.empty()) out += "; ";
    out += fmt::format("{} @{}", d.message, d.span);
  }
  return out;
}

// Tokens are contiguous, in order, and cover [0, size).
void expect_cover(std::string_view source, const std::vector<Token>& tokens) {
  EXPECT_EQ(check_cover(tokens, source.size()), std::nullopt);
  ByteOffset at = 0;
  for (const Token& t : tokens) {
    ASSERT_EQ(t.start, at) << "gap or overlap before token " << to_string(t.kind);
    ASSERT_LT(t.start, t.end) << "empty token " << to_string(t.kind);
    at = t.end;
  }
  ASSERT_EQ(at, source.size());
}

struct Case {
  std::string_view source;
  std::string_view tokens;
  std::string_view diagnostics = "";
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    Tokens t = tokenize(c.source);
    EXPECT_EQ(render(c.source, t.tokens), c.tokens);
    EXPECT_EQ(render_diagnostics(t.diagnostics), c.diagnostics);
    expect_cover(c.source, t.tokens);
    for (const Diagnostic& d : t.diagnostics) {
      EXPECT_EQ(d.severity, Severity::Error);
      EXPECT_FALSE(d.line.has_value());
    }
  }
}

TEST(TokenizerTest, TextAndMarkupStarts) {
  run_cases({
      {"", ""},
      {"hello", "Text:hello"},
      {"a < b", "Text:a < b"},
      {"a<3", "Text:a<3"},
      {"a<", "Text:a<"},
      {"<", "Text:<"},
      {"a<b", "Text:a | StartTagOpen:< | TagName:b"},
      {"x<?php y ?>", "Text:x<?php y ?>"},
      {"1 <= 2 & 3", "Text:1 <= 2 & 3"},
      {"<p>hi</p>",
       "StartTagOpen:< | TagName:p | TagClose:> | Text:hi | EndTagOpen:</ | "
       "TagName:p | TagClose:>"},
  });
}

TEST(TokenizerTest, CommentsAndDeclarations) {
  run_cases({
      {"<!-->", "Comment:<!-->"},
      {"<!--->", "Comment:<!--->"},
      {"<!-- a -- b -->c", "Comment:<!-- a -- b --> | Text:c"},
      {"<!--x", "Comment:<!--x", "unterminated comment @0..5"},
      {"ab<!--", "Text:ab | Comment:<!--", "unterminated comment @2..6"},
      {"<!DOCTYPE html>\n", "Doctype:<!DOCTYPE html> | Text:\n"},
      {"<![CDATA[a]]>", "Doctype:<![CDATA[a]]>"},
      {"<![CDATA[a>b]]>", "Doctype:<![CDATA[a> | Text:b]]>"},
      {"<!doctype", "Doctype:<!doctype", "unterminated doctype @0..9"},
      {"<!", "Doctype:<!", "unterminated doctype @0..2"},
      {"<!->", "Doctype:<!->"},
  });
}

TEST(TokenizerTest, ByteOrderMark) {
  const std::string src = "\xEF\xBB\xBF<p>";
  Tokens t = tokenize(src);
  ASSERT_FALSE(t.tokens.empty());
  EXPECT_TRUE(t.bom);
  EXPECT_EQ(t.tokens[0], (Token{0, 3, TokenKind::Bom}));
  EXPECT_EQ(t.tokens[1].start, 3u);
  expect_cover(src, t.tokens);

  // Only at offset 0.
  const std::string later = "a\xEF\xBB\xBF";
  Tokens l = tokenize(later);
  EXPECT_FALSE(l.bom);
  EXPECT_EQ(render(later, l.tokens), "Text:" + later);
  EXPECT_FALSE(tokenize("\xEF\xBB").bom);
}

TEST(TokenizerTest, StartTagsAndAttributes) {
  run_cases({
      {"<div>", "StartTagOpen:< | TagName:div | TagClose:>"},
      {"<div", "StartTagOpen:< | TagName:div"},
      {"<div ", "StartTagOpen:< | TagName:div | TagSpace:_"},
      {R"(<a href="x" id='y' hidden data-x=1>)",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:href | Equals:= | Quote:\" | "
       "AttributeValue:x | Quote:\" | TagSpace:_ | AttributeName:id | Equals:= | Quote:' | "
       "AttributeValue:y | Quote:' | TagSpace:_ | AttributeName:hidden | TagSpace:_ | "
       "AttributeName:data-x | Equals:= | AttributeValue:1 | TagClose:>"},
      {R"(<a x = "1">)",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | TagSpace:_ | Equals:= | "
       "TagSpace:_ | Quote:\" | AttributeValue:1 | Quote:\" | TagClose:>"},
      // Empty quoted value: two quotes, no value token.
      {R"(<a x="">)",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:= | Quote:\" | "
       "Quote:\" | TagClose:>"},
      // No whitespace is needed between attributes.
      {R"(<a x="1"y='2'>)",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:= | Quote:\" | "
       "AttributeValue:1 | Quote:\" | AttributeName:y | Equals:= | Quote:' | AttributeValue:2 | "
       "Quote:' | TagClose:>"},
      // An unquoted value takes quotes, "=", "<" and "/" with it.
      {"<a href=x/>",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:href | Equals:= | "
       "AttributeValue:x/ | TagClose:>"},
      {"<a x=a\"b=c<d>",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:= | "
       "AttributeValue:a\"b=c<d | TagClose:>"},
      {"<a x=>",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:= | "
       "TagClose:>"},
      {"<br/>", "StartTagOpen:< | TagName:br | SelfClosingSlash:/ | TagClose:>"},
      {"<br />", "StartTagOpen:< | TagName:br | TagSpace:_ | SelfClosingSlash:/ | TagClose:>"},
      {"<br/", "StartTagOpen:< | TagName:br | SelfClosingSlash:/"},
      {"<h1:x.y_z-w>", "StartTagOpen:< | TagName:h1:x.y_z-w | TagClose:>"},
      {"<DIV CLASS=A>",
       "StartTagOpen:< | TagName:DIV | TagSpace:_ | AttributeName:CLASS | "
       "Equals:= | AttributeValue:A | TagClose:>"},
  });
}

TEST(TokenizerTest, BrokenTags) {
  run_cases({
      {"<a @click=x>b", "StartTagOpen:< | TagName:a | TagSpace:_ | Text:@click=x>b",
       "unexpected character in tag @3..13"},
      {R"(<a "x">b)", "StartTagOpen:< | TagName:a | TagSpace:_ | Text:\"x\">b",
       "unexpected character in tag @3..8"},
      {"<br/ >", "StartTagOpen:< | TagName:br | SelfClosingSlash:/ | Text: >",
       "unterminated tag @4..6"},
      {"<a / b>", "StartTagOpen:< | TagName:a | TagSpace:_ | SelfClosingSlash:/ | Text: b>",
       "unterminated tag @4..7"},
      {"<a x=", "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:=",
       "tag ends after `=` @5..5"},
      {"<a x= ",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:= | "
       "TagSpace:_",
       "tag ends after `=` @6..6"},
      {R"(<a x="abc)",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:= | "
       "Quote:\" | AttributeValue:abc",
       "unterminated attribute value @6..9"},
      {R"(<a x=")",
       "StartTagOpen:< | TagName:a | TagSpace:_ | AttributeName:x | Equals:= | "
       "Quote:\"",
       "unterminated attribute value @6..6"},
  });
}

TEST(TokenizerTest, EndTags) {
  run_cases({
      {"</div>", "EndTagOpen:</ | TagName:div | TagClose:>"},
      {"</DIV >", "EndTagOpen:</ | TagName:DIV | TagSpace:_ | TagClose:>"},
      {"</>", "EndTagOpen:</ | TagClose:>"},
      {"</", "EndTagOpen:</"},
      {"</div", "EndTagOpen:</ | TagName:div"},
      {"</br/>", "EndTagOpen:</ | TagName:br | SelfClosingSlash:/ | TagClose:>"},
      {"</div class=x>y", "EndTagOpen:</ | TagName:div | TagSpace:_ | Text:class=x>y",
       "unterminated tag @6..15"},
      {"</ div>", "EndTagOpen:</ | TagSpace:_ | Text:div>", "unterminated tag @3..7"},
      {"</3>", "EndTagOpen:</ | TagName:3 | TagClose:>"},
  });
}

TEST(TokenizerTest, RawText) {
  run_cases({
      {"<script>if (a</b) x()</script>",
       "StartTagOpen:< | TagName:script | TagClose:> | RawText:if (a</b) x() | EndTagOpen:</ | "
       "TagName:script | TagClose:>"},
      {"<SCRIPT>a</SCRIPT >",
       "StartTagOpen:< | TagName:SCRIPT | TagClose:> | RawText:a | "
       "EndTagOpen:</ | TagName:SCRIPT | TagSpace:_ | TagClose:>"},
      {"<script>a</ScRiPt>",
       "StartTagOpen:< | TagName:script | TagClose:> | RawText:a | "
       "EndTagOpen:</ | TagName:ScRiPt | TagClose:>"},
      {"<script></script>",
       "StartTagOpen:< | TagName:script | TagClose:> | EndTagOpen:</ | "
       "TagName:script | TagClose:>"},
      // Nothing needs to follow the name for a match.
      {"<script>a</scripts>",
       "StartTagOpen:< | TagName:script | TagClose:> | RawText:a | "
       "EndTagOpen:</ | TagName:scripts | TagClose:>"},
      {"<style>p{}", "StartTagOpen:< | TagName:style | TagClose:> | RawText:p{}"},
      {"<title><b>x</b></title>",
       "StartTagOpen:< | TagName:title | TagClose:> | RawText:<b>x</b> "
       "| EndTagOpen:</ | TagName:title | TagClose:>"},
      {"<textarea><!--</textarea>",
       "StartTagOpen:< | TagName:textarea | TagClose:> | "
       "RawText:<!-- | EndTagOpen:</ | TagName:textarea | "
       "TagClose:>"},
      // Self-closed raw-text elements still read raw text.
      {"<script/><p></script>",
       "StartTagOpen:< | TagName:script | SelfClosingSlash:/ | "
       "TagClose:> | RawText:<p> | EndTagOpen:</ | TagName:script | "
       "TagClose:>"},
      // Only the four names; near misses read markup.
      {"<scripts><b></scripts>",
       "StartTagOpen:< | TagName:scripts | TagClose:> | StartTagOpen:< "
       "| TagName:b | TagClose:> | EndTagOpen:</ | TagName:scripts | "
       "TagClose:>"},
      {"<script", "StartTagOpen:< | TagName:script"},
  });
}

TEST(TokenizerTest, ErrorSpansRunToTheEnd) {
  Tokenizer t("abcdef");
  t.error("x", 2);
  t.error("y", 100);
  ASSERT_EQ(t.diagnostics().size(), 2u);
  EXPECT_EQ(t.diagnostics()[0].span, (Span{2, 6}));
  EXPECT_EQ(t.diagnostics()[1].span, (Span{6, 6}));
  EXPECT_EQ(t.diagnostics()[0].severity, Severity::Error);
}

TEST(TokenizerTest, FinishTagAlone) {
  struct FinishCase {
    std::string_view source;
    std::size_t at;
    std::string_view tokens;
    std::size_t end;
    std::string_view diagnostics = "";
  };
  const FinishCase cases[] = {
      {"a  >b", 1, "TagSpace:__ | TagClose:>", 4},
      {"a/>b", 1, "SelfClosingSlash:/ | TagClose:>", 3},
      {"a", 1, "", 1},
      {"a /", 1, "TagSpace:_ | SelfClosingSlash:/", 3},
      {"ax>", 1, "Text:x>", 3, "unterminated tag @1..3"},
  };
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    Tokenizer t(c.source);
    t.seek(c.at);
    t.finish_tag();
    EXPECT_EQ(render(c.source, t.tokens()), c.tokens);
    EXPECT_EQ(t.position(), c.end);
    EXPECT_EQ(render_diagnostics(t.diagnostics()), c.diagnostics);
  }
}

TEST(TokenizerTest, CaseInsensitiveSearch) {
  EXPECT_EQ(ascii::find_ci("abc</SCRIPT>", "</script", 0), 3u);
  EXPECT_EQ(ascii::find_ci("abc</SCRIPT>", "</script", 4), std::string_view::npos);
  EXPECT_EQ(ascii::find_ci("</scrip", "</script", 0), std::string_view::npos);
  EXPECT_EQ(ascii::find_ci("<<</Style", "</style", 0), 2u);
  EXPECT_EQ(ascii::find_ci("xXyY", "xy", 0), 1u);
  EXPECT_EQ(ascii::find_ci("abc", "", 1), 1u);
  EXPECT_EQ(ascii::find_ci("abc", "c", 5), std::string_view::npos);
}

// Many scripts must not make the reading quadratic; this checks the result on such a page
// (the speed itself is measured by the page benchmark).
TEST(TokenizerTest, ManyScripts) {
  std::string src;
  for (int i = 0; i < 2000; ++i) src += "<script>x<y</script><p>";
  Tokens t = tokenize(src);
  expect_cover(src, t.tokens);
  std::size_t raw = 0;
  for (const Token& tok : t.tokens) raw += tok.kind == TokenKind::RawText;
  EXPECT_EQ(raw, 2000u);
  EXPECT_TRUE(t.diagnostics.empty());
}

TEST(TokenizerTest, DecodingIsReExported) {
  EXPECT_EQ(decode_entities("a&amp;b").view(), "a&b");
  EXPECT_EQ(decode_with_offsets("a&lt;b").text, "a<b");
}

TEST(TokenizerTest, CoversRandomInputs) {
  std::mt19937 rng(11);
  const std::string_view alphabet[] = {
      "<",  ">", "/", "!",        "-",        "=",     "\"",      "'",
      " ",  "a", "B", "script",   "</script", "<!--",  "-->",     "\xEF\xBB\xBF",
      "\n", "&", "x", "\xC3\xA9", "style",    "title", "textarea"};
  for (int round = 0; round < 3000; ++round) {
    std::string src;
    const int parts = static_cast<int>(rng() % 40);
    for (int i = 0; i < parts; ++i) src += alphabet[rng() % std::size(alphabet)];
    SCOPED_TRACE(src);
    Tokens t = tokenize(src);
    expect_cover(src, t.tokens);
    for (const Diagnostic& d : t.diagnostics) EXPECT_TRUE(d.span.fits(src.size()));
  }
}

TEST(TokenizerTest, CoversCorpusPages) {
  const std::filesystem::path dir =
      std::filesystem::path(NOLDA_SOURCE_DIR) / ".." / "shared" / "corpus" / "html-real";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".html") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    Tokens t = tokenize(src);
    expect_cover(src, t.tokens);
    ++pages;
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace nolda::tree::tokenizer
