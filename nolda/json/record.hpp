// Record mapping: plain structs read from and written to JSON through a short
// description of their keys.
//
//   struct OpenRequest {
//     std::string path;
//     std::optional<std::uint32_t> window;   // may be absent or null
//     Mode mode = Mode::Edit;                 // an enum with to_wire
//     std::vector<Point> points;              // Point has a description of its own
//   };
//   inline auto json_record(json::Of<OpenRequest>) {
//     return json::record<OpenRequest>("OpenRequest", json::field("path", &OpenRequest::path),
//                                      json::field("window", &OpenRequest::window),
//                                      json::field("mode", &OpenRequest::mode).or_default(),
//                                      json::field("points", &OpenRequest::points));
//   }
//
// The description is found by argument-dependent lookup, so it lives beside the struct
// in the struct's own namespace. Enumerations list their members the same way and are
// named on the wire by their `to_wire`:
//
//   inline auto json_enum(json::Of<Mode>) { return json::variants(Mode::Edit, Mode::View); }
//
// and a `std::variant` of records is written as one object whose tag key names the
// alternative beside the alternative's own keys (`{"kind":"circle","r":1.0}`):
//
//   using Shape = std::variant<Circle, Rect>;
//   inline auto json_tagged(json::Of<Shape>) {
//     return json::tagged<Shape>("Shape", "kind", "circle", "rect");  // in alternative order
//   }
//
// Key rules. Keys are matched exactly. Unknown keys are skipped, unless the record says
// `.deny_unknown_fields()`, or kept with their values when it says `.keep_unknown(&T::rest)`
// (a `RestMap` member: an unknown key given twice keeps its later value, and the kept keys
// are written after the record's own). A key given twice for one field (or a field and
// its alias) is "duplicate field `x`". After the object, the first absent field in
// declaration order that is neither optional nor defaulted is "missing field `x`". A
// record that keeps no unknown keys also reads from an array holding its fields in order
// (defaulted fields may be left off the end). Integers are checked against their C++
// type; floats read any number.
//
// Failures are worded as serde_json words them: "invalid type: string \"abc\", expected
// u32", "invalid value: integer `-1`, expected u32", "unknown variant `x`, expected one
// of `a`, `b`", "missing field `kind`". Reading from text (`from_text`) reports
// " at line L column C" where reading stopped; reading from a value (`from_value` of a
// `View`: a built `Value` or a document's value, e.g. a message's `args`) reports no
// position. Writing (`to_value`)
// gives the object in declaration order; an optional field that holds nothing is left
// out, or written as null when the field says `.null_when_none()`.
//
// Field types: bool, the integer and float types, std::string, std::filesystem::path,
// `Value` and `Object` (free-form), std::optional, std::vector, std::map with string
// keys, described records, enums and tagged variants. Another type can be given a
// `Codec<T>` specialisation of its own, written against both sources below.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/document.hpp"
#include "nolda/json/parser.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/value.hpp"

namespace nolda::json {

// The tag through which descriptions are looked up: `json_record(Of<T>)`.
template <class T>
struct Of {};

// ---------------------------------------------------------------------------------------
// Descriptions

enum class Absent : std::uint8_t {
  Required,  // absence is "missing field"
  None,      // std::optional: absent or null reads as nothing
  Default,   // absence keeps the value the struct starts with
};

template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;
  Absent absent = Absent::Required;
  std::string_view alias_name = {};
  bool write_null = false;

  // Absence keeps the struct's own default; an array form may leave the field off.
  constexpr Field or_default() const {
    Field f = *this;
    f.absent = Absent::Default;
    return f;
  }
  // A second key that fills the same field (both given: "duplicate field").
  constexpr Field alias(std::string_view other) const {
    Field f = *this;
    f.alias_name = other;
    return f;
  }
  // For an optional field: write null instead of leaving the key out.
  constexpr Field null_when_none() const {
    Field f = *this;
    f.write_null = true;
    return f;
  }
};

template <class U>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
  return Field<T, M>{name, member, IsOptional<M>::value ? Absent::None : Absent::Required};
}

// The keys a record does not name, with their values, in the byte order of the keys.
using RestMap = std::map<std::string, Value>;

template <class T, class... F>
struct RecordDesc {
  std::string_view name;
  std::tuple<F...> fields;
  bool deny_unknown = false;
  RestMap T::*rest = nullptr;

