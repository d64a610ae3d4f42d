#include "nolda/text/edit.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "nolda/core/utf8.hpp"

namespace nolda::text::edit {

Result<std::optional<Edit>, SpanError> compute_single_edit(std::string_view old_text,
                                                           std::string_view new_text) {
  if (old_text == new_text) return std::optional<Edit>();
  const std::size_t m = std::min(old_text.size(), new_text.size());
  std::size_t p = 0;
  while (p < m && old_text[p] == new_text[p]) ++p;
  while (p > 0 && !(utf8::is_char_boundary(old_text, p) && utf8::is_char_boundary(new_text, p))) {
    --p;
  }
  std::size_t q = 0;
  const std::size_t q_max = m - p;
  while (q < q_max && old_text[old_text.size() - 1 - q] == new_text[new_text.size() - 1 - q]) ++q;
  while (q > 0 && !(utf8::is_char_boundary(old_text, old_text.size() - q) &&
                    utf8::is_char_boundary(new_text, new_text.size() - q))) {
    --q;
  }
  const std::size_t old_end = old_text.size() - q;
  const std::size_t new_end = new_text.size() - q;
  ByteOffset start = NOLDA_TRY(span::to_offset(p));
  ByteOffset end = NOLDA_TRY(span::to_offset(old_end));
  return std::optional<Edit>(Edit{Span{start, end}, std::string(new_text.substr(p, new_end - p))});
}

std::string ApplyError::to_string() const {
  struct Visitor {
    std::string operator()(const PastEnd& e) const {
      return fmt::format("edit {} reaches past the end of a {}-byte input", e.span, e.len);
    }
    std::string operator()(const InsideCharacter& e) const {
      return fmt::format("edit boundary {} is inside a multi-byte character", e.offset);
    }
    std::string operator()(const Overlap& e) const {
      return fmt::format("edits {} and {} overlap", e.first, e.second);
    }
    std::string operator()(const IdenticalSpan& e) const {
      return fmt::format(
          "two edits target the identical span {}; the result would depend on their order", e.span);
    }
    std::string operator()(const ComposeMismatch&) const {
      return "the composed edits do not reproduce the two-pass result";
    }
  };
  return std::visit(Visitor{}, kind);
}

namespace {

using Sorted = std::vector<const Edit*>;

bool span_less(const Edit* a, const Edit* b) {
  if (a->span.start != b->span.start) return a->span.start < b->span.start;
  return a->span.end < b->span.end;
}

Sorted in_span_order(const std::vector<Edit>& edits) {
  Sorted sorted;
  sorted.reserve(edits.size());
  for (const auto& e : edits) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(), span_less);
  return sorted;
}

// Orders the list and checks it against `text`: bounds and boundaries of every edit first,
// then neighbouring pairs. The order found is returned for the caller to walk.
Result<Sorted, ApplyError> validate(std::string_view text, const std::vector<Edit>& edits) {
  Sorted sorted = in_span_order(edits);
  for (const Edit* e : sorted) {
    // An end before the start (possible only for a span built without its checked
    // constructor) is reported as reaching past the end rather than read out of bounds.
    if (e->span.end > text.size() || e->span.start > e->span.end) {
      return fail(ApplyError{PastEnd{e->span, text.size()}});
    }
    if (!utf8::is_char_boundary(text, e->span.start)) {
      return fail(ApplyError{InsideCharacter{e->span.start}});
    }
    if (!utf8::is_char_boundary(text, e->span.end)) {
      return fail(ApplyError{InsideCharacter{e->span.end}});
    }
  }
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const Span a = sorted[i - 1]->span;
    const Span b = sorted[i]->span;
    if (a == b) return fail(ApplyError{IdenticalSpan{a}});
    if (a.start < b.end && b.start < a.end) return fail(ApplyError{Overlap{a, b}});
  }
  return sorted;
}

