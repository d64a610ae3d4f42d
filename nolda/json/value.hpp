// The JSON value tree.
//
// A `Value` is 16 bytes: a kind, the byte offset at which the value began in the text
// it was read from (0 for values built in code), and a payload that is either the
// scalar itself or a pointer to a heap-held string, array or object. Three number
// kinds are kept apart: a non-negative integer (u64), a negative integer (i64) and a
// float (double). Building from a signed integer that is not negative gives the u64
// kind, so every integer has exactly one kind and equality can compare kinds.
//
// An `Object` keeps its members in insertion order and finds keys through a hash index
// that it builds once it holds more than a handful of members. Setting a key that is
// already present keeps the key's first place and replaces its value.
//
// Values are plain data: copying copies the whole tree, moving leaves null behind.
// Values read from text nest at most 127 levels (the reader refuses deeper text), so
// the recursive copy, comparison, destruction and writing of them is bounded; values
// built in code should stay shallow too.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nolda::json {

enum class Kind : std::uint8_t { Null, Bool, U64, I64, F64, String, Array, Object };

// "null", "boolean", "u64", "i64", "f64", "string", "array", "object".
const char* to_wire(Kind kind);

class Value;
class Object;
using Array = std::vector<Value>;

class Value {
 public:
  Value() noexcept : kind_(Kind::Null), flag_(false), offset_(0), u_(0) {}
  Value(std::nullptr_t) noexcept : Value() {}
  template <class B>
  requires std::same_as<B, bool> Value(B b)
  noexcept : kind_(Kind::Bool), flag_(b), offset_(0), u_(0) {}
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) Value(I i)
  noexcept : Value() {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        kind_ = Kind::I64;
        i_ = static_cast<std::int64_t>(i);
        return;
      }
    }
    kind_ = Kind::U64;
    u_ = static_cast<std::uint64_t>(i);
  }
  // A float is kept as given; one that is not finite cannot be written (the writer
  // refuses it with a sentence).
  Value(double f) noexcept : kind_(Kind::F64), flag_(false), offset_(0), f_(f) {}
  Value(float f) noexcept : Value(static_cast<double>(f)) {}
  // A char is neither a number nor a string here; say which.
  Value(char) = delete;
  Value(std::string_view s);
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(const std::string& s) : Value(std::string_view(s)) {}
  Value(Array items);
  Value(Object members);

  // An empty object or array, to fill with `set` and `push`.
  static Value object();
  static Value array();
  // An array of the given values, in order.
  static Value array(std::initializer_list<Value> items);

  Value(const Value& other);
  Value(Value&& other) noexcept
      : kind_(other.kind_), flag_(other.flag_), offset_(other.offset_), u_(other.u_) {
    other.kind_ = Kind::Null;
    other.u_ = 0;
  }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() { release(); }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_number() const { return kind_ == Kind::U64 || kind_ == Kind::I64 || kind_ == Kind::F64; }
  bool is_u64() const { return kind_ == Kind::U64; }
  bool is_i64() const { return kind_ == Kind::I64; }
  bool is_f64() const { return kind_ == Kind::F64; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  std::optional<bool> as_bool() const {
    if (kind_ == Kind::Bool) return flag_;
    return std::nullopt;
  }
  // The u64 kind only.
  std::optional<std::uint64_t> as_u64() const {
    if (kind_ == Kind::U64) return u_;
    return std::nullopt;
  }
  // An integer of either kind that fits 64 signed bits.
  std::optional<std::int64_t> as_i64() const {
    if (kind_ == Kind::I64) return i_;
    if (kind_ == Kind::U64 && u_ <= static_cast<std::uint64_t>(INT64_MAX))
      return static_cast<std::int64_t>(u_);
    return std::nullopt;
  }
  // Any number, integers converted.
  std::optional<double> as_f64() const {
    if (kind_ == Kind::F64) return f_;
    if (kind_ == Kind::U64) return static_cast<double>(u_);
    if (kind_ == Kind::I64) return static_cast<double>(i_);
    return std::nullopt;
  }
  // The string's UTF-8 text; the view lives as long as this value is not changed.
  std::optional<std::string_view> as_string() const {
    if (kind_ == Kind::String) return string_of(str_);
    return std::nullopt;
  }
  const Array* as_array() const { return kind_ == Kind::Array ? arr_ : nullptr; }
  Array* as_array() { return kind_ == Kind::Array ? arr_ : nullptr; }
  const Object* as_object() const { return kind_ == Kind::Object ? obj_ : nullptr; }
  Object* as_object() { return kind_ == Kind::Object ? obj_ : nullptr; }

  // The member value under `key` when this is an object holding it, else null.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // The element at `index` when this is an array long enough, else null.
  const Value* at(std::size_t index) const;

  // Sets `key` to `value` in this object (keeping the key's first place when present)
  // and returns the stored value. A value that is not an object becomes an empty one
  // first.
  Value& set(std::string_view key, Value value);
  // Appends to this array and returns the stored element. A value that is not an
  // array becomes an empty one first.
  Value& push(Value value);
  // Members of an object or elements of an array; 0 for anything else.
  std::size_t size() const;

  // Where the value began in the text it was read from; 0 for values built in code.
  std::uint32_t offset() const { return offset_; }
  void set_offset(std::uint32_t offset) { offset_ = offset; }

  // Deep equality. Numbers are equal only within one kind (1 and 1.0 differ); objects
  // are equal when they hold the same keys with equal values, in any order.
  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class Object;
  static std::string_view string_of(const char* p) {
    std::uint64_t n;
    __builtin_memcpy(&n, p, sizeof n);
    return {p + sizeof n, static_cast<std::size_t>(n)};
  }
  void release() noexcept;
  void copy_from(const Value& other);

  Kind kind_;
  bool flag_;  // the boolean
  std::uint32_t offset_;
  union {
    std::uint64_t u_;
    std::int64_t i_;
    double f_;
    char* str_;  // size (8 bytes) then the bytes then a NUL, one allocation
    Array* arr_;
    Object* obj_;
  };
};