  // Unknown keys fail with "unknown field `x`, expected ..." instead of being skipped.
  constexpr RecordDesc deny_unknown_fields() const {
    RecordDesc d = *this;
    d.deny_unknown = true;
    return d;
  }
  // Unknown keys are kept in `member` instead of being skipped, so that a record read and
  // written back loses nothing it did not understand. The array form is then refused: the
  // kept keys need names.
  constexpr RecordDesc keep_unknown(RestMap T::*member) const {
    RecordDesc d = *this;
    d.rest = member;
    return d;
  }
};

// `name` is the type name the failures use ("struct {name}").
template <class T, class... F>
constexpr RecordDesc<T, F...> record(std::string_view name, F... fields) {
  return RecordDesc<T, F...>{name, std::tuple<F...>(fields...)};
}

template <class E, std::size_t N>
struct EnumDesc {
  std::array<E, N> values;
};

// The members of an enumeration in declaration order; their names come from `to_wire`.
template <class E, class... Es>
constexpr EnumDesc<E, 1 + sizeof...(Es)> variants(E first, Es... rest) {
  return EnumDesc<E, 1 + sizeof...(Es)>{{first, rest...}};
}

template <class V, std::size_t N>
struct TaggedDesc {
  std::string_view name;
  std::string_view tag;
  std::array<std::string_view, N> names;
};

// A variant of records tagged by the key `tag`; `names` name the alternatives in order.
template <class V, class... S>
constexpr TaggedDesc<V, sizeof...(S)> tagged(std::string_view name, std::string_view tag,
                                             S... names) {
  static_assert(sizeof...(S) == std::variant_size_v<V>, "one name per alternative");
  return TaggedDesc<V, sizeof...(S)>{name, tag, {std::string_view(names)...}};
}

template <class T>
concept DescribedRecord = requires {
  json_record(Of<T>{});
};
template <class T>
concept DescribedEnum = std::is_enum_v<T> && requires {
  json_enum(Of<T>{});
};
template <class T>
concept DescribedTagged = requires {
  json_tagged(Of<T>{});
};

// ---------------------------------------------------------------------------------------
// Sources: where a decoder takes its input from. `TextSource` reads text as it goes
// (positions as the general reader reports them); `ValueSource` reads a value through
// a view (no positions). Decoders are written once against both.

namespace detail {

enum class Next : std::uint8_t { Item, End, Fail };
enum class Opt : std::uint8_t { Null, Some, Fail };

// What a decoder expected, for the failure sentence: `prefix` + `name`.
struct Expect {
  std::string_view prefix;
  std::string_view name = {};
  std::string str() const {
    std::string s(prefix);
    s += name;
    return s;
  }
};

// How serde_json shows what it found: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string found_value(View v);
std::string found_number(const Number& n);
std::string found_string(std::string_view s);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_field(std::string_view key, std::span<const std::string_view> names);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

// A value as a free-form field gets it: objects that kept repeated keys (the buffered
// body of a tagged record) are merged as the general reader merges them.
Value merged_copy(View v);

class ValueSource;
class TextSource;

class ValueSeq {
 public:
  ValueSeq(Elements items, bool without_first, Failure& failure, bool content);
  template <class F>
  Next next(F&& decode);
  bool fail(std::string reason);
  // After the visitor: elements it did not take are an error.
  bool finish();

 private:
  Elements::iterator it_;
  Elements::iterator end_;
  std::size_t taken_ = 0;
  Failure& failure_;
  bool content_;
};

class ValueMap {
 public:
  ValueMap(Members members, std::optional<std::string_view> without_key, Failure& failure,
           bool content)
      : it_(members.begin()),
        end_(members.end()),
        without_key_(without_key),
        failure_(failure),
        content_(content) {}
  Next next_key(std::string_view& key) {
    for (; it_ != end_; ++it_) {
      current_ = *it_;
      if (current_.key != without_key_) {
        key = current_.key;
        return Next::Item;
      }
    }
    return Next::End;
  }
  template <class F>
  bool value(F&& decode);
  bool skip_value() {
    ++it_;
    return true;
  }
  bool fail(std::string reason);

 private:
  Members::iterator it_;
  Members::iterator end_;
  MemberView current_;
  std::optional<std::string_view> without_key_;
  Failure& failure_;
  bool content_;
};

class ValueSource {
 public:
  // `content`: the value is the body of a tagged record, whose length failures serde
  // words differently.
  ValueSource(View v, Failure& failure, bool content = false)
      : v_(v), failure_(failure), content_(content) {}

