#include "nolda/assets/kinds.hpp"

#include <array>
#include <utility>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::assets::kinds {

namespace {

// The last ordinary name of a path: trailing separators and `.` segments are passed over, as
// a path's components read them; `..` or nothing left means there is no name.
std::optional<std::string_view> last_name(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == ".") {
      if (slash == std::string_view::npos) return std::nullopt;
      path = path.substr(0, slash);
      continue;
    }
    if (name == "..") return std::nullopt;
    return name;
  }
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, AssetKind>, 23> kExtensions = {{
    {"png", AssetKind::Image},    {"jpg", AssetKind::Image},    {"jpeg", AssetKind::Image},
    {"gif", AssetKind::Image},    {"svg", AssetKind::Image},    {"webp", AssetKind::Image},
    {"avif", AssetKind::Image},   {"mp4", AssetKind::Video},    {"webm", AssetKind::Video},
    {"mp3", AssetKind::Audio},    {"wav", AssetKind::Audio},    {"m4a", AssetKind::Audio},
    {"ogg", AssetKind::Audio},    {"flac", AssetKind::Audio},   {"ttf", AssetKind::Font},
    {"otf", AssetKind::Font},     {"woff", AssetKind::Font},    {"woff2", AssetKind::Font},
    {"glb", AssetKind::Model},    {"hdr", AssetKind::Hdri},     {"md", AssetKind::Document},
    {"pdf", AssetKind::Document}, {"txt", AssetKind::Document},
}};

}  // namespace

std::string_view kind_name(AssetKind kind) {
  switch (kind) {
    case AssetKind::Image:
      return "image";
    case AssetKind::Video:
      return "video";
    case AssetKind::Audio:
      return "audio";
    case AssetKind::Font:
      return "font";
    case AssetKind::Model:
      return "model";
    case AssetKind::Hdri:
      return "hdri";
    case AssetKind::Document:
      return "document";
    case AssetKind::Other:
      return "other";
  }
  return "other";
}

std::optional<std::string> extension_of(std::string_view path) {
  const std::optional<std::string_view> name = last_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name->substr(dot + 1);
  if (!utf8::is_valid(extension)) return std::nullopt;
  return ascii::lower(extension);
}

AssetKind kind_of(std::string_view path) {
  const std::optional<std::string> extension = extension_of(path);
  if (!extension || extension->empty()) return AssetKind::Other;
  for (const auto& [text, kind] : kExtensions) {
    if (text == *extension) return kind;
  }
  return AssetKind::Other;
}

std::optional<std::string_view> refusal_hint(std::string_view path) {
  const std::optional<std::string> extension = extension_of(path);
  if (!extension) return std::nullopt;
  if (*extension == "tif" || *extension == "tiff") return "convert it to PNG";
  if (*extension == "heic") return "convert it to JPEG or PNG";
  if (*extension == "mov") return "convert it to MP4";
  return std::nullopt;
}

}  // namespace nolda::assets::kinds
