#include "nolda/json/record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda::json {
namespace example {

// An enumeration named on the wire by its to_wire.
enum class Mode : std::uint8_t { Edit, View, Present };
const char* to_wire(Mode m) {
  switch (m) {
    case Mode::Edit:
      return "edit";
    case Mode::View:
      return "view";
    case Mode::Present:
      return "present";
  }
  return "edit";
}
auto json_enum(Of<Mode>) { return variants(Mode::Edit, Mode::View, Mode::Present); }

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};
auto json_record(Of<Size>) {
  return record<Size>("Size", field("width", &Size::width), field("height", &Size::height));
}

// Required, optional, defaulted, enum, nested and array fields.
struct OpenRequest {
  std::string path;
  std::optional<std::uint32_t> window;
  Mode mode = Mode::Edit;
  Size size;
  std::vector<std::string> tags;
  std::optional<double> zoom;
  std::int64_t offset = 0;
  bool operator==(const OpenRequest&) const = default;
};
auto json_record(Of<OpenRequest>) {
  return record<OpenRequest>(
      "OpenRequest", field("path", &OpenRequest::path), field("window", &OpenRequest::window),
      field("mode", &OpenRequest::mode).or_default(), field("size", &OpenRequest::size),
      field("tags", &OpenRequest::tags).or_default(), field("zoom", &OpenRequest::zoom),
      field("offset", &OpenRequest::offset).or_default());
}

// A tagged record: the variant is named by `kind` beside its own keys.
struct Circle {
  double r = 0;
  bool operator==(const Circle&) const = default;
};
auto json_record(Of<Circle>) { return record<Circle>("Circle", field("r", &Circle::r)); }

struct Rect {
  double w = 0;
  double h = 0;
  std::optional<std::string> label;
  Value extra;
  bool operator==(const Rect&) const = default;
};
auto json_record(Of<Rect>) {
  return record<Rect>("Rect", field("w", &Rect::w), field("h", &Rect::h),
                      field("label", &Rect::label), field("extra", &Rect::extra).or_default());
}

using Shape = std::variant<Circle, Rect>;
auto json_tagged(Of<Shape>) { return tagged<Shape>("Shape", "kind", "circle", "rect"); }

struct Drawing {
  std::vector<Shape> shapes;
  std::optional<Shape> focus;
  std::map<std::string, std::uint32_t> counts;
  bool operator==(const Drawing&) const = default;
};
auto json_record(Of<Drawing>) {
  return record<Drawing>("Drawing", field("shapes", &Drawing::shapes).or_default(),
                         field("focus", &Drawing::focus),
                         field("counts", &Drawing::counts).or_default());
}

// Unknown keys refused; a second key filling the same field; an optional written as null.
struct Strict {
  std::string a;
  std::uint8_t b = 0;
  std::optional<bool> c;
};
auto json_record(Of<Strict>) {
  return record<Strict>("Strict", field("a", &Strict::a), field("b", &Strict::b).or_default(),
                        field("c", &Strict::c).null_when_none())
      .deny_unknown_fields();
}

struct CreatePage {
  std::string folder;
  std::string name;
};
auto json_record(Of<CreatePage>) {
  return record<CreatePage>("CreatePage",
                            field("destinationFolder", &CreatePage::folder).alias("section"),
                            field("name", &CreatePage::name));
}

struct Empty {};
auto json_record(Of<Empty>) { return record<Empty>("Empty"); }

// Keys it does not name are kept, with their values, and written after its own.
struct Note {
  std::string text;
  bool done = false;
  RestMap rest;
  bool operator==(const Note&) const = default;
};
auto json_record(Of<Note>) {
  return record<Note>("Note", field("text", &Note::text), field("done", &Note::done).or_default())
      .keep_unknown(&Note::rest);
}

}  // namespace example