  Failure& failure() { return failure_; }
  bool fail(std::string reason);
  bool fail_here(std::string reason) { return fail(std::move(reason)); }
  bool wrong_type(Expect exp) { return fail(invalid_type(found_value(v_), exp.str())); }

  bool boolean(bool& out, Expect exp);
  bool number(Number& out, Expect exp);
  bool string(std::string& out, Expect exp);
  Opt option() { return v_.is_null() ? Opt::Null : Opt::Some; }
  bool any(Value& out);
  bool variant_name(std::span<const std::string_view> names, std::size_t& index);

  template <class F>
  bool seq(Expect exp, F&& visit) {
    if (!v_.is_array()) return wrong_type(exp);
    ValueSeq s(v_.elements(), without_first_, failure_, content_);
    return visit(s) && s.finish();
  }
  template <class F>
  bool map(Expect exp, F&& visit) {
    if (!v_.is_object()) return wrong_type(exp);
    ValueMap m(v_.members(), without_key_, failure_, content_);
    return visit(m);
  }
  template <class FM, class FS>
  bool structure(Expect exp, FM&& visit_map, FS&& visit_seq) {
    switch (v_.kind()) {
      case Kind::Object: {
        ValueMap m(v_.members(), without_key_, failure_, content_);
        return visit_map(m);
      }
      case Kind::Array: {
        ValueSeq s(v_.elements(), without_first_, failure_, content_);
        return visit_seq(s) && s.finish();
      }
      default:
        return wrong_type(exp);
    }
  }
  // A tagged record: finds the alternative and gives `decode(index, body)` the rest,
  // which views this value without its tag.
  template <class F>
  bool tagged(std::string_view tag, std::span<const std::string_view> names, Expect exp,
              F&& decode) {
    std::size_t index = 0;
    if (!find_tag(tag, names, exp, index)) return false;
    ValueSource body(v_, failure_, true);
    if (v_.is_object())
      body.without_key_ = tag;
    else
      body.without_first_ = true;
    return decode(index, body);
  }

 private:
  bool identifier(View v, std::span<const std::string_view> names, std::size_t& index);
  bool find_tag(std::string_view tag, std::span<const std::string_view> names, Expect exp,
                std::size_t& index);

  View v_;
  Failure& failure_;
  bool content_;
  // A tagged record's body leaves out its tag: the key in an object, the first element
  // of an array.
  std::optional<std::string_view> without_key_;
  bool without_first_ = false;
};

template <class F>
Next ValueSeq::next(F&& decode) {
  if (it_ == end_) return Next::End;
  ValueSource s(*it_, failure_, content_);
  ++it_;
  ++taken_;
  return decode(s) ? Next::Item : Next::Fail;
}

template <class F>
bool ValueMap::value(F&& decode) {
  ValueSource s(current_.value, failure_, content_);
  ++it_;
  return decode(s);
}

class TextSeq {
 public:
  explicit TextSeq(TextSource& source) : source_(source) {}
  template <class F>
  Next next(F&& decode);
  bool fail(std::string reason);

 private:
  Next advance();  // the separator before an element
  TextSource& source_;
  bool first_ = true;
};

class TextMap {
 public:
  explicit TextMap(TextSource& source) : source_(source) {}
  // The key views the text or a scratch buffer; it holds until the next key is read.
  Next next_key(std::string_view& key);
  template <class F>
  bool value(F&& decode);
  bool skip_value();
  bool fail(std::string reason);

 private:
  TextSource& source_;
  bool first_ = true;
};

class TextSource {
 public:
  explicit TextSource(Parser& parser) : p_(parser) {}

  Parser& parser() { return p_; }
  Failure& failure() { return p_.failure(); }
  std::string& key_scratch() { return key_scratch_; }
  // A failure without a position: the enclosing array or object gives it one.
  bool fail(std::string reason) { return p_.fail_unpositioned(std::move(reason)); }
  // A failure about the value just read, placed where reading stopped.
  bool fail_here(std::string reason) { return p_.fail_here(std::move(reason)); }

  bool boolean(bool& out, Expect exp);
  bool number(Number& out, Expect exp);
  bool string(std::string& out, Expect exp);
  Opt option();
  bool any(Value& out) { return p_.parse_value(out); }
  bool variant_name(std::span<const std::string_view> names, std::size_t& index);

