// Where a project path held as an operating-system path lies below a root. Pure; never
// touches the disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolda::project::path_text {

// The components of `path` after `root`, when `path` begins with `root` compared component
// by component (lexically; empty components from trailing separators are ignored). An empty
// list when the two are the same; nothing when `path` does not lie under `root`.
std::optional<std::vector<std::string>> components_below(const std::filesystem::path& root,
                                                         const std::filesystem::path& path);

}  // namespace nolda::project::path_text
