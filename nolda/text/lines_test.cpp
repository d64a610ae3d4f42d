#include "nolda/text/lines.hpp"

#include <gtest/gtest.h>

namespace nolda::text::lines {
namespace {

Diagnostic at(ByteOffset start) { return Diagnostic{"x", std::nullopt, Span{start, start}}; }

TEST(LinesWithLines, CountsLineFeedsBeforeTheSpanStart) {
  // Line feeds at offsets 2, 6, 9 and 10; a carriage return at 5; 12 bytes in all.
  const std::string_view source = "ab\ncd\r\nef\n\ng";
  struct Case {
    ByteOffset start;
    std::uint32_t line;
  };
  const Case cases[] = {
      {0, 1},    // the first byte
      {2, 1},    // the line feed itself still belongs to its line
      {3, 2},    // just after the first line feed
      {5, 2},    // a carriage return is ordinary
      {7, 3},    // after a CRLF
      {10, 4},   // the line feed of an empty line
      {11, 5},   // the last line
      {12, 5},   // the end of the source
      {500, 5},  // beyond it
  };
  std::vector<Diagnostic> diagnostics;
  for (const auto& c : cases) diagnostics.push_back(at(c.start));
  auto got = with_lines(diagnostics, source);
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(cases[i].start);
    EXPECT_EQ(got[i].line, cases[i].line);
    EXPECT_EQ(got[i].span, diagnostics[i].span);
    EXPECT_EQ(got[i].message, "x");
  }
  EXPECT_TRUE(with_lines({}, source).empty());
  auto flat = with_lines({at(0), at(4)}, "no line feeds");
  EXPECT_EQ(flat[0].line, 1u);
  EXPECT_EQ(flat[1].line, 1u);
}

TEST(LinesOwnsItsLines, LooksAtBothEndsOfTheRegion) {
  struct Case {
    const char* name;
    std::string_view source;
    ByteOffset start;
    ByteOffset end;
    bool owns;
  };
  const Case cases[] = {
      // "<b/>" at 4..8 in each of these.
      {"spaces before, spaces and CRLF after", "x\n  <b/>  \r\ny", 4, 8, true},
      {"text before on its line", "x\nq <b/>\ny", 4, 8, false},
      {"text after on its line", "x\n  <b/> q\ny", 4, 8, false},
      {"at the very start of the source", "<b/>\nrest", 0, 4, true},
      {"ends at the end of the source", "x\n  <b/>", 4, 8, true},
      {"trailing spaces to the end without a line feed", "x\n  <b/>  ", 4, 8, true},
      {"offsets past the end count as the end", "x\n  <b/>", 4, 90, true},
      {"a form feed and a tab are white space", "x\n\t\f<b/>\f\ny", 4, 8, true},
      {"a region over several lines", "a\n <p>\n</p> \nb", 3, 11, true},
      {"inverted region", "x\n  <b/>  \ny", 8, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(owns_its_lines(c.source, c.start, c.end), c.owns);
  }
}

TEST(LinesIndentation, TakesTheLeadingSpacesAndTabsOfTheLine) {
  // Lines start at 0 ("top"), 4 ("\t  mid line"), 16 ("plain"), 22 ("   ") and 26 ("last").
  const std::string_view source = "top\n\t  mid line\nplain\n   \nlast";
  struct Case {
    std::size_t offset;
    std::string_view want;
  };
  const Case cases[] = {
      {10, "\t  "},  // in the middle of "\t  mid line"
      {4, "\t  "},   // at the line start
      {5, "\t  "},   // inside the indentation itself: not cut at the offset
      {1, ""},       // "top" has none
      {18, ""},      // "plain" has none
      {24, "   "},   // a line of only indentation reaches the line's end
      {22, "   "},   // at its start
      {900, ""},     // clamped to the end: the last line, "last"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string_view got = indentation_of_line(source, c.offset);
    EXPECT_EQ(got, c.want);
    // A slice of the source, not a copy.
    EXPECT_GE(got.data(), source.data());
    EXPECT_LE(got.data() + got.size(), source.data() + source.size());
  }
}

TEST(LinesCutRegion, WidensToWholeLinesOnlyWhenTheRegionOwnsThem) {
  struct Case {
    const char* name;
    std::string_view source;
    Span region;
    Span want;
  };
  const Case cases[] = {
      // "<br>" at 9..13 on a line of its own indented by four spaces.
      {"indented on its own line", "<p>\n    <br>\n</p>", {8, 12}, {4, 13}},
      {"text before it on its line", "<p>\n  x <br>\n</p>", {8, 12}, {8, 12}},
      {"CRLF line ending goes with it", "<p>\r\n  <i></i>\r\n</p>", {7, 14}, {5, 16}},
      {"last line without a line feed", "<p>\n  <br>", {6, 10}, {4, 10}},
      {"whole source", "<br>", {0, 4}, {0, 4}},
      {"empty region on an empty line", "a\n\nb", {2, 2}, {2, 3}},
      {"unowned region past the end comes back as given", "ab", {5, 7}, {5, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = cut_region(c.source, c.region);
    ASSERT_TRUE(got.has_value()) << got.error().to_string();
    EXPECT_EQ(*got, c.want);
  }
}

TEST(LinesCutRegion, RefusesAnInvertedRegion) {
  // Whether or not the region would own its lines, an end before the start is an error.
  for (std::string_view source : {"<p>\n    <br>\n</p>", "x <br> y"}) {
    SCOPED_TRACE(source);
    auto got = cut_region(source, Span{12, 8});
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), SpanError::inverted(12, 8));
    EXPECT_EQ(got.error().to_string(), "span end 8 precedes start 12");
  }
}

}  // namespace
}  // namespace nolda::text::lines
