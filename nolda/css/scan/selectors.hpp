// Which element types and simple pseudo-classes the selectors of a stylesheet text name.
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

}  // namespace nolda::css::scan
