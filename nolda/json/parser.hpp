// The reading machinery behind `parse` and record decoding (internal to nolda/json).
//
// `Parser` walks the bytes once with a cursor. Its small steps (skip whitespace, read a
// string, a number, an identifier, the end of an array or object) are the ones record
// decoding drives directly, so that a record read from text fails at the same place and
// with the same sentence as the general reader would.
//
// Failures: the first failure is kept in `failure()`: a reason and, when it is known,
// the byte index whose position is reported. "Error" places the failure just after the
// last byte consumed; "peek error" at the byte being looked at (capped at the end).
// A failure without an index is positioned later by the decoder that catches it, or
// stays without a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/tape.hpp"
#include "nolda/json/value.hpp"

namespace nolda::json::detail {

enum class Code : std::uint8_t {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

const char* reason(Code code);

struct Failure {
  bool failed = false;
  std::string reason;
  bool positioned = false;
  std::size_t index = 0;
};

// A number as read, before it is given a type.
struct Number {
  Kind kind = Kind::U64;  // U64, I64 or F64
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

// The digits of a number before its exponent, as read so far: the integer part's value
// while it fits 64 bits, and whether any digit (the fraction's too) is not zero, which
// tells an exponent's overflow from its underflow.
struct Significand {
  std::uint64_t value = 0;
  bool past_u64 = false;
  bool nonzero = false;
};

// Arrays and objects may nest this deep minus one.
inline constexpr int kDepthBudget = 128;

// The failure of text too long to read (see `tape::kTextLimit`), or nothing.
std::optional<ReadError> refuse_long_text(std::string_view text);

class Parser {
 public:
  Parser(std::string_view text, Failure& failure)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), failure_(failure) {}

  std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
  std::size_t index() const { return static_cast<std::size_t>(p_ - begin_); }

  // Skips whitespace; gives the next byte, or -1 at the end.
  int peek_ws() {
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++p_;
        continue;
      }
      return c;
    }
    return -1;
  }
  int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
  void eat() { ++p_; }

  // Failure helpers; each returns false.
  bool error(Code code) { return fail_at(reason(code), index()); }
  bool peek_error(Code code) { return fail_at(reason(code), peek_index()); }
  bool fail_at(std::string reason, std::size_t index);
  bool fail_here(std::string reason) { return fail_at(std::move(reason), index()); }
  bool fail_unpositioned(std::string reason);
  // Gives a failure that has no position yet the position just after the last byte
  // consumed.
  void fix_position();
  Failure& failure() { return failure_; }

  // After the first letter was consumed: the rest of `null`, `true` or `false`.
  bool parse_ident(std::string_view rest);
  // After a '-' was consumed (positive false) or at the first digit.
  bool parse_number(bool positive, Number& out);
  // After the opening quote was consumed. `out` views the text itself when the string
  // holds no escape, else `scratch`.
  bool parse_string(std::string& scratch, std::string_view& out);
  // One whole value, whitespace first, appended to `tape` in its compact form (the
  // tape's `keeps_repeated` says whether objects keep every member of a repeated key).
  bool read_value(tape::Tape& tape);
  // One whole value, whitespace first, as a `Value`. With `keep_repeated`, objects keep
  // every occurrence of a repeated key (see `Object::append_repeated`).
  bool parse_value(Value& out, bool keep_repeated = false);
  // Skips one value the way an ignored record key's value is skipped: its syntax is
  // checked, its strings are not decoded and its nesting is not limited.
  bool ignore_value();

  // Entering an array or object at the byte being looked at; "recursion limit
  // exceeded" past the budget.
  bool enter() {
    if (--depth_ == 0) return peek_error(Code::RecursionLimitExceeded);
    return true;
  }
  void leave() { ++depth_; }

  // After an array's elements: consumes `]`. With `report` false only the cursor moves
  // (as it does when an element already failed), no failure is recorded.
  bool end_seq(bool report);
  bool end_map(bool report);
  // The colon after a key.
  bool parse_object_colon();

 private:
  std::size_t peek_index() const {
    std::size_t i = index();
    std::size_t n = static_cast<std::size_t>(end_ - begin_);
    return i + 1 < n ? i + 1 : n;
  }
  // The steps of `parse_number`, inline in it as numbers are many. The integer part:
  // after the sign, at its first digit.
  inline bool parse_integer_part(Significand& out);
  // At the '.': the fraction, at least one digit.
  inline bool parse_fraction(Significand& digits);
  // At the 'e' or 'E': the exponent's sign and digits. One past 32 bits `vanishes` the
  // number to zero unless it grows a non-zero number, which fails.
  inline bool parse_exponent(bool nonzero, bool& vanishes);
  bool parse_escape(std::string& scratch);
  bool decode_hex(std::uint32_t& out);
  // At the first letter of `word`: the literal, or the failure its letters give.
  bool read_literal(std::string_view word, tape::Tag tag, tape::Tape& tape);
  // At a number's first byte.
  bool read_number(tape::Tape& tape, std::size_t at);
  // At a key's opening quote: the key, then its colon; `key` is its word.
  bool read_key(tape::Tape& tape, std::uint32_t& key);
  // Appends the string or key just read (`s`, a view of the text or of the scratch
  // buffer) whose opening quote is at `at`.
  void push_string(tape::Tape& tape, std::size_t at, std::string_view s) const;
  // The keys of an object being read: they gather above those of the objects around it
  // (from `base` on) until there are more than a handful; then the object gets its
  // index, which finds repeats from there on.
  struct ObjectKeys {
    std::uint32_t object;
    std::size_t base;
    std::vector<std::uint32_t>* index = nullptr;
    std::size_t indexed = 0;  // keys in the index
    std::uint64_t seen = 0;   // a bit for each key gathered
  };
  // After the member whose key is at `key` was read: finds an earlier member of the
  // same key and lets the later one give it its value.
  void settle_key(tape::Tape& tape, ObjectKeys& keys, std::uint32_t key);
  // The first eight bytes of the key `name` (zeros past its end), as read into `tape`.
  std::uint64_t key_head(const tape::Tape& tape, std::string_view name) const;
  bool ignore_str();
  bool ignore_integer();

  const char* begin_;
  const char* p_;
  const char* end_;
  Failure& failure_;
  int depth_ = kDepthBudget;
  std::string scratch_;
  // The keys of the objects being read that have no index yet, innermost last: each
  // key's first eight bytes (zeros past its end), its length and its word.
  struct GatheredKey {
    std::uint64_t head;
    std::uint32_t size;
    std::uint32_t word;
  };
  std::vector<GatheredKey> gathered_;
  tape::Tape scratch_tape_;  // what `parse_value` reads into before it builds the value
};

// The number of the number value at `at` (read again from the tape's text).
Number number_at(const tape::Tape& tape, std::uint32_t at);

// Builds the error of a failure against the text it happened in.
ReadError to_read_error(const Failure& failure, std::string_view text);

}  // namespace nolda::json::detail
