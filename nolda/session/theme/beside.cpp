#include "nolda/session/theme/beside.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "nolda/text/span.hpp"

namespace nolda::session::theme::beside {
namespace {

// One entry edit moved by `delta`, or nothing when it would leave the 32-bit range.
std::optional<Edit> moved(const Edit& e, std::int64_t delta) {
  const std::int64_t start = static_cast<std::int64_t>(e.span.start) + delta;
  const std::int64_t end = static_cast<std::int64_t>(e.span.end) + delta;
  if (start < 0 || end < 0 || end < start) return std::nullopt;
  auto span = Span::make(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end));
  if (!span) return std::nullopt;
  return Edit{*span, e.replacement};
}

}  // namespace

std::vector<HistoryEntry> carried(const std::vector<HistoryEntry>& stack, const Edit& edit) {
  // The region the outside edit replaced, in the coordinates of the text the entry being
  // walked applies to; it starts in the current source's.
  std::int64_t s = edit.span.start;
  std::int64_t t = edit.span.end;
  const std::int64_t n = static_cast<std::int64_t>(edit.replacement.size());

  std::vector<HistoryEntry> newest_first;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const HistoryEntry& entry = *it;
    const std::int64_t delta = s + n - t;
    std::int64_t next_s = s;
    std::int64_t next_t = t;
    std::vector<Edit> kept;
    bool conflict = false;
    for (const Edit& e : entry.edits) {
      const std::int64_t w = e.span.start;
      const std::int64_t d = e.span.end;
      const std::int64_t growth = static_cast<std::int64_t>(e.replacement.size()) - (d - w);
      if (d <= s) {
        kept.push_back(e);
        next_s += growth;
        next_t += growth;
      } else if (w >= t) {
        auto shifted = moved(e, delta);
        if (!shifted) {
          conflict = true;
          break;
        }
        kept.push_back(std::move(*shifted));
      } else if (s <= w && d <= t) {
        next_t += growth;  // overwritten by the outside edit: nothing of it to restore
      } else {
        conflict = true;
        break;
      }
    }
    if (conflict) break;
    s = next_s;
    t = next_t;
    if (kept.empty() && !entry.group) continue;
    newest_first.push_back(HistoryEntry{entry.group, std::move(kept), entry.system, entry.step,
                                        entry.present || n > 0});
  }
  std::reverse(newest_first.begin(), newest_first.end());
  return newest_first;
}

}  // namespace nolda::session::theme::beside
