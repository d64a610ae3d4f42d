#include "nolda/json/read.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nolda/json/write.hpp"

namespace nolda::json {
namespace {

std::string failure_of(std::string_view text) {
  auto r = parse(text);
  if (r) return "(read)";
  return r.error().to_string();
}

TEST(JsonRead, FailureSentencesWithPositions) {
  struct Case {
    std::string text;
    std::string sentence;
  };
  const Case cases[] = {
      // End of input: the column counts the bytes of the last line.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[\n", "EOF while parsing a list at line 2 column 0"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1,)", "EOF while parsing a value at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      // A byte looked at: its own column.
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"+1", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      // A byte consumed: the column of that byte.
      {"trux", "expected ident at line 1 column 4"},
      {"1ex", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"[-]", "invalid number at line 1 column 3"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid escape at line 1 column 6"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD800x")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\uD800\x")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      // Invalid UTF-8 is found once the string is closed.
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 4"},
      {"[\"ok\", \"\xED\xA0\x80\"]", "invalid unicode code point at line 1 column 12"},
      // A byte-order mark is not whitespace.
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      // Numbers beyond a double.
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1.5e309]", "number out of range at line 1 column 9"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {std::string(400, '9'), "number out of range at line 1 column 400"},
      // Lines count line feeds only.
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7"},
      {"[1,\r\n 2 x]", "expected `,` or `]` at line 2 column 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(failure_of(c.text), c.sentence);
  }
}

TEST(JsonRead, NestingIsLimitedTo127Levels) {
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(ok).has_value());
  std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(failure_of(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 200; ++i) objects += R"({"a":)";
  EXPECT_EQ(failure_of(objects), "recursion limit exceeded at line 1 column 636");
  // Far deeper input fails the same way, without exhausting the stack.
  EXPECT_EQ(failure_of(std::string(1'000'000, '[')),
            "recursion limit exceeded at line 1 column 128");
}

TEST(JsonRead, NumberKinds) {
  struct Case {
    std::string text;
    Kind kind;
    std::string written;
  };
  const Case cases[] = {
      {"0", Kind::U64, "0"},
      {"18446744073709551615", Kind::U64, "18446744073709551615"},
      {"18446744073709551616", Kind::F64, "1.8446744073709552e19"},
      {"-1", Kind::I64, "-1"},
      {"-9223372036854775808", Kind::I64, "-9223372036854775808"},
      {"-9223372036854775809", Kind::F64, "-9.223372036854776e18"},
      {"-0", Kind::F64, "-0.0"},
      {"0.0", Kind::F64, "0.0"},
      {"1.0", Kind::F64, "1.0"},
      {"1e2", Kind::F64, "100.0"},
      {"1E+2", Kind::F64, "100.0"},
      {"2.5e-3", Kind::F64, "0.0025"},
      {"0.1", Kind::F64, "0.1"},
      {"123456789012345678901234567890", Kind::F64, "1.2345678901234568e29"},
      {"1e-400", Kind::F64, "0.0"},
      {"-1e-400", Kind::F64, "-0.0"},
      {"1e-99999999999", Kind::F64, "0.0"},
      {"0e99999999999", Kind::F64, "0.0"},
      {"0.00000000000000000000000000000000000000001e400", Kind::F64, "1e359"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse(c.text);
    if (c.written == "1e359") {
      // A tiny mantissa scaled up past the range is out of range, not zero.
      ASSERT_FALSE(v.has_value());
      EXPECT_EQ(v.error().reason, "number out of range");
      continue;
    }
    ASSERT_TRUE(v.has_value()) << v.error().to_string();
    EXPECT_EQ(v->kind(), c.kind);
    EXPECT_EQ(*to_compact(*v), c.written);
  }
  EXPECT_TRUE(std::signbit(*parse("-0")->as_f64()));
  EXPECT_EQ(parse("-0.0")->as_f64(), parse("-0")->as_f64());
}

TEST(JsonRead, RepeatedKeyKeepsFirstPlaceAndLastValue) {
  auto v = parse(R"({"a":1,"b":2,"a":{"x":true}})");
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->size(), 2u);
  EXPECT_EQ(v->as_object()->members()[0].key, "a");
  EXPECT_EQ(v->as_object()->members()[1].key, "b");
  EXPECT_EQ(*v->find("a"), parse(R"({"x":true})").value());
  EXPECT_EQ(*to_compact(*v), R"({"a":{"x":true},"b":2})");
}

TEST(JsonRead, RepeatedKeysInLargeObjects) {
  // Past a handful of members the reader switches to the object's index; repeats on
  // either side of that switch behave the same.
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += fmt::format("\"k{}\":{},", i, i);
  text += R"("k3":"three","k30":"thirty","k3":"again"})";
  auto v = parse(text);
  ASSERT_TRUE(v.has_value()) << v.error().to_string();
  ASSERT_EQ(v->size(), 40u);
  EXPECT_EQ(v->as_object()->members()[3].key, "k3");
  EXPECT_EQ(*v->find("k3")->as_string(), "again");
  EXPECT_EQ(v->as_object()->members()[30].key, "k30");
  EXPECT_EQ(*v->find("k30")->as_string(), "thirty");
  EXPECT_EQ(v->find("k39")->as_u64(), 39u);
  std::string small = R"({"a":1,"b":2,"a":3,"c":4,"b":5})";
  EXPECT_EQ(*to_compact(*parse(small)), R"({"a":3,"b":5,"c":4})");
}

TEST(JsonRead, StringsAndEscapes) {
  struct Case {
    std::string text;
    std::string value;
  };
  const Case cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\u00e9\u00E9")", "\xC3\xA9\xC3\xA9"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // Long enough for the word-at-a-time scan, with the quote in every lane.
      {R"("0123456789abcdef0123456")", "0123456789abcdef0123456"},
      {R"("0123456\"89")", "0123456\"89"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse(c.text);
    ASSERT_TRUE(v.has_value()) << v.error().to_string();
    EXPECT_EQ(*v->as_string(), c.value);
  }
}

TEST(JsonRead, OffsetsPointAtEachValue) {
  std::string_view text = R"( {"a": [1, "x"], "b": null})";
  auto v = parse(text);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->offset(), 1u);
  const Value* a = v->find("a");
  EXPECT_EQ(text.substr(a->offset(), 1), "[");
  EXPECT_EQ(text.substr(a->at(1)->offset(), 3), "\"x\"");
  EXPECT_EQ(text.substr(v->find("b")->offset(), 4), "null");
}

TEST(JsonRead, PositionOfIndex) {
  std::string_view text = "ab\ncd\n";
  EXPECT_EQ(position_of_index(text, 0), (Position{1, 0}));
  EXPECT_EQ(position_of_index(text, 2), (Position{1, 2}));
  EXPECT_EQ(position_of_index(text, 3), (Position{2, 0}));
  EXPECT_EQ(position_of_index(text, 5), (Position{2, 2}));
  EXPECT_EQ(position_of_index(text, 6), (Position{3, 0}));
}

TEST(JsonRead, ErrorWithoutPositionIsTheReasonAlone) {
  EXPECT_EQ((ReadError{"missing field `a`"}).to_string(), "missing field `a`");
  EXPECT_EQ((ReadError{"expected value", 2, 5}).to_string(), "expected value at line 2 column 5");
  EXPECT_EQ(fmt::format("{}", ReadError{"trailing comma", 1, 4}),
            "trailing comma at line 1 column 4");
}

}  // namespace
}  // namespace nolda::json