static_assert(sizeof(Value) == 16, "a value is 16 bytes");

struct Member {
  std::string key;
  Value value;
};

class Object {
 public:
  Object() = default;
  Object(std::initializer_list<Member> members);
  Object(const Object& other) = default;
  Object(Object&& other) noexcept = default;
  Object& operator=(const Object& other) = default;
  Object& operator=(Object&& other) noexcept = default;

  std::span<const Member> members() const { return members_; }
  auto begin() const { return members_.cbegin(); }
  auto end() const { return members_.cend(); }
  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Inserts or replaces; a replaced key keeps its first place. Returns the stored value.
  Value& set(std::string_view key, Value value);
  Value& set(const char* key, Value value) { return set(std::string_view(key), std::move(value)); }
  Value& set(std::string&& key, Value value);
  // Removes `key`, keeping the order of the others; false when it was absent.
  bool remove(std::string_view key);
  void reserve(std::size_t n) { members_.reserve(n); }

  // An object of members whose keys are known to be distinct (not checked): how a
  // reader hands over what it collected, indexed once.
  static Object from_distinct(std::vector<Member>&& members);

  // Appends without looking for the key. Only for readers that keep repeated keys
  // (record decoding must see every occurrence). Such an object is marked as one that
  // may repeat keys: it is never indexed, and `find` gives the last occurrence.
  void append_repeated(std::string&& key, Value value);
  bool may_repeat_keys() const { return repeated_; }

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::size_t lookup(std::string_view key) const;  // index or npos
  void index_member(std::size_t i);
  void rebuild_index();

  std::vector<Member> members_;
  std::vector<std::uint32_t> slots_;  // open addressing: member index + 1, 0 empty
  bool repeated_ = false;
};

// A hash of bytes used by the object index; exposed for tests and other tables.
std::uint64_t hash_bytes(std::string_view bytes);

}  // namespace nolda::json