namespace {

using example::Circle;
using example::CreatePage;
using example::Drawing;
using example::Mode;
using example::OpenRequest;
using example::Rect;
using example::Shape;
using example::Size;
using example::Strict;

template <class T>
std::string text_failure(std::string_view text) {
  auto r = from_text<T>(text);
  if (r) return "(read)";
  return r.error().to_string();
}

template <class T>
std::string value_failure(std::string_view text) {
  auto v = parse(text);
  if (!v) return "(not JSON) " + v.error().to_string();
  auto r = from_value<T>(*v);
  // The same text read as a document decodes exactly as the built value.
  auto d = Document::parse(std::string(text));
  EXPECT_TRUE(d.has_value());
  auto from_document = from_value<T>(d->root());
  EXPECT_EQ(from_document.has_value(), r.has_value());
  if (r) return "(read)";
  EXPECT_FALSE(r.error().has_position());
  if (!from_document) {
    EXPECT_EQ(from_document.error(), r.error());
  }
  return r.error().to_string();
}

TEST(JsonRecord, ReadsRequiredOptionalDefaultedEnumNestedAndArrayFields) {
  auto r = from_text<OpenRequest>(R"({"path":"a.html","size":{"width":1,"height":2}})");
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(*r, (OpenRequest{"a.html", std::nullopt, Mode::Edit, {1, 2}, {}, std::nullopt, 0}));

  auto full = from_text<OpenRequest>(R"({
    "unknown": {"skipped": [1, {"x": null}]},
    "path": "b.html", "window": 7, "mode": "present", "size": {"height": 4, "width": 3},
    "tags": ["x", "y"], "zoom": 2, "offset": -9223372036854775808
  })");
  ASSERT_TRUE(full.has_value()) << full.error().to_string();
  EXPECT_EQ(*full, (OpenRequest{"b.html", 7, Mode::Present, {3, 4}, {"x", "y"}, 2.0, INT64_MIN}));

  // Optional keys may be null; an enum may also be an object naming it with null.
  auto nulls = from_text<OpenRequest>(
      R"({"path":"","window":null,"zoom":null,"mode":{"view":null},"size":[5,6]})");
  ASSERT_TRUE(nulls.has_value()) << nulls.error().to_string();
  EXPECT_EQ(*nulls, (OpenRequest{"", std::nullopt, Mode::View, {5, 6}, {}, std::nullopt, 0}));
}

TEST(JsonRecord, FailuresFromTextCarryThePositionWhereReadingStopped) {
  struct Case {
    std::string text;
    std::string sentence;
  };
  const Case cases[] = {
      {R"({})", "missing field `path` at line 1 column 2"},
      {R"({"size":{"width":1,"height":2}})", "missing field `path` at line 1 column 31"},
      {R"({"path":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"path":"a","path":"b"})", "duplicate field `path` at line 1 column 18"},
      {R"({"path" : "a", "path" : "b"})", "duplicate field `path` at line 1 column 22"},
      {R"({"path":"a","size":{"width":-1,"height":2}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 30"},
      {R"({"path":"a","size":{"width":1.5,"height":2}})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 31"},
      {R"({"path":"a","size":{"width":4294967296,"height":2}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 38"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":"edit2"})",
       "unknown variant `edit2`, expected one of `edit`, `view`, `present` at line 1 column 56"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":5})",
       "expected value at line 1 column 50"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":{"view":1}})",
       "invalid type: integer `1`, expected unit at line 1 column 58"},
      {R"({"path":"a","size":null})",
       "invalid type: null, expected struct Size at line 1 column 23"},
      {R"({"path":"a","size":"big"})",
       "invalid type: string \"big\", expected struct Size at line 1 column 24"},
      {R"({"path":"a","size":[1]})",
       "invalid length 1, expected struct Size with 2 elements at line 1 column 22"},
      {R"({"path":"a","size":[1,2,3]})", "trailing characters at line 1 column 25"},
      {R"({"path":"a","size":{"width":1,"height":2},"tags":["x",1]})",
       "invalid type: integer `1`, expected a string at line 1 column 55"},
      {R"({"path":"a","size":{"width":1,"height":2},"tags":{}})",
       "invalid type: map, expected a sequence at line 1 column 49"},
      {R"({"path":"a","size":{"width":1,"height":2},"offset":18446744073709551615})",
       "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 71"},
      {R"({"path":"a" "size":1})", "expected `,` or `}` at line 1 column 13"},
      {R"({"path":"a","size":{"width":1,"height":2}} x)",
       "trailing characters at line 1 column 44"},
      {R"({"path":"a","size":{"width":1,"height":2})",
       "EOF while parsing an object at line 1 column 41"},
      {"null", "invalid type: null, expected struct OpenRequest at line 1 column 4"},
      {"[]", "invalid length 0, expected struct OpenRequest with 7 elements at line 1 column 2"},
      {R"(["a", null, "view", [1,2]])",
       // The index of the first field that has no default (tags has one), as serde counts.
       "invalid length 5, expected struct OpenRequest with 7 elements at line 1 column 26"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\n  \"path\": \"a\",\n  \"size\": {\"width\": true}\n}",
       "invalid type: boolean `true`, expected u32 at line 3 column 24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_failure<OpenRequest>(c.text), c.sentence);
  }
}

TEST(JsonRecord, FailuresFromAValueHaveNoPosition) {
  struct Case {
    std::string text;
    std::string sentence;
  };
  const Case cases[] = {
      {R"({})", "missing field `path`"},
      {R"({"path":5})", "invalid type: integer `5`, expected a string"},
      {R"({"path":"a","size":{"width":-1,"height":2}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"path":"a","size":{"width":1.0,"height":2}})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"path":"a","size":[1]})", "invalid length 1, expected struct Size with 2 elements"},
      {R"({"path":"a","size":[1,2,3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":"Edit"})",
       "unknown variant `Edit`, expected one of `edit`, `view`, `present`"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":5})",
       "invalid type: integer `5`, expected string or map"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":{"view":1}})",
       "invalid type: integer `1`, expected unit"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":{}})",
       "invalid value: map, expected map with a single key"},
      {R"({"path":"a","size":{"width":1,"height":2},"mode":{"view":null,"edit":null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"path":"a\"b\n","size":{"width":"a\"b\n"}})",
       "invalid type: string \"a\\\"b\\n\", expected u32"},
      {R"({"path":"a","size":{"width":1,"height":2},"tags":[true]})",
       "invalid type: boolean `true`, expected a string"},
      {"null", "invalid type: null, expected struct OpenRequest"},
      {"1e300", "invalid type: floating point `1e300`, expected struct OpenRequest"},
      {"-2", "invalid type: integer `-2`, expected struct OpenRequest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_failure<OpenRequest>(c.text), c.sentence);
  }
}

