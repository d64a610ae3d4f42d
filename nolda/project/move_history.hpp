// The page events of the engine's own multi-file steps: each step queues one event per page
// it touched, and the project thread publishes the queue once the step is done.
#pragma once

#include <string_view>

#include "nolda/core/channel.hpp"
#include "nolda/project/events.hpp"
#include "nolda/project/project.hpp"

namespace nolda::project::move_history {

// Queues the event of the page at `path` after a step: a rewrite when it existed before and
// exists now (or neither), else its arrival or its going. An open page first takes in its
// own file content, which ends the wait for the echo of the step's write.
void queue_event(Project& project, std::string_view path, bool existed_before, bool exists_now);

// Announces the queued events on `sender`, after refreshing the entries (a failure queues a
// `Problem`) and adding `EntriesChanged`; nothing when no event is queued. A send that fails
// is ignored: the events are the host's to lose, not the project's.
void publish_events(Project& project, const Channel<events::TimedProjectEvent>& sender);

}  // namespace nolda::project::move_history