std::string splice(std::string_view source, const Sorted& sorted) {
  std::size_t total = source.size();
  for (const Edit* e : sorted) total += e->replacement.size();
  std::string out;
  out.reserve(total);
  std::size_t read = 0;
  for (const Edit* e : sorted) {
    out.append(source.substr(read, e->span.start - read));
    out.append(e->replacement);
    read = e->span.end;
  }
  out.append(source.substr(read));
  return out;
}

constexpr std::int64_t kMaxSigned = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinSigned = std::numeric_limits<std::int64_t>::min();

std::int64_t add_sat(std::int64_t a, std::int64_t b) {
  if (b > 0 && a > kMaxSigned - b) return kMaxSigned;
  if (b < 0 && a < kMinSigned - b) return kMinSigned;
  return a + b;
}

std::int64_t signed_len(std::size_t n) {
  return n > static_cast<std::uint64_t>(kMaxSigned) ? kMaxSigned : static_cast<std::int64_t>(n);
}

// One edit of the first list, seen from both sides.
struct Entry {
  std::int64_t old_start = 0;
  std::int64_t old_end = 0;
  std::int64_t new_start = 0;
  std::int64_t new_end = 0;
};

// A region of the source and how much longer it becomes.
struct Region {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t change = 0;
};

// Maps a middle-text offset back to the source. An offset inside a first edit's written
// text, its edges included, maps to that edit's old start (`to_end` false) or old end; an
// offset between written texts keeps its distance from the end of the one before it. The
// entries' written ranges ascend and never overlap (the first list was validated), so the
// first entry whose written text ends at or after `p` is the one to look at; where written
// texts touch, the earlier entry wins.
std::int64_t map_back(const std::vector<Entry>& table, std::int64_t p, bool to_end) {
  if (table.empty() || p < table.front().new_start) return p;
  auto it = std::lower_bound(table.begin(), table.end(), p,
                             [](const Entry& e, std::int64_t at) { return e.new_end < at; });
  if (it != table.end() && it->new_start <= p) return to_end ? it->old_end : it->old_start;
  // In the gap after the entry before `it` (there is one: p is not before the first entry).
  const Entry& before = *std::prev(it);
  return std::max<std::int64_t>(0, add_sat(p - before.new_end, before.old_end));
}

bool boundary(std::string_view text, std::int64_t at) {
  return at >= 0 && utf8::is_char_boundary(text, static_cast<std::uint64_t>(at));
}

}  // namespace

Result<std::string, ApplyError> apply_edits(std::string_view source,
                                            const std::vector<Edit>& edits) {
  if (edits.empty()) return std::string(source);
  Sorted sorted = NOLDA_TRY(validate(source, edits));
  return splice(source, sorted);
}

