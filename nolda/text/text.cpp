#include "nolda/text/text.hpp"

#include <algorithm>

#include "nolda/core/utf8.hpp"
#include "nolda/text/charref.hpp"

namespace nolda::text {

DecodedEditError DecodedEditError::from(const SpanError& e) {
  return std::visit([](const auto& k) { return DecodedEditError{k}; }, e.kind);
}

std::string DecodedEditError::to_string() const {
  if (const auto* big = std::get_if<text::span::OffsetTooLarge>(&kind)) {
    return SpanError{*big}.to_string();
  }
  if (const auto* inv = std::get_if<text::span::Inverted>(&kind))
    return SpanError{*inv}.to_string();
  if (const auto* nb = std::get_if<NotABoundary>(&kind)) {
    return fmt::format("decoded offset {} is not a boundary between whole units", nb->offset);
  }
  return "no splice of this fragment reads back as the requested text";
}

namespace {

// The raw offset of the unit that starts at decoded offset `decoded`, if any unit does.
std::optional<std::size_t> raw_offset(const text::charref::OffsetList& offsets,
                                      std::size_t decoded) {
  auto it = std::lower_bound(offsets.begin(), offsets.end(), decoded,
                             [](const auto& pair, std::size_t d) { return pair.first < d; });
  if (it == offsets.end() || it->first != decoded) return std::nullopt;
  return it->second;
}

}  // namespace

Result<std::optional<DecodedEdit>, DecodedEditError> decoded_edit(std::string_view raw,
                                                                  ByteOffset base,
                                                                  std::string_view wanted,
                                                                  const Encoder& encode) {
  using Answer = std::optional<DecodedEdit>;
  const text::charref::DecodedWithOffsets decoded = text::charref::decode_with_offsets(raw);
  auto planned = edit::compute_single_edit(decoded.text, wanted);
  if (!planned) return fail(DecodedEditError::from(planned.error()));
  if (!*planned) return Answer();
  std::size_t ds = planned->value().span.start;
  const std::size_t de = planned->value().span.end;
  const std::size_t tail = decoded.text.size() - de;
  const std::size_t ns = wanted.size() > tail ? wanted.size() - tail : 0;

  auto re_found = raw_offset(decoded.offsets, de);
  for (;;) {
    auto rs_found = raw_offset(decoded.offsets, ds);
    if (!rs_found) return fail(DecodedEditError{NotABoundary{ds}});
    if (!re_found) return fail(DecodedEditError{NotABoundary{de}});
    const std::size_t rs = *rs_found;
    const std::size_t re = *re_found;
    std::string piece = encode(wanted.substr(std::min(ds, wanted.size()), ns > ds ? ns - ds : 0));
    std::string candidate;
    candidate.reserve(rs + piece.size() + (raw.size() - re));
    candidate.append(raw.substr(0, rs)).append(piece).append(raw.substr(re));
    if (text::charref::decode_entities(candidate) == wanted) {
      // Only the raw bytes that really differ are replaced.
      auto narrowed = edit::compute_single_edit(raw.substr(rs, re - rs), piece);
      if (!narrowed) return fail(DecodedEditError::from(narrowed.error()));
      std::uint64_t start = rs;
      std::uint64_t end = re;
      std::string text = piece;
      if (*narrowed) {
        start = rs + std::uint64_t{narrowed->value().span.start};
        end = rs + std::uint64_t{narrowed->value().span.end};
        text = std::move(narrowed->value().replacement);
      }
      auto span = Span::make(start + base, end + base);
      if (!span) return fail(DecodedEditError::from(span.error()));
      return Answer(DecodedEdit{std::move(text), std::move(candidate), *span});
    }
    if (ds == 0) return fail(DecodedEditError{NoRoundTrip{}});
    // One decoded character further left.
    do {
      --ds;
    } while (ds > 0 && !utf8::is_char_boundary(decoded.text, ds));
  }
}

}  // namespace nolda::text
