// Minimal edits of a fragment written with character references: the one replacement of
// raw bytes that makes the fragment read as a wanted decoded text. (The minimal edit
// between two plain texts is `edit::compute_single_edit`.)
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nolda/core/result.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/text/span.hpp"

namespace nolda::text {

// What `decoded_edit` plans.
struct DecodedEdit {
  std::string text;    // the replacement to splice into the file
  std::string source;  // the whole new raw fragment
  Span span;           // the file bytes that `text` replaces (base included)

  bool operator==(const DecodedEdit&) const = default;
};

struct NotABoundary {
  std::uint64_t offset = 0;
  bool operator==(const NotABoundary&) const = default;
};
struct NoRoundTrip {
  bool operator==(const NoRoundTrip&) const = default;
};

struct DecodedEditError {
  std::variant<text::span::OffsetTooLarge, text::span::Inverted, NotABoundary, NoRoundTrip> kind;
  bool operator==(const DecodedEditError&) const = default;

  static DecodedEditError from(const SpanError& e);
  // The span errors display as `SpanError` does; then
  // "decoded offset {} is not a boundary between whole units" and
  // "no splice of this fragment reads back as the requested text".
  std::string to_string() const;
};

// Writes a piece of decoded text back in the fragment's own escaping (the caller's context
// travels inside the function object).
using Encoder = std::function<std::string(std::string_view decoded_piece)>;

// Plans the edit of the raw fragment `raw`, which begins at file offset `base`, so that it
// decodes to `wanted`. Nothing when the decoded text already equals `wanted`, however the
// raw text writes it. The changed decoded piece is encoded with `encode` and spliced over the
// raw units it came from; when the result does not read back as `wanted`, the piece is
// widened one decoded character to the left at a time, and the planning fails with the
// no-round-trip error when even a piece from the start does not.
Result<std::optional<DecodedEdit>, DecodedEditError> decoded_edit(std::string_view raw,
                                                                  ByteOffset base,
                                                                  std::string_view wanted,
                                                                  const Encoder& encode);

}  // namespace nolda::text

template <>
struct fmt::formatter<nolda::text::DecodedEditError> : fmt::formatter<std::string_view> {
  auto format(const nolda::text::DecodedEditError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
