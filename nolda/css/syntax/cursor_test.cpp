#include "nolda/css/syntax/cursor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::css::syntax::cursor {
namespace {

// The steps of `text` as words: a letter for the kind (b byte, s string, c comment,
// e escape, o open, x close) and the step's text; an open or close also shows the depth
// it stood at, `?` marks a string or comment that did not close, `!` a dangling backslash.
std::string steps(std::string_view text, Syntax syntax) {
  std::string out;
  Cursor cursor(text, syntax);
  while (!cursor.done()) {
    const Step s = cursor.next();
    if (!out.empty()) out += ' ';
    switch (s.kind) {
      case Kind::Byte:
        out += 'b';
        break;
      case Kind::String:
        out += 's';
        break;
      case Kind::Comment:
        out += 'c';
        break;
      case Kind::Escape:
        out += 'e';
        break;
      case Kind::Open:
        out += 'o';
        break;
      case Kind::Close:
        out += 'x';
        break;
    }
    out += text.substr(s.start, s.end - s.start);
    if (s.kind == Kind::Open || s.kind == Kind::Close) out += std::to_string(s.depth);
    if (!s.closed && s.kind != Kind::Escape) out += '?';
    if (s.dangling) out += '!';
  }
  return out;
}

TEST(CssCursor, StepsOverEachConstruct) {
  const Syntax all;
  struct Case {
    std::string_view text;
    std::string_view steps;
  };
  const Case cases[] = {
      {"", ""},
      {"a;", "ba b;"},
      {R"("a;b")", R"(s"a;b")"},
      {R"('a"b' x)", R"(s'a"b' b  bx)"},
      {R"("a\"b")", R"(s"a\"b")"},        // an escaped quote does not close
      {R"("a\\" b)", R"(s"a\\" b  bb)"},  // an escaped backslash does not escape the quote
      {R"("open)", R"(s"open?)"},
      {R"("ends in \)", R"(s"ends in \?!)"},
      {"/* a \"b */c", "c/* a \"b */ bc"},  // a quote in a comment starts nothing
      {"/* open", "c/* open?"},
      {"/*/ x", "c/*/ x?"},  // the `*/` must follow the `/*`
      {"/**/", "c/**/"},
      {R"(\{x)", R"(e\{ bx)"},
      {"a\\", "ba e\\!"},
      {"((a)[b])", "o(0 o(1 ba x)2 o[1 bb x]2 x)1"},
      {"(]) )", "o(0 x]1 x)0 b  x)0"},  // any bracket closes; the depth never falls below 0
      {"(\"(\")", "o(0 s\"(\" x)1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(steps(c.text, all), c.steps);
  }
}

TEST(CssCursor, EachScannerChoosesWhatItsTextKnows) {
  struct Case {
    std::string_view text;
    Syntax syntax;
    std::string_view steps;
  };
  const Case cases[] = {
      {"/*a*/", Syntax{.comments = false}, "b/ b* ba b* b/"},
      {R"(\"a")", Syntax{.escapes = false}, R"(b\ s"a")"},
      {R"("a\"b")", Syntax{.string_escapes = false}, R"(s"a\" bb s"?)"},
      {"[a]", Syntax{.square_brackets = false}, "b[ ba b]"},
      {"\"a\nb\"", Syntax{.line_breaks_end_strings = true}, "s\"a? b\n bb s\"?"},
      {"\"a\\\nb\"", Syntax{.line_breaks_end_strings = true}, "s\"a\\\nb\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(steps(c.text, c.syntax), c.steps);
  }
}

TEST(CssCursor, StaysWithinItsRange) {
  //                            012345678
  const std::string_view text = "x(\"ab\")/*";
  Cursor cursor(text, Syntax{}, 1, 4);
  EXPECT_EQ(cursor.next(), (Step{Kind::Open, 1, 2, 0, true, false}));
  EXPECT_EQ(cursor.next(), (Step{Kind::String, 2, 4, 1, false, false}));
  EXPECT_TRUE(cursor.done());
  EXPECT_EQ(cursor.next(), (Step{Kind::Byte, 4, 4, 1, true, false}));
  EXPECT_EQ(comment_end(text, 7, 99), text.size());
  EXPECT_EQ(string_end(text, 2, 5, true), 5u);
  EXPECT_EQ(string_end(text, 2, text.size(), true), 6u);
}

TEST(CssCursor, SkipToMovesOnWithoutReading) {
  const std::string_view text = "abc(d";
  Cursor cursor(text, Syntax{});
  cursor.skip_to(3);
  EXPECT_EQ(cursor.next().kind, Kind::Open);
  cursor.skip_to(1);  // never backwards
  EXPECT_EQ(cursor.at(), 4u);
  cursor.skip_to(99);
  EXPECT_TRUE(cursor.done());
  EXPECT_EQ(cursor.depth(), 1u);
}

TEST(ScopeKeyframesStringEnd, FindsTheUnescapedClosingQuote) {
  struct Case {
    std::string_view text;
    std::size_t open;
    std::size_t end;
  };
  const std::vector<Case> cases = {
      {R"("abc" x)", 0, 5},   {R"('a"b' x)", 0, 5}, {R"("a\"b" x)", 0, 6},
      {R"(x "a\\" y)", 2, 7}, {R"("open)", 0, 5},   {R"("ends in \)", 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(string_end(c.text, c.open, c.text.size(), true), c.end);
  }
}

}  // namespace
}  // namespace nolda::css::syntax::cursor
