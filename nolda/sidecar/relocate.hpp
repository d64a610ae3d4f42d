// Putting back the layout entries of an example file that was put away and is brought back:
// the entries keyed by its path (or its path and `#`) that were taken out of the object
// sections of the layout document.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"

namespace nolda::sidecar::relocate {

// One entry to put back: `value` under `key` in the top-level section `section`.
struct PathEntry {
  std::string section;
  std::string key;
  json::Value value;
  bool operator==(const PathEntry&) const = default;
};

// Inserts each entry whose key is not in its section yet (an entry made since is never
// overwritten; a section that is not an object is skipped), re-sorting each section it
// changes, and writes the document when anything was inserted. Gives whether the file was
// written, or the sentence of `read_document` or `write_document`.
Outcome<bool> put_path_entries(const std::filesystem::path& root,
                               const std::vector<PathEntry>& entries);

}  // namespace nolda::sidecar::relocate
