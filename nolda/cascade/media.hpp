// A small `@media` evaluator for a known viewport width.
//
// It decides only what it can decide exactly: the media types `all`, `screen` and
// `print`, and `width`, `min-width` and `max-width` in whole CSS pixels, written as
// features or as ranges. Everything else is a failure, which callers turn into "unknown"
// rather than guess; the failure messages are for debugging and are shown to no one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"

namespace nolda::cascade::media {

// `text` split at every `separator` outside parentheses; the parts are trimmed and kept
// even when empty. Slices of `text`.
std::vector<std::string_view> split_top_level(std::string_view text, char separator);

// `0`, or a decimal integer (optional leading `+`, 0 to 4294967295) followed by `px`.
Outcome<std::uint32_t> parse_px(std::string_view length);

// `left op right` where exactly one side is the word `width` (standing for `width`) and
// the other a length for `parse_px`; `op` is one of `<`, `>`, `<=`, `>=`.
Outcome<bool> compare(std::string_view left, std::string_view op, std::string_view right,
                      std::uint32_t width);

// Whether the media query list `text` holds at viewport width `width`. Fails when the
// list is empty or any of its queries cannot be decided, even if another one holds.
Outcome<bool> evaluate(std::string_view text, std::uint32_t width);

}  // namespace nolda::cascade::media
