// The `autoLayout` section of the layout document: the sections marked for auto layout,
// node id to `true`.
#pragma once

#include <set>
#include <string>

#include "nolda/json/value.hpp"

namespace nolda::sidecar::marks {

// The marked node ids of `document`, in byte order: the keys of `autoLayout` whose value
// is exactly `true` (`1`, `"true"` and the rest read as absent); none when the section is
// absent or not an object. Reads nothing itself, so it can run as a `with_sidecar` reader.
std::set<std::string> marks_of(const json::Object& document);

}  // namespace nolda::sidecar::marks
