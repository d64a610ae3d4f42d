#include "nolda/json/write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "nolda/json/read.hpp"

namespace nolda::json {
namespace {

Value read(std::string_view text) {
  auto v = parse(text);
  EXPECT_TRUE(v.has_value()) << v.error().to_string();
  return v ? *v : Value();
}

TEST(JsonWrite, CompactKeepsInsertionOrder) {
  Value v = Value::object();
  v.set("b", Value::array({true, nullptr}));
  v.set("a", 1);
  v.set("b", Value::array({true, nullptr}));  // replaced in place
  EXPECT_EQ(*to_compact(v), R"({"b":[true,null],"a":1})");
  EXPECT_EQ(*to_compact(read(R"( { "a" : 1 , "b" : [ true , null ] } )")),
            R"({"a":1,"b":[true,null]})");
  EXPECT_EQ(*to_compact(Value::object()), "{}");
  EXPECT_EQ(*to_compact(Value::array()), "[]");
}

TEST(JsonWrite, StringEscapes) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8",
       "\"\x7f caf\xC3\xA9 \xF0\x9F\x98\x80 \xE2\x80\xA8\""},
      // Long runs go through the word-at-a-time scan; an escape in any lane.
      {"0123456789abcdef", R"("0123456789abcdef")"},
      {"0123456789abcde\"", R"("0123456789abcde\"")"},
      {"01234567\x1b", R"("01234567\u001b")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(*to_compact(Value(c.value)), c.written);
    EXPECT_EQ(*read(c.written).as_string(), c.value);
  }
}

TEST(JsonWrite, FloatsAreShortestAndAlwaysFloats) {
  struct Case {
    double value;
    const char* written;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-2.0, "-2.0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {100.0, "100.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.25e16, "1.25e16"},
      {123456.789, "123456.789"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(format_float(c.value), c.written);
    EXPECT_EQ(*to_compact(Value(c.value)), c.written);
    Value back = read(c.written);
    ASSERT_TRUE(back.is_f64());
    EXPECT_EQ(*back.as_f64(), c.value);
    EXPECT_EQ(std::signbit(*back.as_f64()), std::signbit(c.value));
  }
}

TEST(JsonWrite, IntegersOfBothKinds) {
  EXPECT_EQ(*to_compact(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(*to_compact(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(*to_compact(Value(0)), "0");
}

TEST(JsonWrite, NonFiniteFloatsFailInsteadOfWritingNull) {
  Value v = Value::object();
  v.set("ok", 1.5);
  v.set("bad", Value::array({std::nan("")}));
  auto text = to_compact(v);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().message,
            "cannot write the number NaN as JSON: JSON numbers must be finite");
  EXPECT_EQ(to_compact(Value(std::numeric_limits<double>::infinity())).error().message,
            "cannot write the number inf as JSON: JSON numbers must be finite");
  EXPECT_EQ(to_canonical(Value(-std::numeric_limits<double>::infinity())).error().message,
            "cannot write the number -inf as JSON: JSON numbers must be finite");
}

TEST(JsonWrite, CanonicalSortsKeysByBytesAndIndentsByTwo) {
  Value v = read(R"({"b":[1,{"z":null,"y":[]}],"a":{},"B":"x","\u00e9":true,"aa":[[]]})");
  EXPECT_EQ(*to_canonical(v), R"({
  "B": "x",
  "a": {},
  "aa": [
    []
  ],
  "b": [
    1,
    {
      "y": [],
      "z": null
    }
  ],
  "é": true
}
)");
  EXPECT_EQ(*to_canonical(Value(1)), "1\n");
  EXPECT_EQ(*to_canonical(Value::object()), "{}\n");
  // Canonical text reads back to the same value.
  EXPECT_EQ(read(*to_canonical(v)), v);
}

TEST(JsonWrite, PrettyIsCanonicalLayoutInTheMembersOwnOrder) {
  const Value v = read(R"({"b":{"z":1,"y":[2.5,100.0,1e21]},"a":[],"c":{}})");
  EXPECT_EQ(*to_pretty(v), R"({
  "b": {
    "z": 1,
    "y": [
      2.5,
      100.0,
      1e21
    ]
  },
  "a": [],
  "c": {}
}
)");
  EXPECT_EQ(*to_pretty(Value("x")), "\"x\"\n");
  EXPECT_FALSE(to_pretty(Value(std::nan(""))).has_value());
}

TEST(JsonWrite, WriteCompactAppends) {
  std::string out = "x=";
  ASSERT_TRUE(write_compact(Value::array({1, "a"}), out).has_value());
  EXPECT_EQ(out, R"(x=[1,"a"])");
}

}  // namespace
}  // namespace nolda::json
