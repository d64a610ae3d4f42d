// Byte offsets and spans into a source text.
//
// Every position a reader reports is a 32-bit byte offset; sources of 4 GiB or more
// cannot be addressed, and every conversion from a machine-sized offset is checked.
// A `Span` is half-open [start, end). Spans built through `Span::make` never have
// their end before their start; the aggregate form exists for tables and tests.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "nolda/core/result.hpp"

namespace nolda::text::span {

using ByteOffset = std::uint32_t;

inline constexpr std::uint64_t kMaxOffset = std::numeric_limits<ByteOffset>::max();

// Why a span could not be built.
struct OffsetTooLarge {
  std::uint64_t offset = 0;
  bool operator==(const OffsetTooLarge&) const = default;
};
struct Inverted {
  ByteOffset start = 0;
  ByteOffset end = 0;
  bool operator==(const Inverted&) const = default;
};
struct SpanError {
  std::variant<OffsetTooLarge, Inverted> kind;
  bool operator==(const SpanError&) const = default;

  static SpanError too_large(std::uint64_t offset) { return {OffsetTooLarge{offset}}; }
  static SpanError inverted(ByteOffset start, ByteOffset end) { return {Inverted{start, end}}; }
  // "byte offset {} exceeds the 4 GiB file limit" / "span end {} precedes start {}"
  std::string to_string() const;
};

struct Span {
  ByteOffset start = 0;
  ByteOffset end = 0;

  bool operator==(const Span&) const = default;
  auto operator<=>(const Span&) const = default;

  // The checked constructor: refuses offsets above 32 bits (start checked first) and
  // an end before the start.
  static Result<Span, SpanError> make(std::uint64_t start, std::uint64_t end);
  // An empty span at `at`.
  static constexpr Span empty_at(ByteOffset at) { return Span{at, at}; }

  constexpr ByteOffset length() const { return end >= start ? end - start : 0; }
  constexpr bool empty() const { return end <= start; }
  constexpr bool contains(ByteOffset offset) const { return offset >= start && offset < end; }
  // Both ends inside a text of `size` bytes, start not after end.
  constexpr bool fits(std::size_t size) const { return start <= end && end <= size; }
};

// Checks that a machine-sized offset fits 32 bits.
Result<ByteOffset, SpanError> to_offset(std::uint64_t offset);

// Saturating conversion, for the few places that are defined to clamp.
constexpr ByteOffset saturate(std::uint64_t offset) {
  return offset > kMaxOffset ? static_cast<ByteOffset>(kMaxOffset)
                             : static_cast<ByteOffset>(offset);
}

}  // namespace nolda::text::span

namespace nolda {
using text::span::ByteOffset;
using text::span::Span;
using text::span::SpanError;
}  // namespace nolda

// A span displays as "start..end".
template <>
struct fmt::formatter<nolda::text::span::Span> : fmt::formatter<std::string_view> {
  auto format(const nolda::text::span::Span& s, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}..{}", s.start, s.end);
  }
};
template <>
struct fmt::formatter<nolda::text::span::SpanError> : fmt::formatter<std::string_view> {
  auto format(const nolda::text::span::SpanError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
