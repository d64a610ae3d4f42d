#include "nolda/project/move_history.hpp"

namespace nolda::project::move_history {

void queue_event(Project& project, std::string_view path, bool existed_before, bool exists_now) {
  if (exists_now) {
    if (const auto gone = project.gone_pages.find(path); gone != project.gone_pages.end()) {
      project.gone_pages.erase(gone);
    }
  } else {
    project.gone_pages.emplace(path);
  }
  const auto open = project.pages.find(path);
  std::optional<session::page::Observation> observation;
  if (open != project.pages.end()) {
    session::page::PageSession& session = open->second.session;
    observation = session::page::observe(session, std::string(session.source));
    if (!existed_before) {
      open->second.cold_open = session::page::PageSession::open(session.source).cold_open;
    }
  }
  if (existed_before == exists_now) {
    events::PageRewritten rewritten;
    rewritten.path = std::string(path);
    if (open != project.pages.end()) {
      rewritten.id = open->second.session.id;
      rewritten.envelope = events::envelope_report(open->second.session);
      rewritten.page = open->second.session.page;
      rewritten.observation = std::move(*observation);
    }
    project.queued_events.emplace_back(std::move(rewritten));
  } else {
    events::PageChanged changed;
    changed.path = std::string(path);
    changed.open = exists_now;
    if (open != project.pages.end()) {
      changed.id = open->second.session.id;
      changed.cold_open = open->second.cold_open;
      changed.envelope = events::envelope_report(open->second.session);
      changed.page = open->second.session.page;
    }
    project.queued_events.emplace_back(std::move(changed));
  }
  project.events_pending = true;
}

void publish_events(Project& project, const Channel<events::TimedProjectEvent>& sender) {
  if (project.queued_events.empty()) return;
  if (auto refreshed = project.refresh_entries(); !refreshed) {
    project.queued_events.emplace_back(events::Problem{"", refreshed.error().to_string()});
  }
  project.queued_events.emplace_back(events::EntriesChanged{});
  project.entries_changed = false;
  project.events_pending = false;
  for (events::ProjectEvent& event : std::exchange(project.queued_events, {})) {
    (void)sender.send(events::announced_event(std::move(event)));
  }
}

}  // namespace nolda::project::move_history
