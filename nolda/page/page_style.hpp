// The page's own style block, `<style data-nolda-motion>`: the CSS that the system writes
// for a page (copied parts' rules, motion rules, an `@import` of a style sheet) lands there
// as minimal text edits, without disturbing anything else of the page.
//
// `add_styles` plans the change and writes nothing. It adds no rule twice (a requested text
// equal to a trimmed line of the block is left out), keeps the block's own indentation, puts
// an import after the block's leading `@import`/`@charset` statements (or first), and keeps
// a block that read cleanly as CSS clean. Text that could end the style element early is
// refused, and the planned page is read again to check that the block still ends where the
// plan says: CSS must never become page markup.
//
// Everything here is a pure function of its inputs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::page::page_style {

// The attribute that marks the page's style block.
inline constexpr std::string_view kMotionAttribute = "data-nolda-motion";

// The refusals of `add_styles`.
inline constexpr std::string_view kBadImportPath =
    "That stylesheet path cannot be written in url().";
inline constexpr std::string_view kUnsafeText =
    "That stylesheet text cannot be written inside a style block.";
inline constexpr std::string_view kSeveralBlocks =
    "This page has more than one <style data-nolda-motion> block.";
inline constexpr std::string_view kNotClean =
    "The copy's styles could not be added to this page cleanly.";
inline constexpr std::string_view kNoElement =
    "This page has no element to link the styles before.";
inline constexpr std::string_view kNothingChanged = "Nothing changed.";

// What to add to a page's style block.
struct PageStyles {
  std::vector<std::string> css;            // CSS texts, each one rule or a block of rules
  std::optional<std::string> import_path;  // a style sheet to `@import`, as written in url()

  bool operator==(const PageStyles&) const = default;
};

// A planned change of a page: its new source and the edits that turn the old one into it.
struct PlannedStyles {
  std::string source;
  std::vector<Edit> edits;

  bool operator==(const PlannedStyles&) const = default;
};

// "@import url('{path}');"
std::string import_line(std::string_view path);

// Plans adding `styles` to the page's style block, creating the block just before the
// first top-level element when the page has none. Gives nothing when every requested line
// is already in the block or nothing was requested. Fails with one of the sentences above,
// or with the sentence of a span, compose or apply error.
Result<std::optional<PlannedStyles>, Error> add_styles(const tree::page::Page& page,
                                                       const PageStyles& styles);

// Whether the stylesheet reader reads `css` without a diagnostic of error severity.
bool parses_cleanly(std::string_view css);

// The spaces and tabs between the start of the line that holds `offset` (clamped to the
// text) and the offset, or the empty text when anything else stands there. A slice of
// `text`.
std::string_view indentation_before(std::string_view text, std::size_t offset);

// Whether some line of `text`, trimmed of white space, equals `candidate`. Lines end at line
// feeds; a carriage return before a line feed belongs to the line break.
bool has_line(std::string_view text, std::string_view candidate);

// The at most one edit that turns `old_text` into `new_text` (none when they are equal), or
// the sentence of the minimal-edit computation's failure.
Result<std::vector<Edit>, Error> optional_edit(std::string_view old_text,
                                               std::string_view new_text);

}  // namespace nolda::page::page_style