  template <class F>
  bool seq(Expect exp, F&& visit) {
    int c = p_.peek_ws();
    if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
    if (c != '[') return wrong_type(exp);
    return in_seq(visit);
  }
  template <class F>
  bool map(Expect exp, F&& visit) {
    int c = p_.peek_ws();
    if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
    if (c != '{') return wrong_type(exp);
    return in_map(visit);
  }
  template <class FM, class FS>
  bool structure(Expect exp, FM&& visit_map, FS&& visit_seq) {
    int c = p_.peek_ws();
    if (c < 0) return p_.peek_error(Code::EofWhileParsingValue);
    if (c == '[') return in_seq(visit_seq);
    if (c == '{') return in_map(visit_map);
    return wrong_type(exp);
  }
  template <class F>
  bool tagged(std::string_view tag, std::span<const std::string_view> names, Expect exp,
              F&& decode) {
    std::size_t index = 0;
    Value body;
    if (!buffer_tagged(tag, names, exp, index, body)) return false;
    // The body was buffered, so what goes wrong in it has no position of its own.
    ValueSource content(body, failure(), true);
    return decode(index, content);
  }

  // What was found where `exp` was expected, read whole, as the failure.
  bool wrong_type(Expect exp);
  // A string naming one of `names`.
  bool identifier(std::span<const std::string_view> names, std::size_t& index);

 private:
  template <class F>
  bool in_seq(F& visit) {
    if (!p_.enter()) return false;
    p_.eat();
    TextSeq s(*this);
    bool ok = visit(s);
    p_.leave();
    return finish(ok, p_.end_seq(ok));
  }
  template <class F>
  bool in_map(F& visit) {
    if (!p_.enter()) return false;
    p_.eat();
    TextMap m(*this);
    bool ok = visit(m);
    p_.leave();
    return finish(ok, p_.end_map(ok));
  }
  bool finish(bool ok, bool end_ok) {
    if (!ok) {
      p_.fix_position();
      return false;
    }
    return end_ok;
  }
  bool buffer_tagged(std::string_view tag, std::span<const std::string_view> names, Expect exp,
                     std::size_t& index, Value& body);