TEST(JsonRecord, RepeatedKeysMergeInAValueButAreRefusedFromText) {
  std::string_view text = R"({"path":"first","size":[1,2],"path":"last"})";
  auto v = parse(text);
  ASSERT_TRUE(v.has_value());
  auto from_tree = from_value<OpenRequest>(*v);
  ASSERT_TRUE(from_tree.has_value()) << from_tree.error().to_string();
  EXPECT_EQ(from_tree->path, "last");
  EXPECT_EQ(text_failure<OpenRequest>(text), "duplicate field `path` at line 1 column 35");
  // Repeated keys that are not the record's own fields are no concern of the record.
  EXPECT_EQ(text_failure<OpenRequest>(R"({"x":1,"x":2,"path":"p","size":[1,2]})"), "(read)");
}

TEST(JsonRecord, UnknownKeysSkippedOrRefused) {
  EXPECT_EQ(text_failure<OpenRequest>(R"({"path":"a","size":[1,2],"extra":{"deep":[1,{"x":[]}]}})"),
            "(read)");
  EXPECT_EQ(text_failure<OpenRequest>(R"({"path":"a","size":[1,2],"extra":[1,}})"),
            "expected value at line 1 column 37");

  EXPECT_EQ(text_failure<Strict>(R"({"a":"x","c":true,"d":1})"),
            "unknown field `d`, expected one of `a`, `b`, `c` at line 1 column 21");
  EXPECT_EQ(value_failure<Strict>(R"({"d":1})"),
            "unknown field `d`, expected one of `a`, `b`, `c`");
  EXPECT_EQ(value_failure<Strict>(R"({"a":"x","b":256})"),
            "invalid value: integer `256`, expected u8");
  auto ok = from_text<Strict>(R"({"a":"x"})");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->b, 0);
  EXPECT_EQ(*to_compact(to_value(*ok)), R"({"a":"x","b":0,"c":null})");
}

