#include "nolda/text/charref.hpp"

#include <gtest/gtest.h>

namespace nolda::text::charref {
namespace {

TEST(Charref, DecodesTheKnownReferencesAndKeepsTheRest) {
  struct Case {
    std::string_view raw;
    std::string_view want;
  };
  const Case cases[] = {
      {"&amp;", "&"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"a&nbsp;b", "a\u00A0b"},
      {"&ndash;&mdash;", "\u2013\u2014"},
      {"&AMP;", "&AMP;"},    // names are case-sensitive
      {"&amp", "&amp"},      // no semicolon
      {"&copy;", "&copy;"},  // not one of the eight names
      {"&;", "&;"},          // empty body
      {"&#65;", "A"},
      {"&#x41;", "A"},
      {"&#X41;", "A"},
      {"&#x6a;&#x6A;", "jj"},  // hex digits in either case
      {"&#+65;", "A"},         // one leading plus is accepted
      {"&#x+41;", "A"},
      {"&#++65;", "&#++65;"},
      {"&#-65;", "&#-65;"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#+;", "&#+;"},
      {"&#6 5;", "&#6 5;"},
      {"&#xD800;", "&#xD800;"},  // surrogates are not scalar values
      {"&#xDFFF;", "&#xDFFF;"},
      {"&#xD7FF;", "\uD7FF"},
      {"&#x110000;", "&#x110000;"},
      {"&#x10FFFF;", "\U0010FFFF"},
      {"&#0;", std::string_view("\0", 1)},
      {"&#128;", "\u0080"},              // not remapped
      {"&#00000065;", "A"},              // nine-byte body
      {"&#000000065;", "&#000000065;"},  // ten-byte body is too long
      {"&#1234567890;", "&#1234567890;"},
      {"&#x1F600;", "\U0001F600"},
      {"&&amp;", "&&"},
      {"&amp;amp;", "&amp;"},     // decoded once, not twice
      {"&lt b;&gt;", "&lt b;>"},  // the first ";" ends the would-be body
      {"caf\u00E9 &amp; cr\u00E8me", "caf\u00E9 & cr\u00E8me"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(decode_with_offsets(c.raw).text, c.want);
    EXPECT_EQ(decode_entities(c.raw).view(), c.want);
  }
}

TEST(Charref, OffsetListMarksEveryUnitAndTheEnd) {
  struct Case {
    std::string_view raw;
    OffsetList want;
  };
  const Case cases[] = {
      {"a&lt;b", {{0, 0}, {1, 1}, {2, 5}, {3, 6}}},
      {"", {{0, 0}}},
      // A two-byte character is one unit; a reference that decodes to three bytes is one unit.
      {"\u00E9&mdash;x", {{0, 0}, {2, 2}, {5, 9}, {6, 10}}},
      // A lone "&" is a unit of its own and the rest is copied as text.
      {"&x;", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(decode_with_offsets(c.raw).offsets, c.want);
  }
}

TEST(Charref, MalformedUtf8NeverSwallowsAReference) {
  // A lead byte of a three-byte sequence followed directly by "&amp;".
  const std::string raw = "\xE2&amp;";
  auto d = decode_with_offsets(raw);
  EXPECT_EQ(d.text, "\xE2&");
  EXPECT_EQ(d.offsets, (OffsetList{{0, 0}, {1, 1}, {2, 6}}));
  // A stray continuation byte and a truncated sequence at the end are copied as they are.
  EXPECT_EQ(decode_with_offsets("\x80x\xC3").text, "\x80x\xC3");
}

TEST(Charref, DecodeEntitiesBorrowsWithoutAnAmpersand) {
  const std::string raw = "plain text, no references";
  Decoded d = decode_entities(raw);
  EXPECT_TRUE(d.is_borrowed());
  EXPECT_EQ(d.view().data(), raw.data());
  EXPECT_EQ(d, raw);

  Decoded owned = decode_entities("x &amp; y");
  EXPECT_FALSE(owned.is_borrowed());
  EXPECT_EQ(owned, "x & y");
  // An owned value survives moves, and its text can be taken out.
  Decoded moved = std::move(owned);
  EXPECT_EQ(std::move(moved).str(), "x & y");
  // An ampersand that decodes to nothing new still yields an equal owned text.
  EXPECT_EQ(decode_entities("a & b"), "a & b");
}

TEST(Charref, ManyAmpersandsWithoutSemicolonsStayLinear) {
  // Only a short window after each "&" is searched for its ";".
  std::string raw(200000, '&');
  raw += ";";
  auto d = decode_with_offsets(raw);
  EXPECT_EQ(d.text, raw);
  EXPECT_EQ(d.offsets.size(), raw.size() + 1);
}

}  // namespace
}  // namespace nolda::text::charref
