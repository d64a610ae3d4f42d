#include "nolda-app/backend/handler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "nolda/json/read.hpp"

namespace nolda_app::backend {
namespace {

using nolda::json::Value;

Value parse(std::string_view text) {
  auto value = nolda::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : Value();
}

// A small record to read under `request` and from the whole arguments.
struct Probe {
  std::string page;
  std::optional<std::uint32_t> count;
  bool operator==(const Probe&) const = default;
};
auto json_record(nolda::json::Of<Probe>) {
  namespace j = nolda::json;
  return j::record<Probe>("Probe", j::field("page", &Probe::page),
                          j::field("count", &Probe::count));
}

// ---------------------------------------------------------------------------------------
// Readers

// What a reader gave, as one comparable text: the value read or "error: {sentence}".
template <class T>
std::string shown(const nolda::Result<T, ServerError>& read) {
  if (!read) return "error: " + read.error().to_string();
  if constexpr (std::is_same_v<T, std::string>) {
    return "value: " + *read;
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return "value: " + read->string();
  } else if constexpr (std::is_same_v<T, bool>) {
    return *read ? "value: true" : "value: false";
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return *read ? "value: " + **read : "none";
  } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
    return !*read ? "none" : **read ? "value: true" : "value: false";
  } else {
    static_assert(sizeof(T) == 0, "no display for this type");
  }
}

TEST(DispatchReaders, FlatKeyReadersNameTheKeyAndTheReadersMessage) {
  struct Case {
    const char* reader;
    const char* args;
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      // required string: absent and null refused, a string read.
      {"string", R"({})", "id", "error: Invalid id: invalid type: null, expected a string"},
      {"string", R"({"id":null})", "id",
       "error: Invalid id: invalid type: null, expected a string"},
      {"string", R"({"id":3})", "id",
       "error: Invalid id: invalid type: integer `3`, expected a string"},
      {"string", R"({"id":"a\"b"})", "id", "value: a\"b"},
      {"string", R"({"id":""})", "id", "value: "},
      {"string", R"({"ID":"x"})", "id", "error: Invalid id: invalid type: null, expected a string"},
      // required path string.
      {"path", R"({})", "root", "error: Invalid root: invalid type: null, expected path string"},
      {"path", R"({"root":["a"]})", "expectedRoot",
       "error: Invalid expectedRoot: invalid type: null, expected path string"},
      {"path", R"({"root":false})", "root",
       "error: Invalid root: invalid type: boolean `false`, expected path string"},
      {"path", R"({"root":"/tmp/a b"})", "root", "value: /tmp/a b"},
      // optional string: absent and null are none.
      {"optional string", R"({})", "origin", "none"},
      {"optional string", R"({"origin":null})", "origin", "none"},
      {"optional string", R"({"origin":"o"})", "origin", "value: o"},
      {"optional string", R"({"range":true})", "range",
       "error: Invalid range: invalid type: boolean `true`, expected a string"},
      // required boolean.
      {"bool", R"({})", "confirmed",
       "error: Invalid confirmed: invalid type: null, expected a boolean"},
      {"bool", R"({"allow":"yes"})", "allow",
       "error: Invalid allow: invalid type: string \"yes\", expected a boolean"},
      {"bool", R"({"allow":1})", "allow",
       "error: Invalid allow: invalid type: integer `1`, expected a boolean"},
      {"bool", R"({"allow":false})", "allow", "value: false"},
      // optional boolean.
      {"optional bool", R"({})", "firstPage", "none"},
      {"optional bool", R"({"firstPage":null})", "firstPage", "none"},
      {"optional bool", R"({"firstPage":true})", "firstPage", "value: true"},
      {"optional bool", R"({"firstPage":"true"})", "firstPage",
       "error: Invalid firstPage: invalid type: string \"true\", expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reader) + " " + c.key + " of " + c.args);
    const Value args = parse(c.args);
    const std::string reader = c.reader;
    std::string got;
    if (reader == "string") got = shown(required_string(args, c.key));
    if (reader == "path") got = shown(required_path(args, c.key));
    if (reader == "optional string") got = shown(optional_string(args, c.key));
    if (reader == "bool") got = shown(required_bool(args, c.key));
    if (reader == "optional bool") got = shown(optional_bool(args, c.key));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(DispatchReaders, OptionalFieldTakesAbsenceButRefusesNull) {
  struct Case {
    const char* args;
    std::string string_root;    // optional_field<std::string>(args, "root")
    std::string bool_included;  // optional_field<bool>(args, "included")
  };
  const Case cases[] = {
      {R"({})", "none", "none"},
      {R"({"root":null,"included":null})",
       "error: Invalid root: invalid type: null, expected a string",
       "error: Invalid included: invalid type: null, expected a boolean"},
      {R"({"root":"r","included":true})", "value: r", "value: true"},
      {R"({"root":7,"included":"no"})",
       "error: Invalid root: invalid type: integer `7`, expected a string",
       "error: Invalid included: invalid type: string \"no\", expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Value args = parse(c.args);
    EXPECT_EQ(shown(optional_field<std::string>(args, "root")), c.string_root);
    EXPECT_EQ(shown(optional_field<bool>(args, "included")), c.bool_included);
  }
}

TEST(DispatchReaders, RecordsNumbersListsAndFreeValues) {
  const Value args =
      parse(R"({"request":{"page":"a.html","count":4,"extra":[1]},"id":18446744073709551615,)"
            R"("neg":-1,"whole":1.0,"problems":["x"],"value":null,"answer":{"k":[true]}})");

  auto record = request<Probe>(args);
  ASSERT_TRUE(record) << record.error().to_string();
  EXPECT_EQ(*record, (Probe{"a.html", 4}));

  auto id = field<std::uint64_t>(args, "id");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(field<std::uint64_t>(args, "neg").error().to_string(),
            "Invalid neg: invalid value: integer `-1`, expected u64");
  EXPECT_EQ(field<std::uint64_t>(args, "whole").error().to_string(),
            "Invalid whole: invalid type: floating point `1.0`, expected u64");

  auto problems = field<std::vector<std::string>>(args, "problems");
  ASSERT_TRUE(problems);
  EXPECT_EQ(*problems, std::vector<std::string>{"x"});
  EXPECT_EQ(field<std::vector<std::string>>(args, "absent").error().to_string(),
            "Invalid absent: invalid type: null, expected a sequence");

  // A free value that may be absent or null reads as none either way.
  auto setting = field<std::optional<Value>>(args, "value");
  ASSERT_TRUE(setting);
  EXPECT_FALSE(setting->has_value());
  auto missing = field<std::optional<Value>>(args, "nothing");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  auto answer = field<Value>(args, "answer");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, parse(R"({"k":[true]})"));
}

TEST(DispatchReaders, RequestRecordFailuresSayInvalidRequest) {
  struct Case {
    const char* args;
    const char* expected;
  };
  const Case cases[] = {
      {R"({})", "Invalid request: invalid type: null, expected struct Probe"},
      {R"({"request":null})", "Invalid request: invalid type: null, expected struct Probe"},
      {R"({"request":{}})", "Invalid request: missing field `page`"},
      {R"({"request":{"page":"p","count":-3}})",
       "Invalid request: invalid value: integer `-3`, expected u32"},
      {R"({"request":{"page":"p","count":4294967296}})",
       "Invalid request: invalid value: integer `4294967296`, expected u32"},
      {R"({"request":"p"})", "Invalid request: invalid type: string \"p\", expected struct Probe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto read = request<Probe>(parse(c.args));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().to_string(), c.expected);
  }
}

TEST(DispatchReaders, PreviewRequestReadsTheWholeArguments) {
  auto read = preview_request<Probe>(parse(R"({"page":"p.html","other":1})"));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, (Probe{"p.html", std::nullopt}));

  auto refused = preview_request<Probe>(parse(R"({"count":1})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Invalid preview request: missing field `page`");
}

// ---------------------------------------------------------------------------------------
// Encoders

TEST(DispatchEncoders, ValueWritesCompactJson) {
  EXPECT_EQ(value()->text, "null");
  EXPECT_EQ(value(true)->text, "true");
  EXPECT_EQ(value(false)->text, "false");
  EXPECT_EQ(value("a\"b\n\xC3\xA9")->text, "\"a\\\"b\\n\xC3\xA9\"");
  EXPECT_EQ(value(std::string("s"))->text, "\"s\"");
  EXPECT_EQ(value(Probe{"p", 3})->text, R"({"page":"p","count":3})");
  // An optional key that holds nothing is left out.
  EXPECT_EQ(value(Probe{"p", std::nullopt})->text, R"({"page":"p"})");
  EXPECT_EQ(value(std::vector<Probe>{{"a", 1}, {"b", 2}})->text,
            R"([{"page":"a","count":1},{"page":"b","count":2}])");
  EXPECT_EQ(value(parse(R"({ "z" : [1, -2, 0.5], "a" : {} })"))->text,
            R"({"z":[1,-2,0.5],"a":{}})");
  EXPECT_EQ(value(std::optional<std::string>())->text, "null");
}

TEST(DispatchEncoders, AValueThatCannotBeWrittenIsAnErrorNotNull) {
  Value result = Value::object();
  result.set("ok", true);
  result.set("ratio", std::numeric_limits<double>::quiet_NaN());
  const std::string sentence = "cannot write the number NaN as JSON: JSON numbers must be finite";

  auto json = value(result);
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().to_string(), sentence);

  auto from = Json::from(Value(std::numeric_limits<double>::infinity()));
  ASSERT_FALSE(from);
  EXPECT_EQ(from.error().to_string(),
            "cannot write the number inf as JSON: JSON numbers must be finite");

  // Json::of and Json::from agree on values that write fine.
  const Value fine = parse(R"({"a":[1,"b",null]})");
  EXPECT_EQ(*Json::of(fine), *Json::from(fine));
  EXPECT_EQ(Json::of(Probe{"p", 1})->text, R"({"page":"p","count":1})");
}

TEST(DispatchEncoders, PreviewKeepsBytesBesideTheTextOrDropsThem) {
  auto answer =
      preview(PreviewAnswer{parse(R"({"status":"stored"})"), std::string("\x89PNG\0x", 6)});
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(answer->json.text, R"({"status":"stored"})");
  EXPECT_EQ(answer->binary, std::string("\x89PNG\0x", 6));

  Value broken = Value::object();
  broken.set("scale", -std::numeric_limits<double>::infinity());
  auto refused = preview(PreviewAnswer{broken, "bytes"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "cannot write the number -inf as JSON: JSON numbers must be finite");

  auto text_only = answered(value(true));
  ASSERT_TRUE(text_only);
  EXPECT_EQ(text_only->json.text, "true");
  EXPECT_TRUE(text_only->binary.empty());
  const ServerError handler_error =
      ServerError::with_detail(ServerFailure::HostRefused, "No window.");
  EXPECT_EQ(answered(nolda::fail(handler_error)).error(), handler_error);
}

}  // namespace
}  // namespace nolda_app::backend
