#include "nolda/project/page_events.hpp"

namespace nolda::project::page_events {

namespace {

std::string page_text(const session::page::PageSession& session) {
  return session.page ? session.page->source : std::string();
}

}  // namespace

bool drop_page(Project& project, std::string_view path) {
  const auto found = project.pages.find(path);
  if (found == project.pages.end()) return false;
  if (project.working_copy && found->second.session.unsaved) {
    working_copy::keep_unsaved(*project.working_copy, project.root, path,
                               page_text(found->second.session));
  }
  project.pages.erase(found);
  return true;
}

Result<std::optional<events::ProjectEvent>, ProjectError> page_gone(Project& project,
                                                                    std::string_view path) {
  if (project.working_copy) {
    if (const auto removal = project.working_copy->removals.find(path);
        removal != project.working_copy->removals.end()) {
      project.working_copy->removals.erase(removal);
    }
  }
  if (!drop_page(project, path)) return std::optional<events::ProjectEvent>{};
  project.gone_pages.emplace(path);
  NOLDA_TRY(project.refresh_entries());
  events::PageChanged gone;
  gone.path = std::string(path);
  gone.arrival = events::Arrival::Gone;
  return std::optional<events::ProjectEvent>(std::move(gone));
}

bool removal_is_pending(Project& project, std::string_view path, std::string_view bytes) {
  if (!project.working_copy) return false;
  auto& removals = project.working_copy->removals;
  const auto found = removals.find(path);
  if (found == removals.end()) return false;
  if (found->second == bytes) return true;
  removals.erase(found);
  return false;
}

Taken take_page(Project& project, std::string path, std::string_view bytes) {
  session::page::Opened opened = session::page::PageSession::open(bytes);
  Taken taken{opened.cold_open, path, false};
  if (const auto gone = project.gone_pages.find(path); gone != project.gone_pages.end()) {
    project.gone_pages.erase(gone);
    taken.was_gone = true;
  }
  project.pages.insert_or_assign(
      std::move(path), ProjectPage{std::move(opened.cold_open), std::move(opened.session)});
  return taken;
}

events::ProjectEvent arrival_event(const Project& project, Taken taken) {
  events::PageChanged arrived;
  arrived.cold_open = std::move(taken.cold_open);
  arrived.arrival = taken.was_gone ? events::Arrival::Returned : events::Arrival::Arrived;
  if (const auto found = project.pages.find(taken.path); found != project.pages.end()) {
    const session::page::PageSession& session = found->second.session;
    arrived.open = true;
    arrived.id = session.id;
    arrived.envelope = events::envelope_report(session);
    arrived.page = session.page;
  }
  arrived.path = std::move(taken.path);
  return arrived;
}

Result<events::ProjectEvent, ProjectError> page_arrived(Project& project, std::string path,
                                                        std::string bytes) {
  Taken taken = take_page(project, std::move(path), bytes);
  events::ProjectEvent event = arrival_event(project, std::move(taken));
  NOLDA_TRY(project.refresh_entries());
  return event;
}

Result<events::ProjectEvent, ProjectError> page_rewritten(Project& project, std::string_view path,
                                                          std::string bytes) {
  const auto found = project.pages.find(path);
  if (found == project.pages.end()) return events::path_event(std::string(path));
  session::page::PageSession& session = found->second.session;
  if (project.working_copy && session.unsaved && bytes != session.source &&
      (!session.own_write || bytes != session.own_write->bytes)) {
    working_copy::keep_unsaved(*project.working_copy, project.root, path, page_text(session));
  }
  session::page::Observation observation = session::page::observe(session, bytes);
  events::PageRewritten rewritten{.id = session.id,
                                  .envelope = events::envelope_report(session),
                                  .path = std::string(path),
                                  .observation = std::move(observation),
                                  .page = session.page};
  NOLDA_TRY(project.refresh_entries());
  return events::ProjectEvent(std::move(rewritten));
}

}  // namespace nolda::project::page_events
