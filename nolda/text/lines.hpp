// Line numbers for diagnostics, and the whole-line view of a region that editors use when
// they remove an element that stands on lines of its own.
//
// A line ends with a line feed; a carriage return before it is ordinary white space.
// White space here is ASCII: space, tab, line feed, form feed, carriage return.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"

namespace nolda::text::lines {

// Sets every diagnostic's 1-based `line` from its span start (line feeds strictly before
// it, plus one, capped at 4,294,967,295). An empty list comes back untouched.
std::vector<Diagnostic> with_lines(std::vector<Diagnostic> diagnostics, std::string_view source);

// Whether [start, end) stands on lines of its own: only white space before it on its first
// line, and only white space after it up to and including the line feed that ends its last
// line (or the end of the source). Offsets past the end count as the end. An inverted
// region (end before start) owns nothing.
bool owns_its_lines(std::string_view source, ByteOffset start, ByteOffset end);

// The leading spaces and tabs of the line that holds `offset` (clamped to the source),
// as a slice of `source`. The run is not cut at `offset`.
std::string_view indentation_of_line(std::string_view source, std::size_t offset);

// The span to delete when `region` is removed: widened to whole lines, from the start of
// its first line to just after the line feed that ends its last line (or the end of the
// source), when it owns its lines; else the region itself. Fails with the inverted error
// for a region whose end is before its start, and with the too-large error for an offset
// beyond 32 bits.
Result<Span, SpanError> cut_region(std::string_view source, Span region);

}  // namespace nolda::text::lines