Result<std::vector<Edit>, ApplyError> compose(std::string_view source,
                                              const std::vector<Edit>& first,
                                              const std::vector<Edit>& second) {
  const std::string middle = NOLDA_TRY(apply_edits(source, first));
  const std::string final_text = NOLDA_TRY(apply_edits(middle, second));

  // Where every first edit sits in the source and in the middle text.
  std::vector<Entry> table;
  std::vector<Region> triples;
  table.reserve(first.size());
  triples.reserve(first.size() + second.size());
  std::int64_t diff = 0;
  for (const Edit* e : in_span_order(first)) {
    Entry entry;
    entry.old_start = e->span.start;
    entry.old_end = e->span.end;
    entry.new_start = std::max<std::int64_t>(0, add_sat(entry.old_start, diff));
    entry.new_end = add_sat(entry.new_start, signed_len(e->replacement.size()));
    const std::int64_t change =
        signed_len(e->replacement.size()) - (entry.old_end - entry.old_start);
    table.push_back(entry);
    triples.push_back(Region{entry.old_start, entry.old_end, change});
    diff = add_sat(diff, change);
  }
  for (const Edit& e : second) {
    const std::int64_t p = e.span.start;
    const std::int64_t q = e.span.end;
    triples.push_back(Region{map_back(table, p, false), map_back(table, q, true),
                             signed_len(e.replacement.size()) - (q - p)});
  }
  std::stable_sort(triples.begin(), triples.end(), [](const Region& a, const Region& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });

  std::vector<Region> ranges;
  for (const Region& t : triples) {
    if (!ranges.empty() && t.start <= ranges.back().end) {
      ranges.back().end = std::max(ranges.back().end, t.end);
      ranges.back().change = add_sat(ranges.back().change, t.change);
    } else {
      ranges.push_back(t);
    }
  }

  const std::int64_t source_len = signed_len(source.size());
  const std::int64_t final_len = signed_len(final_text.size());
  const auto mismatch = [] { return fail(ApplyError{ComposeMismatch{}}); };
  std::vector<Edit> composed;
  diff = 0;
  for (const Region& r : ranges) {
    const std::int64_t new_start = std::max<std::int64_t>(0, add_sat(r.start, diff));
    diff = add_sat(diff, r.change);
    const std::int64_t new_end = std::max<std::int64_t>(0, add_sat(r.end, diff));
    // Every offset is checked against its text before it is used to cut it.
    if (new_start > new_end || r.start > r.end || r.end > source_len || new_end > final_len) {
      return mismatch();
    }
    if (!boundary(source, r.start) || !boundary(source, r.end) ||
        !boundary(final_text, new_start) || !boundary(final_text, new_end)) {
      return mismatch();
    }
    std::string_view old_piece = std::string_view(source).substr(r.start, r.end - r.start);
    std::string_view new_piece =
        std::string_view(final_text).substr(new_start, new_end - new_start);
    auto reduced = compute_single_edit(old_piece, new_piece);
    if (!reduced) return mismatch();
    if (!*reduced) continue;
    const Edit& e = **reduced;
    const std::uint64_t start =
        std::min<std::uint64_t>(r.start + std::uint64_t{e.span.start}, text::span::kMaxOffset);
    const std::uint64_t end =
        std::min<std::uint64_t>(r.start + std::uint64_t{e.span.end}, text::span::kMaxOffset);
    if (end < start) return mismatch();
    composed.push_back(
        Edit{Span{static_cast<ByteOffset>(start), static_cast<ByteOffset>(end)}, e.replacement});
  }

  const std::string check = NOLDA_TRY(apply_edits(source, composed));
  if (check != final_text) return mismatch();
  return composed;
}

Result<std::vector<Edit>, ApplyError> invert(std::string_view source,
                                             const std::vector<Edit>& edits) {
  if (edits.empty()) return std::vector<Edit>();
  Sorted sorted = NOLDA_TRY(validate(source, edits));
  std::vector<Edit> inverses;
  inverses.reserve(sorted.size());
  std::int64_t diff = 0;
  for (const Edit* e : sorted) {
    const std::int64_t start = std::max<std::int64_t>(0, add_sat(diff, e->span.start));
    const std::int64_t end = add_sat(start, signed_len(e->replacement.size()));
    if (start > static_cast<std::int64_t>(text::span::kMaxOffset) ||
        end > static_cast<std::int64_t>(text::span::kMaxOffset)) {
      return fail(ApplyError{PastEnd{e->span, source.size()}});
    }
    const std::string_view old_text = source.substr(e->span.start, e->span.length());
    const Span span{static_cast<ByteOffset>(start), static_cast<ByteOffset>(end)};
    // Touching edits that both write nothing (two adjacent deletions, or a deletion beside an
    // empty insertion) would invert to two insertions at one offset, a list that cannot be
    // applied. Their inverses become one insertion of both old texts, in source order.
    if (!inverses.empty() && span.empty() && inverses.back().span == span) {
      inverses.back().replacement.append(old_text);
    } else {
      inverses.push_back(Edit{span, std::string(old_text)});
    }
    diff = add_sat(diff, signed_len(e->replacement.size()) -
                             (std::int64_t{e->span.end} - std::int64_t{e->span.start}));
  }
  return inverses;
}

}  // namespace nolda::text::edit
