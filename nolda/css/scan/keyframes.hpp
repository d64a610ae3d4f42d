// Which `@keyframes` rules a stylesheet text defines, and where.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nolda/css/syntax/tree.hpp"
#include "nolda/text/span.hpp"

namespace nolda::css::scan {

struct KeyframesRule {
  // The name exactly as written, trimmed: escapes not decoded, a quoted name with its quotes.
  std::string name;
  // From the keyword (the byte after `@`) through the closing `}` of the body.
  Span span;

  bool operator==(const KeyframesRule&) const = default;
};

// One entry per keyframes rule (any vendor-prefixed spelling included) that has a name and
// a body, in document order, nested rules where they are written. Never fails; what the
// parser could not read gives no entry.
std::vector<KeyframesRule> keyframes_rules(std::string_view text);

// True when `id` is an at-rule whose keyword is `@keyframes` or a vendor-prefixed spelling
// of it (ASCII case-insensitive, escapes decoded).
bool is_keyframes_at_rule(const syntax::Tree& tree, syntax::NodeId id);

}  // namespace nolda::css::scan
