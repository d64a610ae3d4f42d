// The compact form of a read JSON document (internal to nolda/json): one array of 32-bit
// words holding every value in document order, beside the text it was read from.
//
// A value's first word is its tag (4 bits) and the byte offset at which it begins in the
// text (28 bits, so a text holds at most 256 MiB). What follows depends on the tag:
//
//   Null, False, True, EmptyArray, EmptyObject   nothing: one word
//   U64, I64, F64                                nothing: the number is read again from
//                                                the text when asked for (it was checked
//                                                when the document was read)
//   String                                       its length; the bytes are the text's,
//                                                just after the opening quote
//   EscapedString                                its length, then its decoded bytes, four
//                                                to a word (a string with an escape)
//   Array, Object                                the index of the word just past the
//                                                container, then its elements, or its
//                                                members as key string then value
//
// So a value costs at most as many words as it has bytes of text, which bounds a
// document at four bytes a byte beside its text. Stepping over a value is one read of
// its first two words; an array's elements and an object's members are found by
// stepping, and an object of more than a handful of members has a hash index of its
// keys.
//
// Repeated keys. An object keeps each key's first place and takes its last value: the
// later members of a repeated key are `kShadowed` (stepped over, never seen), and the
// first one is `kReplaced`, its value being the one that `replaced` gives for its key
// word. A document read for record decoding (`keeps_repeated`) has neither: every
// member is seen in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nolda/json/value.hpp"

namespace nolda::json::tape {

enum class Tag : std::uint8_t {
  Null,
  False,
  True,
  U64,
  I64,
  F64,
  String,
  EscapedString,
  Array,
  Object,
  EmptyArray,
  EmptyObject,
};

inline constexpr unsigned kTagBits = 4;
inline constexpr std::uint32_t kTagMask = (1u << kTagBits) - 1;
// The longest text a document can be read from: offsets must fit beside the tag.
inline constexpr std::size_t kTextLimit = std::size_t{1} << (32 - kTagBits);

// Flags on the length word of a member's key.
inline constexpr std::uint32_t kShadowed = 1u << 31;
inline constexpr std::uint32_t kReplaced = 1u << 30;
inline constexpr std::uint32_t kLengthMask = kReplaced - 1;
// Flag on the end word of an object that has a key index.
inline constexpr std::uint32_t kIndexed = 1u << 31;
inline constexpr std::uint32_t kEndMask = kIndexed - 1;

// Objects of more members than this get a key index.
inline constexpr std::size_t kIndexThreshold = 16;

inline std::uint32_t head(Tag tag, std::size_t offset) {
  return static_cast<std::uint32_t>(tag) | (static_cast<std::uint32_t>(offset) << kTagBits);
}
inline Tag tag_of(std::uint32_t word) { return static_cast<Tag>(word & kTagMask); }
inline std::uint32_t offset_of(std::uint32_t word) { return word >> kTagBits; }

// Words holding `n` bytes.
inline std::uint32_t words_for(std::uint32_t n) { return (n + 3) / 4; }

// The words of a tape in one block, room for more taken ahead: a document reserves what
// its text can need at most, and the pages it does not use are never touched.
class Words {
 public:
  std::uint32_t* data() { return data_.get(); }
  const std::uint32_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::uint32_t& operator[](std::size_t i) { return data_[i]; }
  std::uint32_t operator[](std::size_t i) const { return data_[i]; }

  void push_back(std::uint32_t word) {
    if (size_ == capacity_) grow(size_ + 1);
    data_[size_++] = word;
  }
  // Room for `n` more words.
  void reserve_more(std::size_t n) {
    if (capacity_ - size_ < n) grow(size_ + n);
  }
  // Appends `n` words, zeroed.
  std::uint32_t* append(std::size_t n) {
    reserve_more(n);
    std::uint32_t* at = data_.get() + size_;
    std::memset(at, 0, n * sizeof(std::uint32_t));
    size_ += n;
    return at;
  }
  void shrink(std::size_t n) { size_ = n; }
  void clear() { size_ = 0; }