  Parser& p_;
  std::string scratch_;
  std::string key_scratch_;
};

template <class F>
Next TextSeq::next(F&& decode) {
  Next n = advance();
  if (n != Next::Item) return n;
  return decode(source_) ? Next::Item : Next::Fail;
}

template <class F>
bool TextMap::value(F&& decode) {
  if (!source_.parser().parse_object_colon()) return false;
  return decode(source_);
}

// Integer and float conversions of a number read, with serde's sentences.
template <class T>
constexpr std::string_view number_name() {
  if constexpr (std::is_floating_point_v<T>) {
    return sizeof(T) == 4 ? "f32" : "f64";
  } else if constexpr (std::is_signed_v<T>) {
    return sizeof(T) == 1 ? "i8" : sizeof(T) == 2 ? "i16" : sizeof(T) == 4 ? "i32" : "i64";
  } else {
    return sizeof(T) == 1 ? "u8" : sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";
  }
}

template <class T>
bool convert_number(const Number& n, T& out, std::string& why) {
  if constexpr (std::is_floating_point_v<T>) {
    out = n.kind == Kind::U64   ? static_cast<T>(n.u)
          : n.kind == Kind::I64 ? static_cast<T>(n.i)
                                : static_cast<T>(n.f);
    return true;
  } else {
    switch (n.kind) {
      case Kind::U64:
        if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          out = static_cast<T>(n.u);
          return true;
        }
        break;
      case Kind::I64:
        if constexpr (std::is_signed_v<T>) {
          if (n.i >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
              n.i <= static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
            out = static_cast<T>(n.i);
            return true;
          }
        }
        break;
      default:
        why = invalid_type(found_number(n), number_name<T>());
        return false;
    }
    why = invalid_value(found_number(n), number_name<T>());
    return false;
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// Codecs: how each type is read and written.

template <class T>
struct Codec;

template <>
struct Codec<bool> {
  template <class Src>
  static bool decode(Src& src, bool& out) {
    return src.boolean(out, {"a boolean"});
  }
  static Value encode(bool v) { return Value(v); }
};

template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, char>) struct Codec<T> {
  template <class Src>
  static bool decode(Src& src, T& out) {
    detail::Number n;
    if (!src.number(n, {detail::number_name<T>()})) return false;
    std::string why;
    if (!detail::convert_number(n, out, why)) return src.fail_here(std::move(why));
    return true;
  }
  static Value encode(T v) { return Value(v); }
};

template <>
struct Codec<std::string> {
  template <class Src>
  static bool decode(Src& src, std::string& out) {
    return src.string(out, {"a string"});
  }
  static Value encode(const std::string& v) { return Value(v); }
};

template <>
struct Codec<std::filesystem::path> {
  template <class Src>
  static bool decode(Src& src, std::filesystem::path& out) {
    std::string s;
    if (!src.string(s, {"path string"})) return false;
    out = std::filesystem::path(std::move(s));
    return true;
  }
  static Value encode(const std::filesystem::path& v) { return Value(v.string()); }
};

template <>
struct Codec<Value> {
  template <class Src>
  static bool decode(Src& src, Value& out) {
    return src.any(out);
  }
  static Value encode(const Value& v) { return v; }
};

template <>
struct Codec<Object> {
  template <class Src>
  static bool decode(Src& src, Object& out) {
    out = Object();
    return src.map({"a map"}, [&](auto& map) {
      std::string_view key;
      for (;;) {
        detail::Next n = map.next_key(key);
        if (n == detail::Next::Fail) return false;
        if (n == detail::Next::End) return true;
        std::string k(key);
        Value item;
        if (!map.value([&](auto& s) { return s.any(item); })) return false;
        out.set(std::move(k), std::move(item));
      }
    });
  }
  static Value encode(const Object& v) { return Value(v); }
};

template <class U>
struct Codec<std::optional<U>> {
  template <class Src>
  static bool decode(Src& src, std::optional<U>& out) {
    detail::Opt o = src.option();
    if (o == detail::Opt::Fail) return false;
    if (o == detail::Opt::Null) {
      out.reset();
      return true;
    }
    out.emplace();
    return Codec<U>::decode(src, *out);
  }
  static Value encode(const std::optional<U>& v) { return v ? Codec<U>::encode(*v) : Value(); }
};

template <class U>
struct Codec<std::vector<U>> {
  template <class Src>
  static bool decode(Src& src, std::vector<U>& out) {
    out.clear();
    return src.seq({"a sequence"}, [&](auto& seq) {
      for (;;) {
        U item{};
        detail::Next n = seq.next([&](auto& s) { return Codec<U>::decode(s, item); });
        if (n == detail::Next::Fail) return false;
        if (n == detail::Next::End) return true;
        out.push_back(std::move(item));
      }
    });
  }
  static Value encode(const std::vector<U>& v) {
    Array items;
    items.reserve(v.size());
    for (const auto& item : v) items.push_back(Codec<U>::encode(item));
    return Value(std::move(items));
  }
};

template <class U>
struct Codec<std::map<std::string, U>> {
  template <class Src>
  static bool decode(Src& src, std::map<std::string, U>& out) {
    out.clear();
    return src.map({"a map"}, [&](auto& map) {
      std::string_view key;
      for (;;) {
        detail::Next n = map.next_key(key);
        if (n == detail::Next::Fail) return false;
        if (n == detail::Next::End) return true;
        std::string k(key);
        U item{};
        if (!map.value([&](auto& s) { return Codec<U>::decode(s, item); })) return false;
        out.insert_or_assign(std::move(k), std::move(item));
      }
    });
  }
  static Value encode(const std::map<std::string, U>& v) {
    Value out = Value::object();
    for (const auto& [k, item] : v) out.set(k, Codec<U>::encode(item));
    return out;
  }
};

template <class E>
requires DescribedEnum<E>
struct Codec<E> {
  using Desc = decltype(json_enum(Of<E>{}));
  static constexpr std::size_t N = std::tuple_size_v<decltype(Desc::values)>;

  static std::array<std::string_view, N> names(const Desc& d) {
    std::array<std::string_view, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = std::string_view(to_wire(d.values[i]));
    return out;
  }
  template <class Src>
  static bool decode(Src& src, E& out) {
    const Desc d = json_enum(Of<E>{});
    auto list = names(d);
    std::size_t index = 0;
    if (!src.variant_name(list, index)) return false;
    out = d.values[index];
    return true;
  }
  static Value encode(E v) { return Value(std::string_view(to_wire(v))); }
};

template <class T>
requires DescribedRecord<T>
struct Codec<T> {
  using Desc = decltype(json_record(Of<T>{}));
  static constexpr std::size_t N = std::tuple_size_v<decltype(Desc::fields)>;
  using Indices = std::make_index_sequence<N>;