TEST(JsonRecord, UnknownKeysKeptInTheRestMap) {
  // The later of a repeated unknown key wins; values keep their own key order.
  std::string_view text =
      R"({"z":{"b":1,"a":[2]},"text":"t","y":null,"z":{"d":{},"c":"x"},"done":true})";
  for (const bool from_tree : {false, true}) {
    SCOPED_TRACE(from_tree ? "from a value" : "from text");
    auto note =
        from_tree ? from_value<example::Note>(*parse(text)) : from_text<example::Note>(text);
    ASSERT_TRUE(note.has_value()) << note.error().to_string();
    EXPECT_EQ(note->text, "t");
    EXPECT_TRUE(note->done);
    ASSERT_EQ(note->rest.size(), 2u);
    EXPECT_EQ(*to_compact(note->rest.at("z")), R"({"d":{},"c":"x"})");
    EXPECT_TRUE(note->rest.at("y").is_null());
    EXPECT_EQ(*to_compact(to_value(*note)),
              R"({"text":"t","done":true,"y":null,"z":{"d":{},"c":"x"}})");
  }
  EXPECT_EQ(text_failure<example::Note>(R"({"text":"a","x":1,"text":"b"})"),
            "duplicate field `text` at line 1 column 24");
  EXPECT_EQ(text_failure<example::Note>(R"({"x":1})"), "missing field `text` at line 1 column 7");
  EXPECT_EQ(text_failure<example::Note>(R"({"text":"a","x":[1,}})"),
            "expected value at line 1 column 20");
  EXPECT_EQ(text_failure<example::Note>(R"(["a",true])"),
            "invalid type: sequence, expected struct Note at line 1 column 0");
  EXPECT_EQ(value_failure<example::Note>(R"(["a",true])"),
            "invalid type: sequence, expected struct Note");
  // What a record kept from one object does not linger into the next read.
  example::Note reused{"a", false, {{"old", Value(1)}}};
  detail::Failure failure;
  const Value fresh = *parse(R"({"text":"b"})");
  detail::ValueSource source(fresh, failure);
  ASSERT_TRUE(Codec<example::Note>::decode(source, reused));
  EXPECT_TRUE(reused.rest.empty());
}

TEST(JsonRecord, AnAliasFillsTheSameField) {
  auto r = from_text<CreatePage>(R"({"section":"s","name":"n"})");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->folder, "s");
  EXPECT_EQ(value_failure<CreatePage>(R"({"destinationFolder":"d","section":"s","name":"n"})"),
            "duplicate field `destinationFolder`");
  EXPECT_EQ(*to_compact(to_value(*r)), R"({"destinationFolder":"s","name":"n"})");
}

TEST(JsonRecord, TaggedRecords) {
  auto d = from_text<Drawing>(
      R"({"shapes":[{"kind":"circle","r":1.5},{"w":2,"kind":"rect","h":3,"label":"x","extra":{"a":1,"a":[2]}}],
          "focus":{"kind":"circle","r":0.5},"counts":{"a":1,"b":2}})");
  ASSERT_TRUE(d.has_value()) << d.error().to_string();
  ASSERT_EQ(d->shapes.size(), 2u);
  EXPECT_EQ(std::get<Circle>(d->shapes[0]).r, 1.5);
  const Rect& rect = std::get<Rect>(d->shapes[1]);
  EXPECT_EQ(rect.w, 2.0);
  EXPECT_EQ(rect.label, "x");
  // A free-form value inside a tagged record merges repeated keys like any read value.
  EXPECT_EQ(rect.extra, *parse(R"({"a":[2]})"));
  EXPECT_EQ(rect.extra.size(), 1u);
  EXPECT_EQ(std::get<Circle>(*d->focus).r, 0.5);
  EXPECT_EQ(d->counts.at("b"), 2u);

  // Written back: the tag first, then the alternative's keys; absent optionals left out.
  EXPECT_EQ(
      *to_compact(to_value(*d)),
      R"({"shapes":[{"kind":"circle","r":1.5},{"kind":"rect","w":2.0,"h":3.0,"label":"x","extra":{"a":[2]}}],)"
      R"("focus":{"kind":"circle","r":0.5},"counts":{"a":1,"b":2}})");
  auto again = from_value<Drawing>(to_value(*d));
  ASSERT_TRUE(again.has_value()) << again.error().to_string();
  EXPECT_EQ(*again, *d);
}

