// Text rules for references written in page markup: whether a URL is relative, how a
// relative reference written in one folder is re-expressed for another, and which pieces of
// an attribute value are URLs. They work on the source text as written (raw attribute
// values, character references not decoded) and are pure functions.
//
// Folder paths are project-relative, `/`-separated, "" for the project root; empty segments
// are ignored, so leading, trailing and doubled slashes do not matter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolda::page::references {

// True when `reference`, trimmed of Unicode white space, is not empty, does not begin with
// `/` or `#`, and has no scheme: one or more ASCII letters, digits, `+`, `-` or `.` before
// its first colon. A leading colon is no scheme; "data:" is a scheme like any other.
bool is_relative_url(std::string_view reference);

// The reference `url`, written in a file of `from_folder`, re-expressed for a file of
// `to_folder`. Its query and fragment (from the first `?` or `#`) are kept as written; its
// path's `.` and empty segments are dropped and each `..` removes the segment collected
// before it. Gives nothing when a `..` climbs above the project root. An empty result path
// is written ".". Segments are compared and copied byte for byte (no decoding, no case
// folding). Callers that need it test `is_relative_url` first.
std::optional<std::string> relative_path(std::string_view from_folder, std::string_view to_folder,
                                         std::string_view url);

// The URL pieces of an attribute's raw value, as slices of `value`, in order:
// - `srcset`, `imagesrcset`: the first white-space-delimited word of each comma-separated
//   candidate (candidates without a word give nothing);
// - `ping`, `archive`: the white-space-separated tokens;
// - any other name: the whole value trimmed of white space (one piece, possibly empty).
// `attribute_name` is compared byte for byte (the tree stores names in lower case).
std::vector<std::string_view> split_multi_url(std::string_view attribute_name,
                                              std::string_view value);

}  // namespace nolda::page::references
