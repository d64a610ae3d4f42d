// A recursive folder walk that never follows a symbolic link, the walk root included.
//
// Folders are opened relative to their parent with O_NOFOLLOW, so a folder swapped for a
// link during the walk is refused at the moment it is entered. Each folder's names are
// sorted by their bytes before they are visited, so the order of a walk (and so which
// entries a capped walk reaches) depends only on the folder's contents. The walk is
// depth first, pre-order: a folder is visited before what it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/fs/safe_file.hpp"

namespace nolda::fs {

// One name met by the walk. Links and special files are reported as what they are and
// never entered or followed.
struct WalkEntry {
  std::string path;                   // relative to the root, "/" between names, bytes as on disk
  EntryType type = EntryType::Other;  // never `Missing`
  std::uint32_t depth = 1;            // 1 for the root's own entries
  std::uint64_t size = 0;             // bytes of a file (with `WalkOptions::stat`)
  std::int64_t modified_ns = 0;       // last modification, nanoseconds since 1970 (with `stat`)
  // The folder holding the entry, open only during the visit: read the entry with
  // `read_at(folder, name())` to read exactly the file the walk saw.
  int folder = -1;

  std::string_view name() const;
  bool operator==(const WalkEntry&) const = default;
};

// A folder below the root that could not be opened or listed (the root's own failure is
// the walk's result instead).
struct WalkFailure {
  std::string path;  // relative to the root
  FsError error;
};

enum class Visit {
  Continue,  // go on (and into the entry, when it is a folder)
  Skip,      // go on, but not into this folder
  Stop,      // end the walk now; it still succeeds
};

struct WalkOptions {
  // Folders deeper than this are reported but not entered (1 lists the root only).
  std::uint32_t max_depth = 128;
  // Fill `size` and `modified_ns` of every entry (one fstatat per entry).
  bool stat = false;
};

using WalkVisitor = std::function<Visit(const WalkEntry&)>;
using WalkFailureHandler = std::function<Visit(const WalkFailure&)>;

// Walks the folder `root`. The root must itself be a folder and not a link (ELOOP,
// ENOTDIR, ENOENT... are returned). A folder below it that cannot be read is handed to
// `on_failure` (without one, it is skipped) and the walk goes on unless that says Stop.
FsResult<void> walk(const std::filesystem::path& root, const WalkVisitor& visit,
                    const WalkFailureHandler& on_failure = {}, const WalkOptions& options = {});

// Every entry of a walk, in walk order; folders that cannot be read are skipped.
FsResult<std::vector<WalkEntry>> list_tree(const std::filesystem::path& root,
                                           const WalkOptions& options = {});

}  // namespace nolda::fs
