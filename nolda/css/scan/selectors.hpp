// Which element types and simple pseudo-classes the selectors of a stylesheet text name,
// and the CSS identifier decoder the scans share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nolda/text/span.hpp"

namespace nolda::css::scan {

// A type selector (`div`) or a simple pseudo-class selector (`:hover`).
struct TypeSelector {
  // The decoded name, case as written; a pseudo-class's name without its colon.
  std::string name;
  // A type selector: its identifier. A pseudo-class: the colon and the identifier.
  Span span;

  bool operator==(const TypeSelector&) const = default;
};

// Every type selector without a namespace prefix in the selectors of style rules (nested
// ones and those inside selector-taking pseudo-classes such as `:not()` included), in
// document order. Keyframe selectors (`from`, `to`) are not selectors of elements and give
// nothing; neither does the universal selector `*`. Never fails.
std::vector<TypeSelector> type_selectors(std::string_view text);

// Every simple pseudo-class selector (a colon and an identifier; not a functional one such
// as `:not(...)`, not a pseudo-element `::before`), in document order. Never fails.
std::vector<TypeSelector> pseudo_class_selectors(std::string_view text);

// `text` (an identifier, or a URL or string value without its quotes) with CSS escapes
// decoded: a hex escape of up to six digits (plus one following whitespace character) gives
// its code point, with zero, surrogates and values above U+10FFFF as U+FFFD; a backslash
// before a line break drops both; a backslash at the end is dropped; a backslash before any
// other character gives that character. Never fails.
std::string decode_css_identifier(std::string_view text);

}  // namespace nolda::css::scan
