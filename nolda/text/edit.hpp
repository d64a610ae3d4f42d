// Edit lists: every change to a text file is a list of byte-span replacements planned
// against the text exactly as it was read, then spliced in, so every byte outside the
// replaced spans stays identical.
//
// The order of a list carries no meaning: edits take effect in span order (start, then end;
// equal spans keep their list order). No operation here modifies its inputs.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/text/span.hpp"

namespace nolda::text::edit {

// One replacement: the bytes of `span` (half-open) give way to `replacement`. An empty span
// inserts before the byte at its offset; an empty replacement deletes.
struct Edit {
  Span span;
  std::string replacement;

  bool operator==(const Edit&) const = default;

  // Holds the span and a copy of the text; nothing is checked beyond what `Span` guarantees.
  static Edit make(Span span, std::string_view replacement) {
    return Edit{span, std::string(replacement)};
  }
};

// Why an edit list cannot be applied.
struct PastEnd {
  Span span;
  std::uint64_t len = 0;
  bool operator==(const PastEnd&) const = default;
};
struct InsideCharacter {
  ByteOffset offset = 0;
  bool operator==(const InsideCharacter&) const = default;
};
struct Overlap {
  Span first;
  Span second;
  bool operator==(const Overlap&) const = default;
};
struct IdenticalSpan {
  Span span;
  bool operator==(const IdenticalSpan&) const = default;
};
struct ComposeMismatch {
  bool operator==(const ComposeMismatch&) const = default;
};

struct ApplyError {
  std::variant<PastEnd, InsideCharacter, Overlap, IdenticalSpan, ComposeMismatch> kind;
  bool operator==(const ApplyError&) const = default;

  // "edit {span} reaches past the end of a {len}-byte input"
  // "edit boundary {offset} is inside a multi-byte character"
  // "edits {first} and {second} overlap"
  // "two edits target the identical span {span}; the result would depend on their order"
  // "the composed edits do not reproduce the two-pass result"
  std::string to_string() const;
};

// The one minimal edit from `old_text` to `new_text`, or nothing when they are equal. Its
// span runs from the end of the longest common prefix to the start of the longest common
// suffix (the suffix measured only over what the prefix leaves of the shorter text, both
// moved back to character boundaries of both texts), so a change inside a run of repeated
// characters lands as late as possible. Fails when an offset exceeds 32 bits (start first).
Result<std::optional<Edit>, SpanError> compute_single_edit(std::string_view old_text,
                                                           std::string_view new_text);

// The source with every edit applied, as a new text. Refuses, before building anything, an
// edit past the end, a boundary inside a multi-byte character (bounds and boundaries of
// every edit are checked before any pair), two edits on the identical span and overlapping
// edits. Spans that only touch do not overlap; where an insertion and a replacement start
// at one offset the insertion's text comes first.
Result<std::string, ApplyError> apply_edits(std::string_view source,
                                            const std::vector<Edit>& edits);

// One list against `source` whose application gives what applying `first` and then `second`
// (planned against the result of `first`) gives: at most one minimal edit per merged region,
// in ascending span order. A failure of either pass is returned unchanged (the first's before
// the second's); any other inconsistency is `ComposeMismatch`. The answer is checked against
// the two-pass text before it is returned.
Result<std::vector<Edit>, ApplyError> compose(std::string_view source,
                                              const std::vector<Edit>& first,
                                              const std::vector<Edit>& second);

// The list that, applied to the result of applying `edits` to `source`, gives `source` back,
// in ascending span order: one inverse per edit, except that touching edits that both
// replace with nothing share one inverse (two insertions at one offset could not be applied
// together). Refuses what `apply_edits` refuses.
Result<std::vector<Edit>, ApplyError> invert(std::string_view source,
                                             const std::vector<Edit>& edits);

}  // namespace nolda::text::edit

namespace nolda {
using text::edit::ApplyError;
using text::edit::Edit;
}  // namespace nolda

template <>
struct fmt::formatter<nolda::text::edit::ApplyError> : fmt::formatter<std::string_view> {
  auto format(const nolda::text::edit::ApplyError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
