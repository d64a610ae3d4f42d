// Files a step created (new frames, pasted or moved parts): opening their sessions at once
// instead of waiting for the file watch, and the checks around them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/project/events.hpp"
#include "nolda/project/project.hpp"

namespace nolda::project::steps::frames {

// Opens a session for every created file not open yet (read through the safe read; a file
// that cannot be read is passed over), answering one `PageOpened` per file adopted, and
// refreshes the entries when any was (a failed refresh is left for the next one).
// With NOLDA_TRACE_NEW_FILE set, writes one "[nolda:newfile] …" line to standard error.
std::vector<events::ProjectEvent> adopt_created_files(Project& project,
                                                      std::span<const std::string> paths);

// The `PageOpened` event of a created file's bytes, for a canvas that admits the file before
// the project does.
events::ProjectEvent created_bytes_event(std::string_view path, std::string_view bytes);

// Whether no `data-node-id` of the cut fragments is still the id of a node in an open page
// (true for no fragments; a fragment that does not parse answers false).
bool fragments_are_gone(const Project& project, std::span<const std::string> fragments);

}  // namespace nolda::project::steps::frames
