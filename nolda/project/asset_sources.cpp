#include "nolda/project/asset_sources.hpp"

#include <fmt/format.h>

#include <variant>

#include "nolda/core/ascii.hpp"

namespace nolda::project::asset_sources {

namespace {

// Splits at "/"; false when any segment is empty, "." or "..".
bool plain_segments(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool has_svg_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return ascii::equals_ci(name.substr(dot + 1), "svg");
}

}  // namespace

bool is_asset_svg(const Project& project, std::string_view path) {
  if (!vectors::matcher(project.config)) return false;
  std::string_view assets = project.config.assets;
  while (assets.ends_with('/')) assets.remove_suffix(1);
  if (!plain_segments(assets)) return false;
  const std::string_view first = assets.substr(0, assets.find('/'));
  if (ascii::equals_ci(first, ".nolda")) return false;
  if (!plain_segments(path)) return false;
  if (!(path.size() > assets.size() && path.starts_with(assets) && path[assets.size()] == '/')) {
    return false;
  }
  return has_svg_extension(path) && !vectors::matches_vectors_glob(project.config, path);
}

bool holds_vector(const Project& project, std::string_view path) {
  if (vectors::matches_vectors_glob(project.config, path)) return true;
  return is_open_asset(project, path);
}

bool is_open_asset(const Project& project, std::string_view path) {
  return project.vectors.contains(path) && is_asset_svg(project, path);
}

Result<std::optional<std::string>, std::string> asset_source_bytes(const Project& project,
                                                                   std::string_view path) {
  if (!vectors::matcher(project.config)) {
    return std::unexpected(std::string("Vector editing is not turned on."));
  }
  const bool asset = is_asset_svg(project, path);
  if (project.vectors.contains(path) &&
      (vectors::matches_vectors_glob(project.config, path) || asset)) {
    return std::optional<std::string>{};
  }
  if (!asset) {
    return std::unexpected(
        std::string("Only an SVG file in the project's assets can be opened this way."));
  }
  std::size_t open_assets = 0;
  for (const auto& [open_path, session] : project.vectors) {
    if (is_asset_svg(project, open_path)) ++open_assets;
  }
  if (open_assets >= kMaxOpenAssets) {
    return std::unexpected(std::string("Close an asset you are editing before opening another."));
  }
  vectors::VectorRead read = vectors::read_plain(project.root, path);
  if (const auto* large = std::get_if<vectors::TooLarge>(&read)) {
    return std::unexpected(
        fmt::format("This file is {} bytes, more than the {} that can be edited here.", large->size,
                    vectors::kMaxVectorBytes));
  }
  if (auto* text = std::get_if<vectors::Text>(&read)) {
    return std::optional<std::string>(std::move(text->bytes));
  }
  return std::unexpected(std::string("That file cannot be read as an asset of this project."));
}

}  // namespace nolda::project::asset_sources