  template <class Src>
  static bool decode(Src& src, T& out) {
    const Desc d = json_record(Of<T>{});
    if (d.rest != nullptr)
      return src.map(detail::Expect{"struct ", d.name},
                     [&](auto& map) { return visit_map(d, map, out); });
    return src.structure(
        detail::Expect{"struct ", d.name}, [&](auto& map) { return visit_map(d, map, out); },
        [&](auto& seq) { return visit_seq(d, seq, out, Indices{}); });
  }

  static Value encode(const T& v) {
    Value out = Value::object();
    encode_into(v, *out.as_object());
    return out;
  }
  static void encode_into(const T& v, Object& out) {
    const Desc d = json_record(Of<T>{});
    std::apply([&](const auto&... f) { (encode_field(f, v, out), ...); }, d.fields);
    if (d.rest != nullptr)
      for (const auto& [key, item] : v.*(d.rest)) out.set(key, item);
  }

 private:
  static std::array<std::string_view, N> names(const Desc& d) {
    return std::apply([](const auto&... f) { return std::array<std::string_view, N>{f.name...}; },
                      d.fields);
  }

  static std::size_t find_field(const Desc& d, std::string_view key) {
    std::size_t found = N;
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
          ((found == N && (f.name == key || (!f.alias_name.empty() && f.alias_name == key))
                ? (found = i, 0)
                : 0,
            ++i),
           ...);
        },
        d.fields);
    return found;
  }

  template <class F, class Map>
  static bool decode_field(const F& f, Map& map, T& out) {
    return map.value([&](auto& s) {
      using M = std::remove_reference_t<decltype(out.*(f.member))>;
      return Codec<M>::decode(s, out.*(f.member));
    });
  }

  template <class Map, std::size_t... I>
  static bool decode_at(const Desc& d, std::size_t index, Map& map, T& out,
                        std::index_sequence<I...>) {
    bool ok = true;
    (void)((I == index ? (ok = decode_field(std::get<I>(d.fields), map, out), true) : false) ||
           ...);
    return ok;
  }

  template <class F, class Map>
  static bool settle_absent(const F& f, Map& map, T& out) {
    switch (f.absent) {
      case Absent::Required:
        return map.fail(detail::missing_field(f.name));
      case Absent::None:
        if constexpr (IsOptional<std::remove_reference_t<decltype(out.*(f.member))>>::value)
          (out.*(f.member)).reset();
        return true;
      case Absent::Default:
        return true;
    }
    return true;
  }

  template <class Map>
  static bool visit_map(const Desc& d, Map& map, T& out) {
    std::array<bool, N> filled{};
    if (d.rest != nullptr) (out.*(d.rest)).clear();
    std::string_view key;
    for (;;) {
      detail::Next n = map.next_key(key);
      if (n == detail::Next::Fail) return false;
      if (n == detail::Next::End) break;
      std::size_t index = find_field(d, key);
      if (index == N) {
        if (d.rest != nullptr) {
          std::string kept(key);  // the key's view ends when its value is read
          Value item;
          if (!map.value([&](auto& s) { return s.any(item); })) return false;
          (out.*(d.rest)).insert_or_assign(std::move(kept), std::move(item));
          continue;
        }
        if (d.deny_unknown) {
          auto list = names(d);
          return map.fail(detail::unknown_field(key, list));
        }
        if (!map.skip_value()) return false;
        continue;
      }
      if (filled[index]) return map.fail(detail::duplicate_field(names(d)[index]));
      if (!decode_at(d, index, map, out, Indices{})) return false;
      filled[index] = true;
    }
    bool ok = true;
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
          ((ok = ok && (filled[i] || settle_absent(f, map, out)), ++i), ...);
        },
        d.fields);
    return ok;
  }

  template <class Seq, std::size_t... I>
  static bool visit_seq(const Desc& d, Seq& seq, T& out, std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && seq_field<I>(d, seq, out)), ...);
    return ok;
  }

  template <std::size_t I, class Seq>
  static bool seq_field(const Desc& d, Seq& seq, T& out) {
    const auto& f = std::get<I>(d.fields);
    using M = std::remove_reference_t<decltype(out.*(f.member))>;
    detail::Next n = seq.next([&](auto& s) { return Codec<M>::decode(s, out.*(f.member)); });
    if (n == detail::Next::Fail) return false;
    if (n == detail::Next::End && f.absent != Absent::Default) {
      std::string expected = "struct ";
      expected += d.name;
      expected += N == 1 ? " with 1 element" : " with " + std::to_string(N) + " elements";
      return seq.fail(detail::invalid_length(I, expected));
    }
    return true;
  }

  template <class F>
  static void encode_field(const F& f, const T& v, Object& out) {
    const auto& m = v.*(f.member);
    using M = std::remove_cvref_t<decltype(m)>;
    if constexpr (IsOptional<M>::value) {
      if (!m) {
        if (f.write_null) out.set(f.name, Value());
        return;
      }
      out.set(f.name, Codec<typename M::value_type>::encode(*m));
    } else {
      out.set(f.name, Codec<M>::encode(m));
    }
  }
};

