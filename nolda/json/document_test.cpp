#include "nolda/json/document.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/tape.hpp"
#include "nolda/json/write.hpp"

namespace nolda::json {
namespace {

Document document(std::string text) {
  auto d = Document::parse(std::move(text));
  EXPECT_TRUE(d.has_value()) << d.error().to_string();
  return d ? std::move(*d) : Document();
}

// Every way of reading `a` and `b` gives the same, down to offsets, member order and the
// sign of a zero.
void expect_same(View a, View b) {
  ASSERT_EQ(a.kind(), b.kind());
  EXPECT_EQ(a.offset(), b.offset());
  EXPECT_EQ(a.as_bool(), b.as_bool());
  EXPECT_EQ(a.as_u64(), b.as_u64());
  EXPECT_EQ(a.as_i64(), b.as_i64());
  ASSERT_EQ(a.as_f64().has_value(), b.as_f64().has_value());
  if (a.as_f64()) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*a.as_f64()), std::bit_cast<std::uint64_t>(*b.as_f64()));
  }
  EXPECT_EQ(a.as_string(), b.as_string());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.at(a.size()), std::nullopt);
  std::vector<View> as(a.elements().begin(), a.elements().end());
  std::vector<View> bs(b.elements().begin(), b.elements().end());
  ASSERT_EQ(as.size(), bs.size());
  for (std::size_t i = 0; i < as.size(); ++i) {
    expect_same(as[i], bs[i]);
    expect_same(*a.at(i), as[i]);
  }
  std::vector<MemberView> am(a.members().begin(), a.members().end());
  std::vector<MemberView> bm(b.members().begin(), b.members().end());
  ASSERT_EQ(am.size(), bm.size());
  for (std::size_t i = 0; i < am.size(); ++i) {
    EXPECT_EQ(am[i].key, bm[i].key);
    expect_same(am[i].value, bm[i].value);
    expect_same(*a.find(am[i].key), am[i].value);
  }
  EXPECT_EQ(a.find("no such key"), std::nullopt);
  EXPECT_TRUE(a == b);
}

std::string large_object() {
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += fmt::format("\"k{}\":{},", i, i);
  return text + R"("k3":"three","k30":[30],"k3":"again"})";
}

TEST(JsonDocument, ViewsReadDocumentsAndValuesAlike) {
  const std::string texts[] = {
      R"( {"a": [1, -2, 2.5, -0, 1e-400, -1E+2, 18446744073709551615, -9223372036854775808,
            18446744073709551616, true, false, null, "x", "", [], {}]} )",
      R"({"esc\"aped": "a\nb\u00e9\ud83d\ude00", "plain": "caf\u00e9", "": {"": [[[]]]}})",
      R"({"a":1,"b":2,"a":3,"c":{"d":4,"d":5},"a":{"x":[true]}})",
      large_object(),
      R"([{"k":1},{"k":2,"k":{"k":3}}])",
      "\"only a string\"",
      "-12",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto value = parse(text);
    ASSERT_TRUE(value.has_value()) << value.error().to_string();
    const Document d = document(text);
    expect_same(d.root(), *value);
    EXPECT_EQ(d.root().to_value(), *value);
    EXPECT_EQ(to_compact(d.root()), to_compact(*value));
    EXPECT_EQ(to_canonical(d.root()), to_canonical(*value));
  }
}

TEST(JsonDocument, ARepeatedKeyKeepsItsFirstPlaceAndTakesItsLastValue) {
  const Document small = document(R"({"a":1,"b":2,"a":3,"c":4,"a":{"x":[5]},"b":6})");
  EXPECT_EQ(to_compact(small.root()).value(), R"({"a":{"x":[5]},"b":6,"c":4})");
  EXPECT_EQ(small.root().size(), 3u);
  EXPECT_EQ(small.root().find("a")->find("x")->at(0)->as_u64(), 5u);

  // Past a handful of members the object has an index; repeats on either side of it
  // behave the same.
  const Document large = document(large_object());
  EXPECT_EQ(large.root().size(), 40u);
  EXPECT_EQ(large.root().find("k3")->as_string(), "again");
  EXPECT_EQ(large.root().find("k30")->at(0)->as_u64(), 30u);
  EXPECT_EQ(large.root().find("k39")->as_u64(), 39u);
  EXPECT_EQ(large.root().find("k40"), std::nullopt);
  std::vector<std::string_view> keys;
  for (const MemberView m : large.root().members()) keys.push_back(m.key);
  EXPECT_EQ(keys[3], "k3");
  EXPECT_EQ(keys[39], "k39");
}

TEST(JsonDocument, StringsViewTheTextUnlessAnEscapeMadeACopy) {
  const Document d = document(R"(["plain", "caf\u00e9", "tab\t"])");
  const std::string_view text = d.text();
  const auto within = [&](std::string_view s) {
    return s.data() >= text.data() && s.data() + s.size() <= text.data() + text.size();
  };
  EXPECT_TRUE(within(*d.root().at(0)->as_string()));
  EXPECT_EQ(*d.root().at(1)->as_string(), "caf\xC3\xA9");
  EXPECT_FALSE(within(*d.root().at(1)->as_string()));
  EXPECT_EQ(*d.root().at(2)->as_string(), "tab\t");
}

TEST(JsonDocument, ViewsOutliveMovesOfTheirDocument) {
  Document d = document(R"({"list":[1,2,3]})");
  const View list = *d.root().find("list");
  Document moved = std::move(d);
  std::vector<Document> held;
  held.push_back(std::move(moved));
  EXPECT_EQ(to_compact(list).value(), "[1,2,3]");
  // An empty document, like a default view, is null.
  EXPECT_TRUE(Document().root().is_null());
  EXPECT_TRUE(View().is_null());
  EXPECT_EQ(to_compact(View()).value(), "null");
  EXPECT_EQ(to_compact(View::empty_object()).value(), "{}");
}

TEST(JsonDocument, TakesAtMostAWordPerByteOfText) {
  // The densest texts there are: every value its own word or two, nothing per value
  // beside the words.
  const std::string elements[] = {
      "{}", "[]", "0", "null", "\"\"", "[0]", "{\"\":0}", "\"\\n\"", "[[[[[[[[0]]]]]]]]", "-1.5e3"};
  for (const std::string& element : elements) {
    SCOPED_TRACE(element);
    std::string text = "[" + element;
    for (int i = 0; i < 1000; ++i) text += "," + element;
    text += "]";
    const Document d = document(text);
    EXPECT_LE(d.root().tape()->words.size(), text.size());
  }
}

TEST(JsonDocument, TextLongerThan256MiBIsRefused) {
  std::string text(tape::kTextLimit + 1, ' ');
  text[0] = '0';
  const ReadError refused{"JSON text longer than 256 MiB"};
  EXPECT_EQ(Document::parse_borrowed(text).error(), refused);
  EXPECT_EQ(parse(text).error(), refused);
  EXPECT_EQ(from_text<int>(text).error(), refused);
  text.pop_back();
  EXPECT_EQ(Document::parse_borrowed(text).value().root().as_u64(), 0u);
}

}  // namespace
}  // namespace nolda::json
