// Open pages following their files: a page that appears gets a session, a rewritten page's
// session takes in the new bytes, a vanished page's session closes without losing unsaved
// text, and each answers the page event the host needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/project/error.hpp"
#include "nolda/project/events.hpp"
#include "nolda/project/project.hpp"

namespace nolda::project::page_events {

// The page at `path` went away: its session closes (its unsaved text kept first), the path
// joins the gone pages and the entries are refreshed. No event when it was not open.
Result<std::optional<events::ProjectEvent>, ProjectError> page_gone(Project& project,
                                                                    std::string_view path);

// Closes the open page at `path`, keeping its unsaved text in the working copy first;
// answers whether one was open.
bool drop_page(Project& project, std::string_view path);

// Whether the working copy is about to remove exactly these bytes at `path`; a removal whose
// file holds other bytes is forgotten.
bool removal_is_pending(Project& project, std::string_view path, std::string_view bytes);

// What opening an arrived page found.
struct Taken {
  session::page::ColdOpen cold_open;
  std::string path;
  bool was_gone = false;
};

// Opens a session over `bytes` under `path`, replacing any held there.
Taken take_page(Project& project, std::string path, std::string_view bytes);

// The arrival's `PageChanged` for what `take_page` answered.
events::ProjectEvent arrival_event(const Project& project, Taken taken);

// A page appeared at `path`: `take_page`, `arrival_event`, then the entries are refreshed.
Result<events::ProjectEvent, ProjectError> page_arrived(Project& project, std::string path,
                                                        std::string bytes);

// The open page at `path` changed on disk to `bytes` (its unsaved text kept first when the
// bytes are neither its text nor the engine's own write); the entries are refreshed. A path
// that is not open gives the plain path event.
Result<events::ProjectEvent, ProjectError> page_rewritten(Project& project, std::string_view path,
                                                          std::string bytes);

}  // namespace nolda::project::page_events
