// Replacing one file of the project whole.
//
// The engine's writes of project files (the stylesheet, sidecars, state files, history
// staging, asset actions, covers, the working copy) all end here, so that a reader (the
// host, an editor, a coding agent, the engine's own watch) sees either the old file or the
// new one, never a mixture, and a symbolic link inside the project is never written
// through.
#pragma once

#include <filesystem>
#include <string_view>

#include "nolda/core/result.hpp"

namespace nolda::project::persist {

// Writes `bytes` as the file `relative` beneath `root`.
//
// `relative` is a project-relative path of plain names separated by "/" (no leading "/",
// no empty, "." or ".." segment). Its folders must exist; they are opened one at a time
// without following links, so a path through a linked folder fails. The bytes go to a
// fresh temporary sibling (".nolda-save-" + 16 hex digits + ".tmp"), created exclusively,
// given the permission bits of the file it replaces, written, synced, and renamed over the
// target (a link at the target is replaced by the new file, never followed); the folder is
// synced after the rename. On any failure the temporary file is removed and the target is
// untouched (or, when only the final folder sync failed, already wholly replaced).
//
// Failures, as one message:
//   "page path has no parent"             (an empty path)
//   "{relative}: {operating-system error}"
//   "{relative}: invalid project-relative path" (absolute, "..", "." or empty segments)
Outcome<void> write_atomically(const std::filesystem::path& root, std::string_view relative,
                               std::string_view bytes);

}  // namespace nolda::project::persist
