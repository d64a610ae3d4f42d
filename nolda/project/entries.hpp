// The records of the project's entry list: what the engine lists of the open project for
// the host, and what it remembers of every listed file so that a rescan reads and parses
// only files that changed. The entries scan and the vector document listing fill them;
// the project keeps them in maps keyed by project-relative path (byte order).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/fs/walk.hpp"
#include "nolda/json/value.hpp"
#include "nolda/project/config.hpp"
#include "nolda/project/error.hpp"
#include "nolda/project/glob.hpp"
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

// The project's listed items and what it remembers of each listed file, by path.
using EntryMap = std::map<std::string, ProjectEntry, std::less<>>;
using KnownMap = std::map<std::string, KnownEntry, std::less<>>;

// How a scan lists one file: the kind its caller decided (or `kDecideFromContent`), and
// whether the file may be listed as a scene or a publication (their globs matched).
struct ScanFlags {
  std::uint8_t kind = kDecideFromContent;
  bool scene = false;
  bool publication = false;
};

// The entry of a file at `path` from what is known of it: a decided kind as it is; else a
// frame when the page declares one, then a scene or publication when allowed and marked,
// then a map, else a page.
ProjectEntry listed(std::string_view path, const ScanFlags& flags, const KnownEntry& known);

// Reads one file's bytes, for `file_entry`: during a walk from the walk's open folder.
using FileReader = std::function<fs::FsResult<std::string>()>;

// A clean parse the caller already holds of `bytes` at `path` (an open page's), or null:
// a file that changed is then classified without reading it a second time.
using ParsedLookup =
    std::function<const tree::page::Page*(std::string_view path, std::string_view bytes)>;

// The entry and known entry of one file. An unchanged stamp reuses `previous` without
// reading; otherwise the file is read (a failure is `Filesystem` with `absolute`), hashed,
// and classified from its bytes unless the kind is decided or the bytes hash as before.
Result<std::pair<ProjectEntry, KnownEntry>, ProjectError> file_entry(
    const std::filesystem::path& absolute, std::string_view path, const ScanFlags& flags,
    const KnownEntry* previous, const Stamp& stamp, const FileReader& read,
    const ParsedLookup& parsed = {});

// Whether `bytes` are a page (clean or not) with a composition root.
bool admits_animation(std::string_view bytes);

// The entries and known entries a scan builds.
struct Scanned {
  EntryMap entries;
  KnownMap known;
  ParsedLookup parsed;  // what the scan may reuse; not part of the answer
};

// The folder to walk for one space: `space` (empty for the project root) joined with the
// names of `folder` one at a time. Nothing when a name is not plain or a prefix cannot be
// read; a prefix that is a symbolic link ends the root there, for the walk to meet.
std::optional<std::string> kind_root(const std::filesystem::path& root, std::string_view space,
                                     std::string_view folder);

// Lists the project at `root`: page folders and files under every space's pages folder,
// the components folder, compositions, scenes and publications, the open design-system
// examples among `open_examples` and the vector documents, then every folder's token. The
// first error ends the scan, keeping nothing.
Result<Scanned, ProjectError> scan_entries_with(const std::filesystem::path& root,
                                                const config::ProjectConfig& config,
                                                const KnownMap& previous,
                                                std::span<const std::string> open_examples,
                                                ParsedLookup parsed = {});

// The steps of `scan_entries_with` that the project also uses on their own.
Result<void, ProjectError> scan_components(const std::filesystem::path& root,
                                           const config::ProjectConfig& config,
                                           const glob::GlobMatcher& components,
                                           const KnownMap& previous, Scanned& into);
Result<void, ProjectError> scan_animations(const std::filesystem::path& root,
                                           const config::ProjectConfig& config,
                                           std::span<const std::string> spaces,
                                           const KnownMap& previous, Scanned& into);

// Folder tokens: the BLAKE3 of every entry below the folder, in path order: its path, its
// kind as one byte and its token (a sub-folder's still empty).
void fill_folder_tokens(EntryMap& entries);

// The pages whose comments a change below `.nolda/comments/` concerns, given the part of the
// path after that folder: a comment document `pages__home.html.json` concerns
// `pages/home.html`; an attachment or drawing concerns the pages whose documents name it;
// anything else concerns none. Never fails.
std::vector<std::string> comment_pages_for(const std::filesystem::path& root,
                                           std::string_view rest);

namespace examples {
// Lists the open example pages that are example files as `Example`; a file that cannot be
// read is left out.
void scan(const std::filesystem::path& root, std::span<const std::string> open_examples,
          const KnownMap& previous, Scanned& into);
}  // namespace examples

// A file the project's walk found that may become an open page.
enum class Admit : std::uint8_t { Page, Composition, Scene, Publication };

struct Candidate {
  std::string path;  // project-relative
  std::filesystem::path full;
  Admit admit = Admit::Page;
};

// Opens the sessions of `candidates` on worker threads (as many as the processors this
// process may run on, at most 8) that take candidates in turn. A composition, scene or
// publication candidate whose bytes are not one is dropped; the first failure (by worker,
// then by the order it took its candidates) is the answer. Every read refuses links and
// anything but a regular file within the read cap, so a FIFO put in place cannot hang it.
// `workers` other than 0 sets the number of workers (for measuring), still at most one
// per candidate.
Result<std::vector<OpenedPage>, ProjectError> open_sessions(const std::filesystem::path& root,
                                                            std::span<const Candidate> candidates,
                                                            std::size_t workers = 0);

// How many workers `open_sessions` starts for `count` candidates.
std::size_t worker_count(std::size_t count);

}  // namespace nolda::project::entries
