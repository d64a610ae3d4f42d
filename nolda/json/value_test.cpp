#include "nolda/json/value.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda::json {
namespace {

TEST(JsonValue, IsSixteenBytes) { EXPECT_EQ(sizeof(Value), 16u); }

TEST(JsonValue, IntegersHaveOneKindEach) {
  EXPECT_EQ(Value(5).kind(), Kind::U64);
  EXPECT_EQ(Value(std::int64_t{5}).kind(), Kind::U64);
  EXPECT_EQ(Value(-5).kind(), Kind::I64);
  EXPECT_EQ(Value(std::uint8_t{200}).kind(), Kind::U64);
  EXPECT_EQ(Value(5), Value(std::uint64_t{5}));
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_EQ(Value(0.0), Value(-0.0));
  EXPECT_EQ(Value(true).kind(), Kind::Bool);
  EXPECT_EQ(Value("x").kind(), Kind::String);
}

TEST(JsonValue, NumberAccessors) {
  Value big(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(big.as_u64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(big.as_i64(), std::nullopt);
  EXPECT_EQ(Value(7).as_i64(), 7);
  EXPECT_EQ(Value(-7).as_u64(), std::nullopt);
  EXPECT_EQ(Value(-7).as_i64(), -7);
  EXPECT_EQ(Value(-7).as_f64(), -7.0);
  EXPECT_EQ(Value(2.5).as_f64(), 2.5);
  EXPECT_EQ(Value(2.5).as_i64(), std::nullopt);
  EXPECT_EQ(Value("2").as_f64(), std::nullopt);
  EXPECT_EQ(Value(true).as_bool(), true);
  EXPECT_EQ(Value().as_bool(), std::nullopt);
}

TEST(JsonValue, ObjectsKeepOrderAndFindThroughTheIndex) {
  Value v = Value::object();
  for (int i = 0; i < 100; ++i) v.set("k" + std::to_string(i), i);
  ASSERT_EQ(v.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    const Value* found = v.find("k" + std::to_string(i));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->as_u64(), static_cast<std::uint64_t>(i));
    EXPECT_EQ(v.as_object()->members()[static_cast<std::size_t>(i)].key, "k" + std::to_string(i));
  }
  EXPECT_EQ(v.find("k100"), nullptr);
  // Replacing keeps the first place.
  v.set("k3", "three");
  EXPECT_EQ(v.as_object()->members()[3].key, "k3");
  EXPECT_EQ(*v.find("k3")->as_string(), "three");
  EXPECT_EQ(v.size(), 100u);
  // Removing keeps the others in order and the index right.
  EXPECT_TRUE(v.as_object()->remove("k0"));
  EXPECT_FALSE(v.as_object()->remove("k0"));
  EXPECT_EQ(v.as_object()->members()[0].key, "k1");
  EXPECT_EQ(v.find("k99")->as_u64(), 99u);
  EXPECT_EQ(v.find("k0"), nullptr);
}

TEST(JsonValue, ObjectBuiltDirectly) {
  Object o{{"a", 1}, {"b", "x"}, {"a", 2}};
  EXPECT_EQ(o.size(), 2u);
  EXPECT_EQ(o.find("a")->as_u64(), 2u);
  o.set("c", true);
  o.set(std::string("d"), Value());
  EXPECT_TRUE(o.contains("d"));
  EXPECT_EQ(*to_compact(Value(o)), R"({"a":2,"b":"x","c":true,"d":null})");
}

TEST(JsonValue, EqualityOfObjectsIgnoresOrder) {
  auto a = parse(R"({"x":1,"y":[1,2]})");
  auto b = parse(R"({"y":[1,2],"x":1})");
  auto c = parse(R"({"y":[2,1],"x":1})");
  auto d = parse(R"({"y":[1,2],"x":1,"z":null})");
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *c);
  EXPECT_NE(*a, *d);
  EXPECT_NE(*parse("[1,2]"), *parse("[1,2.0]"));
}

TEST(JsonValue, BuildersAndAccessors) {
  Value v;
  v.set("name", "box");
  v.set("size", Value::array({1, 2}));
  v.find("size")->push(3.5);
  Value& nested = v.set("child", Value::object());
  nested.set("ok", true);
  EXPECT_TRUE(v.is_object());
  EXPECT_EQ(*to_compact(v), R"({"name":"box","size":[1,2,3.5],"child":{"ok":true}})");
  EXPECT_EQ(v.find("size")->at(2)->as_f64(), 3.5);
  EXPECT_EQ(v.find("size")->at(3), nullptr);
  EXPECT_EQ(v.find("name")->find("x"), nullptr);
  EXPECT_EQ(*v.find("name")->as_string(), "box");
  EXPECT_EQ(v.as_array(), nullptr);
  ASSERT_NE(v.find("size")->as_array(), nullptr);
  EXPECT_EQ(v.find("size")->as_array()->size(), 3u);
}

TEST(JsonValue, CopiesAreDeepAndMovesLeaveNull) {
  Value a = *parse(R"({"list":[1,{"s":"text that is longer than a small string"}]})");
  Value b = a;
  b.find("list")->push(2);
  EXPECT_EQ(a.find("list")->size(), 2u);
  EXPECT_EQ(b.find("list")->size(), 3u);
  Value c = std::move(b);
  EXPECT_TRUE(b.is_null());  // NOLINT(bugprone-use-after-move): moved-from is null by contract
  EXPECT_EQ(c.find("list")->size(), 3u);
  c = c;  // self-assignment keeps the value
  EXPECT_EQ(c.find("list")->size(), 3u);
  a = c;
  EXPECT_EQ(a, c);
}

TEST(JsonValue, StringsHoldAnyBytes) {
  std::string s("a\0b", 3);
  Value v(s);
  EXPECT_EQ(v.as_string()->size(), 3u);
  EXPECT_EQ(*v.as_string(), s);
  EXPECT_EQ(Value(std::string_view()).as_string()->size(), 0u);
}

}  // namespace
}  // namespace nolda::json
