// The shorthand properties the cascade knows, with the longhands each one sets.
//
// The table is one level deep: `border` lists its twelve side longhands, not `border-top`
// or `border-width`. It is used to tell when a declaration of one property may change
// another (`candidate::competes`); a property that is not in it is treated as standing
// alone.
#pragma once

#include <span>
#include <string_view>

namespace nolda::cascade::shorthands {

// The longhands of the shorthand `name`, in the table's order; empty for every other name.
// The comparison is exact and case-sensitive: callers pass lower-case names.
std::span<const std::string_view> longhands_of(std::string_view name);

}  // namespace nolda::cascade::shorthands
