// Takes folders: the versions of a composition `{folder}/{stem}.html` live as files in the
// folder `{folder}/{stem}.takes/`. Files inside such a folder are never counted as
// compositions or scenes of their own.
#pragma once

#include <string_view>

namespace nolda::animation::takes {

// Whether a project-relative path lies in a takes folder: one of its folder segments (every
// "/"-separated segment but the last) is longer than 6 bytes and ends with ".takes". False
// for a path without "/".
bool in_takes_folder(std::string_view path);

}  // namespace nolda::animation::takes
