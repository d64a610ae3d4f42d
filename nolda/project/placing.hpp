// Placing files: what the engine asks of the volume before it puts new files in a project.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nolda::project::placing {

// The bytes available to an ordinary user on the volume holding `path` (fragment size
// times the blocks available to unprivileged users, saturating). Nothing means unknown: a
// path with a NUL byte, a path that does not exist, or a volume that cannot be asked.
// Callers go ahead when the free space is unknown and refuse only a known, too small one.
std::optional<std::uint64_t> free_bytes(std::string_view path);

}  // namespace nolda::project::placing
