#include "nolda/text/lines.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace nolda::text::lines {
namespace {

constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The start of the line holding `at` (at most the source length): just after the last line
// feed before it, or 0.
std::size_t line_start(std::string_view source, std::size_t at) {
  if (at == 0) return 0;
  std::size_t lf = source.substr(0, at).rfind('\n');
  return lf == std::string_view::npos ? 0 : lf + 1;
}

// Just after the first line feed at or after `at`, or the source length.
std::size_t line_end(std::string_view source, std::size_t at) {
  std::size_t lf = source.find('\n', at);
  return lf == std::string_view::npos ? source.size() : lf + 1;
}

bool all_space(std::string_view text) { return std::all_of(text.begin(), text.end(), is_space); }

}  // namespace

std::vector<Diagnostic> with_lines(std::vector<Diagnostic> diagnostics, std::string_view source) {
  if (diagnostics.empty()) return diagnostics;
  // One sweep over the source in the order of the diagnostics' starts, counting line feeds
  // as it goes: the memory is one index per diagnostic, not one per line of the source.
  std::vector<std::uint32_t> order(diagnostics.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return diagnostics[a].span.start < diagnostics[b].span.start;
  });
  constexpr std::uint64_t kMaxLine = std::numeric_limits<std::uint32_t>::max();
  const char* data = source.data();
  std::size_t at = 0;
  std::uint64_t feeds = 0;  // line feeds before `at`
  for (const std::uint32_t i : order) {
    const std::size_t until = std::min<std::size_t>(diagnostics[i].span.start, source.size());
    while (at < until) {
      const void* hit = std::memchr(data + at, '\n', until - at);
      if (hit == nullptr) {
        at = until;
        break;
      }
      ++feeds;
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - data) + 1;
    }
    diagnostics[i].line = static_cast<std::uint32_t>(std::min(feeds + 1, kMaxLine));
  }
  return diagnostics;
}

bool owns_its_lines(std::string_view source, ByteOffset start, ByteOffset end) {
  if (end < start) return false;
  std::size_t s = std::min<std::size_t>(start, source.size());
  if (!all_space(source.substr(line_start(source, s), s - line_start(source, s)))) return false;
  std::size_t e = std::min<std::size_t>(end, source.size());
  if (e == source.size()) return true;
  return all_space(source.substr(e, line_end(source, e) - e));
}

std::string_view indentation_of_line(std::string_view source, std::size_t offset) {
  std::size_t from = line_start(source, std::min(offset, source.size()));
  std::size_t to = from;
  while (to < source.size() && (source[to] == ' ' || source[to] == '\t')) ++to;
  return source.substr(from, to - from);
}

Result<Span, SpanError> cut_region(std::string_view source, Span region) {
  // Refused before anything else: widening or measuring an inverted region would
  // otherwise go wrong silently.
  if (region.end < region.start) return fail(SpanError::inverted(region.start, region.end));
  if (!owns_its_lines(source, region.start, region.end)) return region;
  std::size_t s = std::min<std::size_t>(region.start, source.size());
  std::size_t e = std::min<std::size_t>(region.end, source.size());
  return Span::make(line_start(source, s), line_end(source, e));
}

}  // namespace nolda::text::lines
