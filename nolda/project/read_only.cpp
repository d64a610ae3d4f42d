#include "nolda/project/read_only.hpp"

#include <fmt/format.h>

#include <vector>

#include "nolda/core/utf8.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/project/path_text.hpp"

namespace nolda::project::read_only {

namespace {

constexpr std::string_view kCopiesPrefix = ".nolda/system-copies/";

bool in_folder(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

bool is_library_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

bool is_release_notes_area(std::string_view path) {
  if (path.size() < kReleaseNotes.size() || !path.starts_with(kReleaseNotes)) return false;
  if (path.size() == kReleaseNotes.size()) return true;
  const char next = path[kReleaseNotes.size()];
  if (next == '/') return true;
  if (next != '.') return false;
  const std::string_view rest = path.substr(kReleaseNotes.size() + 1);
  const std::string_view name = rest.substr(0, rest.find('/'));
  return !name.empty();
}

bool is_read_only_area(std::string_view path) {
  return is_release_notes_area(path) || in_folder(path, kSystemCopies) ||
         in_folder(path, kDesignSystems);
}

bool is_record_id(std::string_view text) {
  if (text.size() != 38 || !text.starts_with("r_")) return false;
  for (const char c : text.substr(2)) {
    if (!((c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

std::optional<CopyParts> copy_parts(std::string_view path) {
  if (!path.starts_with(kCopiesPrefix)) return std::nullopt;
  const std::string_view rest = path.substr(kCopiesPrefix.size());
  const std::size_t kind_end = rest.find('/');
  if (kind_end == std::string_view::npos) return std::nullopt;
  const std::string_view kind = rest.substr(0, kind_end);
  const std::string_view after_kind = rest.substr(kind_end + 1);
  const std::size_t name_end = after_kind.find('/');
  if (name_end == std::string_view::npos) return std::nullopt;
  const std::string_view name = after_kind.substr(0, name_end);
  // Strictly inside: something must follow the name's "/".
  if (after_kind.size() == name_end + 1) return std::nullopt;
  if (kind == "making") {
    if (!is_record_id(name)) return std::nullopt;
  } else if (kind == "library" || kind == "included") {
    if (!is_library_name(name)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return CopyParts{kind, name};
}

std::optional<std::string> read_only_refusal(std::string_view path) {
  if (path.starts_with(kReleaseNotes) && path.size() > kReleaseNotes.size() &&
      path[kReleaseNotes.size()] == '/') {
    return std::string(kReleaseNotesRefusal);
  }
  const auto parts = copy_parts(path);
  if (!parts) return std::nullopt;
  if (parts->kind == "making") return std::string(kBeingMadeRefusal);
  // The copy's name with its first character upper-cased; the rest as it stands.
  const utf8::Decoded first = utf8::decode_at(parts->name, 0);
  std::string name = utf8::to_upper_full(parts->name.substr(0, first.length));
  name.append(parts->name.substr(first.length));
  return fmt::format("{} is read only.", name);
}

std::string missing_page(std::string_view path) {
  if (auto refusal = read_only_refusal(path)) return std::move(*refusal);
  return fmt::format("unknown Page {}", path);
}

bool real_folders(const std::filesystem::path& root, const std::filesystem::path& path) {
  const auto rest = path_text::components_below(root, path);
  if (!rest) return false;
  if (rest->empty()) return true;
  for (const auto& name : *rest) {
    if (!fs::is_plain_name(name)) return false;
  }
  // The root is resolved as usual; every step below it is opened as a folder without
  // following a link, so a link, a file or a missing name on the way answers no.
  auto dir = fs::open_folder_path(root);
  if (!dir) return false;
  for (const auto& name : *rest) {
    auto next = fs::open_folder_at(dir->get(), name);
    if (!next) return false;
    *dir = std::move(*next);
  }
  return true;
}

bool walk_leaves_out(const std::filesystem::path& root, const std::filesystem::path& entry) {
  const auto rest = path_text::components_below(root, entry);
  if (!rest || rest->empty()) return false;
  std::string relative;
  for (const auto& name : *rest) {
    if (!relative.empty()) relative.push_back('/');
    relative.append(name);
  }
  if (!utf8::is_valid(relative)) return false;
  if (relative.size() < 6 || !relative.starts_with(".nolda")) return false;
  return is_read_only_area(relative);
}

std::optional<std::string_view> read_only_root_of(std::string_view path) {
  if (path.size() >= kReleaseNotes.size() + 1 && path.starts_with(kReleaseNotes) &&
      path[kReleaseNotes.size()] == '/') {
    return kReleaseNotes;
  }
  if (const auto parts = copy_parts(path)) {
    return path.substr(0, kCopiesPrefix.size() + parts->kind.size() + 1 + parts->name.size());
  }
  return std::nullopt;
}

}  // namespace nolda::project::read_only
