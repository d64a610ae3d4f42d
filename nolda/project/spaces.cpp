#include "nolda/project/spaces.hpp"

#include <algorithm>
#include <array>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/fs/walk.hpp"

namespace nolda::project::spaces {

namespace {

constexpr std::size_t kMaxNameCharacters = 64;

constexpr std::array<std::string_view, 6> kFixedNames = {
    "designs", "design-systems", "node_modules", "templates", "__MACOSX", "scripts"};

bool is_forbidden_character(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
    case '.':
      return true;
    default:
      return false;
  }
}

// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, ignoring ASCII case.
bool is_device_name(std::string_view name) {
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (ascii::equals_ci(name, device)) return true;
  }
  if (name.size() == 4 && name[3] >= '1' && name[3] <= '9') {
    const std::string_view stem = name.substr(0, 3);
    return ascii::equals_ci(stem, "COM") || ascii::equals_ci(stem, "LPT");
  }
  return false;
}

// The last character of `text` (which is not empty).
char32_t last_character(std::string_view text) {
  std::size_t at = text.size() - 1;
  // Step back over continuation bytes, at most three, to the start of the last sequence.
  for (int i = 0; i < 3 && at > 0 && !utf8::is_char_boundary(text, at); ++i) --at;
  const utf8::Decoded d = utf8::decode_at(text, at);
  if (at + d.length != text.size()) return utf8::kReplacementCharacter;
  return d.code_point;
}

std::string_view first_segment(std::string_view text) { return text.substr(0, text.find('/')); }

}  // namespace

SpaceRule SpaceRule::make(const std::vector<std::optional<std::string>>& roots,
                          std::string_view assets) {
  SpaceRule rule;
  for (const auto& root : roots) {
    if (!root) continue;
    const std::string_view first = first_segment(*root);
    if (first.empty() || first == "." || first == "..") continue;
    rule.kind_folders.emplace_back(first);
  }
  std::sort(rule.kind_folders.begin(), rule.kind_folders.end());
  rule.kind_folders.erase(std::unique(rule.kind_folders.begin(), rule.kind_folders.end()),
                          rule.kind_folders.end());
  rule.assets_folder = std::string(first_segment(assets));
  return rule;
}

Located SpaceRule::locate(std::string_view path) const {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {{}, path};
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest = path.substr(slash + 1);
  const std::string_view second = first_segment(rest);
  const bool kind =
      std::find(kind_folders.begin(), kind_folders.end(), second) != kind_folders.end();
  if (kind && allows_name(first)) return {first, rest};
  return {{}, path};
}

bool SpaceRule::allows_name(std::string_view name) const {
  if (name.empty()) return false;
  if (utf8::is_unicode_whitespace(utf8::decode_at(name, 0).code_point) ||
      utf8::is_unicode_whitespace(last_character(name))) {
    return false;
  }
  std::size_t characters = 0;
  for (std::size_t at = 0; at < name.size();) {
    const utf8::Decoded d = utf8::decode_at(name, at);
    if (++characters > kMaxNameCharacters) return false;
    at += d.length;
  }
  for (std::size_t at = 0; at < name.size();) {
    const utf8::Decoded d = utf8::decode_at(name, at);
    if (is_forbidden_character(d.code_point)) return false;
    at += d.length;
  }
  if (is_device_name(name)) return false;
  for (const std::string_view fixed : kFixedNames) {
    if (ascii::equals_ci(name, fixed)) return false;
  }
  for (const auto& kind : kind_folders) {
    if (ascii::equals_ci(name, kind)) return false;
  }
  return !ascii::equals_ci(name, assets_folder);
}

Result<std::vector<std::string>, ProjectError> space_list(const std::filesystem::path& root,
                                                          const SpaceRule& rule) {
  std::vector<std::string> names;
  auto visit = [&](const fs::WalkEntry& entry) {
    // Only real folders: files and links (also links to folders) are never spaces.
    if (entry.type != fs::EntryType::Folder) return fs::Visit::Continue;
    const std::string_view name = entry.name();
    if (!utf8::is_valid(name) || !rule.allows_name(name)) return fs::Visit::Continue;
    // A space holds one of the kind folders as a real folder. A candidate that cannot be
    // opened or probed is simply not a space.
    auto folder = fs::open_folder_at(entry.folder, name);
    if (!folder) return fs::Visit::Continue;
    for (const auto& kind : rule.kind_folders) {
      auto type = fs::type_at(folder->get(), kind);
      if (type && *type == fs::EntryType::Folder) {
        names.emplace_back(name);
        break;
      }
    }
    return fs::Visit::Continue;
  };
  // Only the root is listed, so the one failure reported here is an entry whose type
  // could not be read: that ends the listing, dropping the names gathered so far.
  std::optional<fs::FsError> entry_failure;
  auto on_failure = [&](const fs::WalkFailure& failure) {
    entry_failure = failure.error;
    return fs::Visit::Stop;
  };
  fs::WalkOptions options;
  options.max_depth = 1;
  auto walked = fs::walk(root, visit, on_failure, options);
  if (!walked) return fail(ProjectError::filesystem(root.string(), walked.error()));
  if (entry_failure) return fail(ProjectError::filesystem(root.string(), *entry_failure));
  std::sort(names.begin(), names.end());
  names.insert(names.begin(), std::string());
  return names;
}

}  // namespace nolda::project::spaces
