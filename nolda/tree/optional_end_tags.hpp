// The element name sets of the page reader and HTML's implied-close rules.
//
// All names here are lowercase and are compared exactly; callers lowercase tag names
// before asking (the tree stores them lowercased already).
#pragma once

#include <array>
#include <string_view>

namespace nolda::tree::optional_end_tags {

// Elements that never have content or an end tag.
inline constexpr std::array<std::string_view, 13> kVoidElements = {
    "area",  "base", "br",   "col",    "embed", "hr", "img",
    "input", "link", "meta", "source", "track", "wbr"};

// Elements whose content the tokenizer reads as one run of raw text up to their end tag.
inline constexpr std::array<std::string_view, 4> kRawTextElements = {"script", "style", "textarea",
                                                                     "title"};

// Elements whose end tag HTML lets a page leave out: leaving it out is not reported.
inline constexpr std::array<std::string_view, 19> kOptionalEndTags = {
    "p",    "li",   "dt",    "dd",    "rt",    "rp",     "tr",      "td",       "th",      "html",
    "head", "body", "thead", "tbody", "tfoot", "option", "caption", "optgroup", "colgroup"};

bool is_void(std::string_view name);
bool is_raw_text(std::string_view name);
bool may_omit_end_tag(std::string_view name);

// Elements that some start tag implicitly ends (the `open` side of `closed_by_start_tag`).
inline constexpr std::array<std::string_view, 17> kClosedByStartTags = {
    "p",     "li",    "dt",    "dd",   "rt",     "rp",       "td",      "th",      "tr",
    "thead", "tbody", "tfoot", "head", "option", "optgroup", "caption", "colgroup"};

bool closed_by_some_start_tag(std::string_view open);

// Whether a start tag named `start` implicitly ends an open element named `open`
// (a `div` start tag ends an open `p`). Pairs that HTML does not close give false.
bool closed_by_start_tag(std::string_view open, std::string_view start);

}  // namespace nolda::tree::optional_end_tags