TEST(JsonRecord, TaggedRecordFailures) {
  struct Case {
    std::string text;
    std::string from_text;
    std::string from_value;
  };
  const Case cases[] = {
      {R"({"shapes":[{"r":1.5}]})", "missing field `kind` at line 1 column 20",
       "missing field `kind`"},
      {R"({"shapes":[{"kind":"square"}]})",
       "unknown variant `square`, expected `circle` or `rect` at line 1 column 27",
       "unknown variant `square`, expected `circle` or `rect`"},
      {R"({"shapes":[{"kind":5}]})",
       "invalid type: integer `5`, expected variant identifier at line 1 column 20",
       "invalid type: integer `5`, expected variant identifier"},
      // The body is read before the alternative, so its failures are placed where the
      // enclosing array or object ends.
      {R"({"shapes":[{"kind":"circle"}]})", "missing field `r` at line 1 column 29",
       "missing field `r`"},
      {R"({"focus":{"kind":"rect","w":1}})", "missing field `h` at line 1 column 31",
       "missing field `h`"},
      {R"({"focus":{"kind":"rect","w":"1","h":2}})",
       "invalid type: string \"1\", expected f64 at line 1 column 39",
       "invalid type: string \"1\", expected f64"},
      {R"({"shapes":[7]})",
       "invalid type: integer `7`, expected internally tagged enum Shape at line 1 column 12",
       "invalid type: integer `7`, expected internally tagged enum Shape"},
      {R"({"shapes":[[]]})", "missing field `kind` at line 1 column 13", "missing field `kind`"},
      {R"({"counts":{"a":"x"}})", "invalid type: string \"x\", expected u32 at line 1 column 18",
       "invalid type: string \"x\", expected u32"},
      {R"({"counts":[]})", "invalid type: sequence, expected a map at line 1 column 10",
       "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_failure<Drawing>(c.text), c.from_text);
    EXPECT_EQ(value_failure<Drawing>(c.text), c.from_value);
  }

  // A tagged record at the top: failures inside the buffered body have no position.
  EXPECT_EQ(text_failure<Shape>(R"({"kind":"circle"})"), "missing field `r`");
  EXPECT_EQ(text_failure<Shape>(R"({"kind":"circle","kind":"rect","r":1})"),
            "duplicate field `kind` at line 1 column 23");
  EXPECT_EQ(text_failure<Shape>("5"),
            "invalid type: integer `5`, expected internally tagged enum Shape at line 1 column 1");
  // The array form names the alternative first.
  auto circle = from_text<Shape>(R"(["circle", 2.5])");
  ASSERT_TRUE(circle.has_value()) << circle.error().to_string();
  EXPECT_EQ(std::get<Circle>(*circle).r, 2.5);
  EXPECT_EQ(text_failure<Shape>(R"(["circle", 2.5, 3])"),
            "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(value_failure<Shape>(R"(["rect", 1, 2, null, null, 5])"),
            "invalid length 5, expected 4 elements in sequence");
}

TEST(JsonRecord, PlainValuesAndTheirExpectations) {
  EXPECT_EQ(from_value<std::string>(Value()).error().to_string(),
            "invalid type: null, expected a string");
  EXPECT_EQ(from_value<std::string>(nullptr).error().to_string(),
            "invalid type: null, expected a string");
  EXPECT_EQ(from_value<bool>(Value(1)).error().to_string(),
            "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(from_value<std::filesystem::path>(Value()).error().to_string(),
            "invalid type: null, expected path string");
  EXPECT_EQ(from_value<std::uint32_t>(Value(-1)).error().to_string(),
            "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(from_value<std::int32_t>(Value(3000000000u)).error().to_string(),
            "invalid value: integer `3000000000`, expected i32");
  EXPECT_EQ(from_value<std::int8_t>(Value(-129)).error().to_string(),
            "invalid value: integer `-129`, expected i8");
  EXPECT_EQ(from_value<std::uint16_t>(Value(1.5)).error().to_string(),
            "invalid type: floating point `1.5`, expected u16");
  EXPECT_EQ(from_value<std::vector<int>>(Value("x")).error().to_string(),
            "invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(from_value<std::vector<int>>(Value::array({1, 2.5})).error().to_string(),
            "invalid type: floating point `2.5`, expected i32");
  EXPECT_EQ(from_value<OpenRequest>(nullptr).error().to_string(),
            "invalid type: null, expected struct OpenRequest");
  EXPECT_EQ(from_value<Mode>(Value(true)).error().to_string(),
            "invalid type: boolean `true`, expected string or map");
  EXPECT_EQ(from_value<double>(Value(5)).value(), 5.0);
  EXPECT_EQ(from_value<double>(Value(-5)).value(), -5.0);
  EXPECT_EQ(from_value<std::uint64_t>(Value(UINT64_MAX)).value(), UINT64_MAX);
  EXPECT_EQ(from_value<std::optional<int>>(Value()).value(), std::nullopt);
  EXPECT_EQ(from_value<Mode>(Value("view")).value(), Mode::View);
  EXPECT_EQ(from_value<Value>(*parse(R"({"a":[1]})")).value(), *parse(R"({"a":[1]})"));
  // Control characters show as Rust's debug form shows them.
  EXPECT_EQ(from_value<int>(Value(std::string("\x01\t\0", 3))).error().to_string(),
            "invalid type: string \"\\u{1}\\t\\0\", expected i32");
  EXPECT_EQ(from_value<example::Empty>(Value::object()).has_value(), true);
  EXPECT_EQ(from_value<example::Empty>(Value::array({1})).error().to_string(),
            "invalid length 1, expected fewer elements in array");
}

TEST(JsonRecord, ElementsOfViewAnArrayInPlaceOrFailAsAListWould) {
  const Document d = Document::parse(R"({"list":[1,"two",[3]],"map":{}})").value();
  auto list = elements_of(*d.root().find("list"));
  ASSERT_TRUE(list.has_value());
  std::vector<View> items(list->begin(), list->end());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].as_string(), "two");
  EXPECT_EQ(items[2].offset(), d.text().find("[3]"));
  const Value text("x");  // named: a view of a temporary would outlive it in the list below
  for (View other : {*d.root().find("map"), View(), View(text)}) {
    SCOPED_TRACE(to_compact(other).value());
    EXPECT_EQ(elements_of(other).error(), from_value<std::vector<Value>>(other).error());
  }
}

