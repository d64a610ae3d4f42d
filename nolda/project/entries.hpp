// The records of the project's entry list: what the engine lists of the open project for
// the host, and what it remembers of every listed file so that a rescan reads and parses
// only files that changed. The entries scan and the vector document listing fill them;
// the project keeps them in maps keyed by project-relative path (byte order).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nolda/fs/walk.hpp"
#include "nolda/json/value.hpp"
#include "nolda/session/page.hpp"

namespace nolda::project::entries {

// What a listed item is. The number is the variant's value on the host's side too.
enum class EntryKind : std::uint8_t {
  Page = 0,
  Folder = 1,
  Frame = 2,
  Map = 3,
  Component = 4,
  Animation = 5,
  Scene = 6,
  Vector = 7,
  Publication = 8,
  Example = 9,
};

// Inside a scan only, never stored: the kind is decided from the file's content.
inline constexpr std::uint8_t kDecideFromContent = 10;

// "page", "folder", "frame", "map", "component", "animation", "scene", "vector",
// "publication", "example".
std::string_view to_wire(EntryKind kind);
std::optional<EntryKind> from_wire(std::string_view text);
// The kind with number `value`; nothing for 10 and above.
std::optional<EntryKind> from_number(std::uint8_t value);

// One listed item of the project.
struct ProjectEntry {
  std::string path;  // project-relative, "/" between segments
  EntryKind kind = EntryKind::Page;
  // For a file the BLAKE3 of its bytes (64 lower-case hex digits); for a folder its folder
  // token, empty until computed.
  std::string token;
  // For a frame only: the frame name the page declares.
  std::optional<std::string> frame_of;

  bool operator==(const ProjectEntry&) const = default;
};

// The host's projection: {"path", "kind", "token", "frameOf"}, the last only when present.
json::Value to_json(const ProjectEntry& entry);

// A file's stamp: its modification time and length, as read when the file was read.
struct StampValue {
  std::int64_t seconds = 0;       // since the Unix epoch
  std::uint32_t nanoseconds = 0;  // below 1,000,000,000
  std::uint64_t length = 0;
  bool operator==(const StampValue&) const = default;
};

// A stamp, or none when the file's metadata could not be read. Two stamps are equal only
// when both exist and all their parts agree: a missing stamp equals nothing, not even
// another missing one, so a file without a stamp is always read again.
struct Stamp {
  std::optional<StampValue> value;

  friend bool operator==(const Stamp& a, const Stamp& b) {
    return a.value.has_value() && b.value.has_value() && *a.value == *b.value;
  }
};

// What a scan remembers of a listed file.
struct KnownEntry {
  std::string token;
  std::optional<std::string> frame_of;  // the frame name the page declares, when it does
  Stamp stamp;
  bool map = false;          // the page has a map root
  bool scene = false;        // the file is a 3D scene
  bool composition = false;  // the page has a composition root
  bool publication = false;  // the file is a publication
};

// What opening one listed page cold yields.
struct OpenedPage {
  session::page::ColdOpen cold_open;
  std::string path;  // project-relative
  session::page::PageSession session;
  KnownEntry known;
};

// The stamp of a walked item, from its own metadata (a link is not followed). Reads the
// entry's folder, so it must be called during the walk's visit of `entry`. No stamp when
// the metadata cannot be read.
Stamp stamp_of(const fs::WalkEntry& entry);

// The stamp of `name` inside the open folder `dir`, links not followed.
Stamp stamp_at(int dir, std::string_view name);

}  // namespace nolda::project::entries
