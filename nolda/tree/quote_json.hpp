// How an attribute quote style reads from JSON: the strings "double" and "single". Kept
// apart from tree.hpp so that the page tree does not pull in the JSON record machinery.
#pragma once

#include "nolda/json/record.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::tree {
// Any other JSON string is an unknown variant.
inline auto json_enum(json::Of<Quote>) { return json::variants(Quote::Double, Quote::Single); }
}  // namespace nolda::tree
