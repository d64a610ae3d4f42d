#include "nolda/text/span.hpp"

namespace nolda::text::span {

std::string SpanError::to_string() const {
  if (const auto* big = std::get_if<OffsetTooLarge>(&kind)) {
    return fmt::format("byte offset {} exceeds the 4 GiB file limit", big->offset);
  }
  const auto& inv = std::get<Inverted>(kind);
  return fmt::format("span end {} precedes start {}", inv.end, inv.start);
}

Result<ByteOffset, SpanError> to_offset(std::uint64_t offset) {
  if (offset > kMaxOffset) return fail(SpanError::too_large(offset));
  return static_cast<ByteOffset>(offset);
}

Result<Span, SpanError> Span::make(std::uint64_t start, std::uint64_t end) {
  if (start > kMaxOffset) return fail(SpanError::too_large(start));
  if (end > kMaxOffset) return fail(SpanError::too_large(end));
  if (end < start) {
    return fail(SpanError::inverted(static_cast<ByteOffset>(start), static_cast<ByteOffset>(end)));
  }
  return Span{static_cast<ByteOffset>(start), static_cast<ByteOffset>(end)};
}

}  // namespace nolda::text::span