struct Envelope {
  std::string command;
  Object args;
  std::vector<Value> extras;
};
auto json_record(Of<Envelope>) {
  return record<Envelope>("Envelope", field("command", &Envelope::command),
                          field("args", &Envelope::args).or_default(),
                          field("extras", &Envelope::extras).or_default());
}

TEST(JsonRecord, FreeFormFields) {
  auto e = from_text<Envelope>(
      R"({"command":"open","args":{"b":[1,{"x":null}],"a":2,"b":3},"extras":[1,"x",{}]})");
  ASSERT_TRUE(e.has_value()) << e.error().to_string();
  EXPECT_EQ(*to_compact(Value(e->args)), R"({"b":3,"a":2})");
  EXPECT_EQ(e->extras.size(), 3u);
  EXPECT_EQ(*to_compact(to_value(*e)),
            R"({"command":"open","args":{"b":3,"a":2},"extras":[1,"x",{}]})");
  EXPECT_EQ(text_failure<Envelope>(R"({"command":"open","args":[]})"),
            "invalid type: sequence, expected a map at line 1 column 25");
  EXPECT_EQ(value_failure<Envelope>(R"({"command":"open","args":null})"),
            "invalid type: null, expected a map");
}

TEST(JsonRecord, WritingGivesTheFieldsInDeclarationOrder) {
  OpenRequest r{"p", 3, Mode::View, {1, 2}, {"t"}, std::nullopt, -4};
  Value v = to_value(r);
  EXPECT_EQ(
      *to_compact(v),
      R"({"path":"p","window":3,"mode":"view","size":{"width":1,"height":2},"tags":["t"],"offset":-4})");
  auto back = from_value<OpenRequest>(v);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, r);
  auto from_written = from_text<OpenRequest>(*to_compact(v));
  ASSERT_TRUE(from_written.has_value());
  EXPECT_EQ(*from_written, r);
  // A float that cannot be written makes writing fail, not a null.
  Drawing d;
  d.shapes.push_back(Circle{std::nan("")});
  EXPECT_FALSE(to_compact(to_value(d)).has_value());
}

TEST(JsonRecord, DeepTextStaysWithinTheLimit) {
  std::string deep = R"({"path":"a","size":[1,2],"x":)" + std::string(100000, '[');
  // Skipped values are not depth-limited but are read without recursion.
  EXPECT_EQ(text_failure<OpenRequest>(deep), "EOF while parsing a list at line 1 column 100029");
  std::string tags = R"({"path":"a","size":[1,2],"tags":[)" + std::string(200, '[');
  EXPECT_EQ(text_failure<OpenRequest>(tags),
            "invalid type: sequence, expected a string at line 1 column 33");
  std::string extra = R"({"kind":"rect","w":1,"h":2,"extra":)" + std::string(200, '[');
  EXPECT_EQ(text_failure<Shape>(extra), "recursion limit exceeded at line 1 column 162");
}

}  // namespace
}  // namespace nolda::json
