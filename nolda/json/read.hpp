// Reading JSON text.
//
// `parse` reads one JSON value from UTF-8 text, refusing anything RFC 8259 refuses
// (and a leading byte-order mark, which is not whitespace), with the failure sentences
// and positions that the rest of the system quotes:
//
//   "EOF while parsing a value at line 1 column 0"
//   "expected `,` or `}` at line 3 column 7"
//
// Positions: the line counts from 1; the column is the 1-based byte column of the
// byte at which the failure was seen, and at the end of the input the number of bytes
// on the last line. Nesting deeper than 127 arrays and objects is refused with
// "recursion limit exceeded", so no input can exhaust the stack. Strings must be valid
// UTF-8 and `\u` escapes must not leave a surrogate alone. A key given twice keeps its
// first place and takes its last value.
//
// Text longer than 256 MiB is refused whole, without a position: "JSON text longer than
// 256 MiB" (the largest frame is 64 MiB; see `Document`, which reads what `parse` reads
// without building a tree of its own).
//
// Numbers: digits without fraction or exponent give a u64 (non-negative) or an i64
// (negative); an integer beyond those ranges, `-0`, and every number with a fraction
// or exponent give a float (correctly rounded; a magnitude too large for a double is
// "number out of range", one too small reads as zero).
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"

namespace nolda::json {

// Line and column of a reading failure (line 1-based; see above for the column).
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
  bool operator==(const Position&) const = default;
};

// Why text or a value could not be read. `line` 0 means no position is known (a
// record decoded from an already-built value); the sentence is then just the reason.
struct ReadError {
  std::string reason;
  std::size_t line = 0;
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  // "{reason} at line {line} column {column}", or the reason alone without a position.
  std::string to_string() const;
  bool operator==(const ReadError&) const = default;
};

// Reads one JSON value; anything but whitespace (space, tab, line feed, carriage
// return) after it is "trailing characters".
Result<Value, ReadError> parse(std::string_view text);

// The position of byte `index` as the reader reports it: the line holding it, and the
// number of bytes between that line's start and `index`.
Position position_of_index(std::string_view text, std::size_t index);

}  // namespace nolda::json

template <>
struct fmt::formatter<nolda::json::ReadError> : fmt::formatter<std::string_view> {
  auto format(const nolda::json::ReadError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