 private:
  // Moves the words into a block of at least `at_least` words. A block of megabytes is
  // asked for in huge pages: a large document is written once, front to back, and
  // touching a fresh page costs more than filling it.
  void grow(std::size_t at_least);

  struct Free {
    void operator()(std::uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint32_t[], Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct Tape {
  std::string_view text;
  Words words;
  bool keeps_repeated = false;
  // For each `kReplaced` key word: the word of the value its key took last.
  std::unordered_map<std::uint32_t, std::uint32_t> replaced;
  // For each indexed object's word: open-addressed slots holding key words (0 empty), a
  // power of two at least twice the number of keys.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> indexes;
};

// The word just past the value at `at`.
inline std::uint32_t next(const Tape& t, std::uint32_t at) {
  const std::uint32_t* w = t.words.data() + at;
  switch (tag_of(*w)) {
    case Tag::String:
      return at + 2;
    case Tag::EscapedString:
      return at + 2 + words_for(w[1] & kLengthMask);
    case Tag::Array:
    case Tag::Object:
      return w[1] & kEndMask;
    case Tag::Null:
    case Tag::False:
    case Tag::True:
    case Tag::U64:
    case Tag::I64:
    case Tag::F64:
    case Tag::EmptyArray:
    case Tag::EmptyObject:
      break;
  }
  return at + 1;
}

// The bytes of the string (or key) at `at`.
inline std::string_view string_at(const Tape& t, std::uint32_t at) {
  const std::uint32_t* w = t.words.data() + at;
  const std::uint32_t n = w[1] & kLengthMask;
  if (tag_of(*w) == Tag::String) return t.text.substr(offset_of(*w) + 1, n);
  return {reinterpret_cast<const char*>(w + 2), n};
}

// The value of the member whose key is at `key`.
inline std::uint32_t member_value(const Tape& t, std::uint32_t key) {
  if ((t.words[key + 1] & kReplaced) != 0) return t.replaced.at(key);
  return next(t, key);
}

inline bool is_shadowed(const Tape& t, std::uint32_t key) {
  return (t.words[key + 1] & kShadowed) != 0;
}

// The first member's key of an object at `at` that is seen, or the object's end.
inline std::uint32_t first_member(const Tape& t, std::uint32_t at) {
  if (tag_of(t.words[at]) != Tag::Object) return at + 1;
  std::uint32_t key = at + 2;
  const std::uint32_t end = t.words[at + 1] & kEndMask;
  while (key < end && is_shadowed(t, key)) key = next(t, next(t, key));
  return key;
}

// The member after the one whose key is at `key`, before `end`.
inline std::uint32_t next_member(const Tape& t, std::uint32_t key, std::uint32_t end) {
  do {
    key = next(t, next(t, key));
  } while (key < end && is_shadowed(t, key));
  return key;
}

// The end word of a container at `at` (for an empty one, the word after it).
inline std::uint32_t end_of(const Tape& t, std::uint32_t at) {
  const Tag tag = tag_of(t.words[at]);
  return tag == Tag::Array || tag == Tag::Object ? t.words[at + 1] & kEndMask : at + 1;
}

// The first element's word of an array at `at` (its end when empty).
inline std::uint32_t first_element(const Tape& t, std::uint32_t at) {
  return tag_of(t.words[at]) == Tag::Array ? at + 2 : at + 1;
}

// The value under `key` in the object at `at`, or 0 (never a member's word).
std::uint32_t find(const Tape& t, std::uint32_t at, std::string_view key);

// A copy of the value at `at`, with its offsets; objects of a tape that keeps repeated
// keys are built with every member (`Object::append_repeated`).
Value to_value(const Tape& t, std::uint32_t at);

}  // namespace nolda::json::tape
