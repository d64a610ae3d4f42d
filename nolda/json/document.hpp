// Read-only JSON documents and the views that read them.
//
// A `Document` is JSON text read once into a compact form held beside the text: every
// value in one block of 32-bit words, a string as a span of the text unless an escape
// forced a decoded copy, numbers read again from the text when asked for. It costs at
// most four bytes per byte of text besides the text itself, and reading allocates no
// memory per value. Reading refuses exactly what `parse` refuses, with the same
// sentences and positions, and keeps the same number kinds and the same rule for a
// repeated key (its first place, its last value); text longer than 256 MiB is refused
// with "JSON text longer than 256 MiB".
//
// A `View` reads one value: a document's, or a `Value` built in code (a view converts
// from a `Value`, so whatever reads views reads both). It is two words, copied freely,
// and valid as long as what it views: the document (which may be moved, its values stay
// where they are) or the value (which must not change meanwhile). A default view is
// JSON null. Reading is as `Value` reads: the same kinds, `as_` accessors, `find`, `at`
// and `size`; an array's elements and an object's members are walked with `elements()`
// and `members()`. `to_value` copies the viewed value into a `Value`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/value.hpp"

namespace nolda::json {

namespace tape {
struct Tape;
}

class View;

// One member of an object as a view gives it.
struct MemberView;

// The elements of an array (none for any other value).
class Elements {
 public:
  class iterator {
   public:
    using value_type = View;
    using difference_type = std::ptrdiff_t;
    View operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const {
      return tape_ == other.tape_ && at_ == other.at_ && value_ == other.value_;
    }

   private:
    friend class View;
    const tape::Tape* tape_ = nullptr;
    std::uint32_t at_ = 0;
    const Value* value_ = nullptr;
  };

  iterator begin() const { return begin_; }
  iterator end() const { return end_; }
  bool empty() const { return begin_ == end_; }

 private:
  friend class View;
  iterator begin_;
  iterator end_;
};

// The members of an object in order (none for any other value).
class Members {
 public:
  class iterator {
   public:
    using value_type = MemberView;
    using difference_type = std::ptrdiff_t;
    MemberView operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const {
      return tape_ == other.tape_ && at_ == other.at_ && member_ == other.member_;
    }

   private:
    friend class View;
    const tape::Tape* tape_ = nullptr;
    std::uint32_t at_ = 0;
    std::uint32_t end_ = 0;
    const Member* member_ = nullptr;
  };

  iterator begin() const { return begin_; }
  iterator end() const { return end_; }
  bool empty() const { return begin_ == end_; }

 private:
  friend class View;
  iterator begin_;
  iterator end_;
};

class View {
 public:
  View() noexcept : tape_(nullptr), value_(nullptr) {}
  View(const Value& value) noexcept : tape_(nullptr), value_(&value) {}

  // An empty object that lives as long as the program.
  static View empty_object();

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const {
    Kind k = kind();
    return k == Kind::U64 || k == Kind::I64 || k == Kind::F64;
  }
  bool is_u64() const { return kind() == Kind::U64; }
  bool is_i64() const { return kind() == Kind::I64; }
  bool is_f64() const { return kind() == Kind::F64; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  std::optional<bool> as_bool() const;
  // The u64 kind only.
  std::optional<std::uint64_t> as_u64() const;
  // An integer of either kind that fits 64 signed bits.
  std::optional<std::int64_t> as_i64() const;
  // Any number, integers converted.
  std::optional<double> as_f64() const;
  // The string's UTF-8 text, valid as long as the view.
  std::optional<std::string_view> as_string() const;

  Elements elements() const;
  Members members() const;

  // The member value under `key` when this is an object holding it.
  std::optional<View> find(std::string_view key) const;
  // The element at `index` when this is an array long enough (found by stepping).
  std::optional<View> at(std::size_t index) const;
  // Members of an object or elements of an array (counted by stepping); 0 for anything
  // else.
  std::size_t size() const;

  // Where the value began in the text it was read from; 0 for values built in code.
  std::uint32_t offset() const;

  // A copy of the viewed value; an object read with its repeated keys kept keeps them.
  Value to_value() const;

  // Whether this views a document's value (rather than a `Value`), and which.
  const tape::Tape* tape() const { return tape_; }
  std::uint32_t word() const { return tape_ != nullptr ? at_ : 0; }
  // The viewed `Value`, or null when this views a document (or is the default null).
  const Value* value() const { return tape_ == nullptr ? value_ : nullptr; }

  // As `Value`'s equality: numbers equal within one kind, objects equal when they hold
  // the same keys with equal values, in any order.
  friend bool operator==(const View& a, const View& b);

 private:
  friend class Elements;
  friend class Members;
  friend class Document;
  View(const tape::Tape* tape, std::uint32_t at) noexcept : tape_(tape), at_(at) {}

  const tape::Tape* tape_;
  union {
    const Value* value_;  // when tape_ is null; null itself for the default null view
    std::uint32_t at_;    // the value's first word in the tape
  };
};

static_assert(sizeof(View) == 16, "a view is two words");

struct MemberView {
  std::string_view key;
  View value;
};

class Document {
 public:
  // An empty document: its root is null.
  Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  // Reads `text`, which the document keeps.
  static Result<Document, ReadError> parse(std::string text);
  // Reads `text`, which must outlive the document and its views.
  static Result<Document, ReadError> parse_borrowed(std::string_view text);

  View root() const;
  std::string_view text() const;

 private:
  struct Data;
  // Reads `text` into `data`, whose compact form views it.
  static Result<void, ReadError> read_into(Data& data, std::string_view text);
  std::unique_ptr<Data> data_;
};

}  // namespace nolda::json
