// The failures of the stylesheet edit engine, each shown as one sentence.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "nolda/text/edit.hpp"
#include "nolda/text/span.hpp"

namespace nolda::css::mutate::error {

// The operation a refusal names.
enum class OpKind : std::uint8_t { SetValue, AddDeclaration, RemoveDeclaration };

// "set-value", "add-declaration", "remove-declaration".
const char* to_wire(OpKind kind);

struct Unparsed {
  OpKind op = OpKind::SetValue;
  bool operator==(const Unparsed&) const = default;
};
struct Missing {
  std::string what;
  bool operator==(const Missing&) const = default;
};
struct Refused {
  std::string reason;
  OpKind op = OpKind::SetValue;
  bool operator==(const Refused&) const = default;
};
struct SpliceBoundary {
  std::uint64_t offset = 0;
  bool operator==(const SpliceBoundary&) const = default;
};
struct PastEnd {
  Span span;
  std::uint64_t len = 0;
  bool operator==(const PastEnd&) const = default;
};

struct MutateError {
  std::variant<Unparsed, Missing, Refused, SpliceBoundary, PastEnd, ApplyError, SpanError> kind;
  bool operator==(const MutateError&) const = default;

  static MutateError refused(OpKind op, std::string reason) {
    return MutateError{Refused{std::move(reason), op}};
  }

  // "{op} refused: the stylesheet did not parse cleanly, so its spans cannot be trusted"
  // "no {what} in this stylesheet"
  // "{op} refused: {reason}"
  // "splice boundary {offset} is inside a multi-byte character"
  // "edit {span} reaches past the end of a {len}-byte file"
  // "the declared edits could not be applied: {ApplyError}"
  // the SpanError's own sentence
  std::string to_string() const;
};

}  // namespace nolda::css::mutate::error

namespace nolda::css::mutate {
using error::MutateError;
using error::OpKind;
}  // namespace nolda::css::mutate

template <>
struct fmt::formatter<nolda::css::mutate::error::MutateError> : fmt::formatter<std::string_view> {
  auto format(const nolda::css::mutate::error::MutateError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
