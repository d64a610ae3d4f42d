// Questions about SVG files in the project's asset folders, which the project may open as
// vector documents beside the ones in the vectors folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/project/project.hpp"

namespace nolda::project::asset_sources {

// At most this many asset SVGs are open at once.
inline constexpr std::size_t kMaxOpenAssets = 32;

// Whether `path` is an SVG picture inside the configured assets folder (whole components,
// plain names only, the extension compared without regard to ASCII case) that the vectors
// pattern does not take. Always false while vector documents are off or when the assets
// folder is not plain or lies inside `.nolda`.
bool is_asset_svg(const Project& project, std::string_view path);

// Whether the project holds `path` as a vector document: the vectors pattern takes it, or
// it is an open asset SVG.
bool holds_vector(const Project& project, std::string_view path);

// Whether `path` is an asset SVG with an open document session.
bool is_open_asset(const Project& project, std::string_view path);

// The bytes to open the asset SVG at `path` with; nothing when its document is already
// open. Fails with one sentence: vector editing off, not an asset SVG, too many open, too
// large, or unreadable.
Result<std::optional<std::string>, std::string> asset_source_bytes(const Project& project,
                                                                   std::string_view path);

}  // namespace nolda::project::asset_sources
