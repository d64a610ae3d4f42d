#include "nolda/project/steps/frames.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "nolda/fs/safe_file.hpp"

namespace nolda::project::steps::frames {

namespace {

events::PageOpened opened_event(std::string_view path, const ProjectPage& page) {
  return events::PageOpened{.cold_open = page.cold_open,
                            .envelope = events::envelope_report(page.session),
                            .path = std::string(path),
                            .id = page.session.id};
}

std::string joined(std::span<const std::string> paths) {
  std::string text;
  for (const std::string& path : paths) {
    if (!text.empty()) text += ',';
    text += path;
  }
  return text;
}

}  // namespace

std::vector<events::ProjectEvent> adopt_created_files(Project& project,
                                                      std::span<const std::string> paths) {
  std::vector<events::ProjectEvent> adopted;
  for (const std::string& path : paths) {
    if (project.pages.contains(path)) continue;
    const fs::FsResult<std::string> bytes = fs::read_beneath(project.root, path);
    if (!bytes) continue;
    session::page::Opened opened = session::page::PageSession::open(*bytes);
    project.gone_pages.erase(path);
    const auto [at, inserted] = project.pages.insert_or_assign(
        path, ProjectPage{std::move(opened.cold_open), std::move(opened.session)});
    adopted.emplace_back(opened_event(path, at->second));
  }
  if (!adopted.empty()) (void)project.refresh_entries();
  if (std::getenv("NOLDA_TRACE_NEW_FILE") != nullptr) {
    fmt::print(stderr, "[nolda:newfile] adopted count={} of={} paths={}\n", adopted.size(),
               paths.size(), joined(paths));
    std::fflush(stderr);
  }
  return adopted;
}

events::ProjectEvent created_bytes_event(std::string_view path, std::string_view bytes) {
  session::page::Opened opened = session::page::PageSession::open(bytes);
  return opened_event(path, ProjectPage{std::move(opened.cold_open), std::move(opened.session)});
}

bool fragments_are_gone(const Project& project, std::span<const std::string> fragments) {
  for (const std::string& fragment : fragments) {
    ParseOutcome<tree::page::Page> parsed = tree::page::Page::parse(std::string_view(fragment));
    if (!parsed.value) return false;
    const tree::Document& document = parsed.value->document;
    for (tree::NodeIndex i = 0; i < document.size(); ++i) {
      const auto id = document.node(i).id();
      if (!id) continue;
      for (const auto& [path, page] : project.pages) {
        if (page.session.page && page.session.page->document.node_by_id(*id)) return false;
      }
    }
  }
  return true;
}

}  // namespace nolda::project::steps::frames