template <class V>
requires DescribedTagged<V>
struct Codec<V> {
  using Desc = decltype(json_tagged(Of<V>{}));
  static constexpr std::size_t N = std::variant_size_v<V>;

  template <class Src>
  static bool decode(Src& src, V& out) {
    const Desc d = json_tagged(Of<V>{});
    return src.tagged(d.tag, d.names, detail::Expect{"internally tagged enum ", d.name},
                      [&](std::size_t index, detail::ValueSource& body) {
                        return decode_alternative(index, body, out, std::make_index_sequence<N>{});
                      });
  }

  static Value encode(const V& v) {
    const Desc d = json_tagged(Of<V>{});
    Value out = Value::object();
    Object& members = *out.as_object();
    members.set(d.tag, Value(d.names[v.index()]));
    std::visit(
        [&](const auto& alternative) {
          using A = std::remove_cvref_t<decltype(alternative)>;
          Codec<A>::encode_into(alternative, members);
        },
        v);
    return out;
  }

 private:
  template <std::size_t... I>
  static bool decode_alternative(std::size_t index, detail::ValueSource& body, V& out,
                                 std::index_sequence<I...>) {
    bool ok = true;
    (void)((I == index ? (ok = Codec<std::variant_alternative_t<I, V>>::decode(
                              body, out.template emplace<I>()),
                          true)
                       : false) ||
           ...);
    return ok;
  }
};

// ---------------------------------------------------------------------------------------
// Entry points

// Decodes `T` from a built value or a document's value; failures carry no position.
template <class T>
Result<T, ReadError> from_value(View v) {
  detail::Failure failure;
  detail::ValueSource source(v, failure);
  T out{};
  if (!Codec<T>::decode(source, out)) return fail(ReadError{failure.reason});
  return out;
}

// Decodes `T` from a value that may be absent (absent reads as null).
template <class T>
Result<T, ReadError> from_value(const Value* v) {
  return from_value<T>(v != nullptr ? View(*v) : View());
}
template <class T, class Found>
requires std::same_as<Found, std::optional<View>> Result<T, ReadError> from_value(const Found& v) {
  return from_value<T>(v.value_or(View()));
}

// The elements of the array `v`, viewed in place; anything else fails as decoding a
// `std::vector` from it does ("invalid type: map, expected a sequence").
Result<Elements, ReadError> elements_of(View v);

// Decodes `T` from JSON text in one pass, with positions; text after the value other
// than whitespace is "trailing characters", and text longer than 256 MiB is refused
// whole, as `parse` refuses it.
template <class T>
Result<T, ReadError> from_text(std::string_view text) {
  if (auto refused = detail::refuse_long_text(text)) return fail(std::move(*refused));
  detail::Failure failure;
  detail::Parser parser(text, failure);
  detail::TextSource source(parser);
  T out{};
  if (!Codec<T>::decode(source, out)) return fail(detail::to_read_error(failure, text));
  if (parser.peek_ws() >= 0) {
    parser.peek_error(detail::Code::TrailingCharacters);
    return fail(detail::to_read_error(failure, text));
  }
  return out;
}

// The value of `v`.
template <class T>
Value to_value(const T& v) {
  return Codec<T>::encode(v);
}

}  // namespace nolda::json
