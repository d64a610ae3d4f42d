// Read-only areas of a project: folders inside `.nolda/` whose files the engine shows and
// compiles like project files but that the person must not edit in place.
//
//   release notes    `.nolda/release-notes`, and every `.nolda/release-notes.{name}` with a
//                    non-empty name
//   system copies    `.nolda/system-copies`; a copy is `.nolda/system-copies/{kind}/{name}`
//                    with kind `making` (name: a record id), `library` or `included` (name:
//                    one or more of `-`, 0-9, a-z)
//   design systems   `.nolda/design-systems`
//
// A path is in an area when it equals the area's folder or lies below it. Paths are
// project-relative texts with "/" separators, compared byte for byte. Everything here is
// pure except `real_folders` and `walk_leaves_out` (which read the path only), and nothing
// fails: what cannot be recognised answers false or nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nolda::project::read_only {

inline constexpr std::string_view kReleaseNotes = ".nolda/release-notes";
inline constexpr std::string_view kSystemCopies = ".nolda/system-copies";
inline constexpr std::string_view kDesignSystems = ".nolda/design-systems";

inline constexpr std::string_view kReleaseNotesRefusal =
    "Release notes can't be changed. Copy it into one of your pages to change it.";
inline constexpr std::string_view kBeingMadeRefusal =
    "This design system is being made. Save it to change it by hand.";

// The kind and name of the system copy a path lies strictly inside; views into the path.
struct CopyParts {
  std::string_view kind;  // "making", "library" or "included"
  std::string_view name;
  bool operator==(const CopyParts&) const = default;
};

// Whether `path` lies in any read-only area.
bool is_read_only_area(std::string_view path);

// Whether `path` lies in the release-notes area or one of its `.{name}` variants.
bool is_release_notes_area(std::string_view path);

// The copy a path lies strictly inside: `.nolda/system-copies/{kind}/{name}/` followed by
// at least one byte, the name valid for its kind. The copy folder itself, a path ending
// right after the name's "/", another kind or a bad name give nothing.
std::optional<CopyParts> copy_parts(std::string_view path);

// "r_" followed by 36 bytes from `-`, 0-9, a-f (38 bytes in all).
bool is_record_id(std::string_view text);

// The sentence refusing an edit of `path`, or nothing when it may be edited:
// below `.nolda/release-notes/` the release-notes sentence; inside a copy being made the
// being-made sentence; inside another copy "{Name} is read only." (the copy's name with
// its first character upper-cased).
std::optional<std::string> read_only_refusal(std::string_view path);

// The sentence for a page that cannot be found for editing: the refusal of its area when
// it has one, else "unknown Page {path}".
std::string missing_page(std::string_view path);

// Whether every folder from `root` down to `path` (inclusive) is a real folder: `path`
// must lie under `root` component by component, the rest must be plain names, and each
// step, read without following links, must exist and be a folder (not a link). The root
// itself answers yes.
bool real_folders(const std::filesystem::path& root, const std::filesystem::path& path);

// Whether a walk over the project at `root` leaves `entry` (an absolute walked path) out:
// its path relative to the root is UTF-8, begins with `.nolda` and lies in a read-only
// area. A walk using this filter never descends into such a folder. False for a path
// outside the root.
bool walk_leaves_out(const std::filesystem::path& root, const std::filesystem::path& entry);

// The root folder of the read-only area holding `path`, as a view into `path` (or the
// fixed text `.nolda/release-notes`): for a path below `.nolda/release-notes/` that
// folder, for a path inside a system copy the copy's folder; nothing otherwise (also for
// the bare area folders).
std::optional<std::string_view> read_only_root_of(std::string_view path);

}  // namespace nolda::project::read_only
