#include "nolda/project/steps/frames.hpp"

#include <gtest/gtest.h>

#include "nolda/core/channel.hpp"
#include "nolda/project/move_history.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::steps::frames {
namespace {

constexpr std::string_view kPage = "<p data-node-id=\"a\">Hi</p>";

TEST(CreatedFiles, AdoptedAtOnceOnlyWhenNewAndReadable) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value());
  dir.make_file("pages/a.frames/new.html",
                "<main data-nolda-frame=\"pages/a.html\" data-node-id=\"f\"></main>");
  project->gone_pages.insert("pages/a.frames/new.html");
  const std::vector<std::string> paths = {"pages/a.html", "pages/a.frames/new.html",
                                          "pages/a.frames/missing.html"};
  const std::vector<events::ProjectEvent> adopted = adopt_created_files(*project, paths);
  ASSERT_EQ(adopted.size(), 1u);
  const auto& opened = std::get<events::PageOpened>(adopted[0]);
  EXPECT_EQ(opened.path, "pages/a.frames/new.html");
  EXPECT_EQ(opened.id, project->pages.at("pages/a.frames/new.html").session.id);
  EXPECT_FALSE(project->gone_pages.contains("pages/a.frames/new.html"));
  EXPECT_TRUE(project->entries.contains("pages/a.frames/new.html"));

  const auto event = created_bytes_event("pages/b.html", "\xff");
  EXPECT_TRUE(std::holds_alternative<session::page::ColdOpen::NotText>(
      std::get<events::PageOpened>(event).cold_open.value));

  const std::vector<std::string> cut_here = {"<b data-node-id=\"f\"></b>"};
  const std::vector<std::string> cut_away = {"<b data-node-id=\"z\"></b>", "<i>no id</i>"};
  EXPECT_FALSE(fragments_are_gone(*project, cut_here));
  EXPECT_TRUE(fragments_are_gone(*project, cut_away));
  EXPECT_TRUE(fragments_are_gone(*project, {}));
}

TEST(MoveHistoryEvents, QueuedPerPageAndPublishedWithTheEntries) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value());
  const Channel<events::TimedProjectEvent> sender;
  move_history::publish_events(*project, sender);  // nothing queued: nothing sent
  EXPECT_FALSE(sender.try_receive().has_value());

  move_history::queue_event(*project, "pages/a.html", true, true);
  move_history::queue_event(*project, "pages/gone.html", true, false);
  EXPECT_TRUE(project->events_pending);
  EXPECT_TRUE(project->gone_pages.contains("pages/gone.html"));
  move_history::publish_events(*project, sender);
  EXPECT_FALSE(project->events_pending);
  EXPECT_TRUE(project->queued_events.empty());
  std::vector<std::size_t> kinds;
  while (auto timed = sender.try_receive()) kinds.push_back(timed->event.index());
  EXPECT_EQ(kinds, (std::vector<std::size_t>{20, 19, 0}));  // rewritten, gone, entries
}

}  // namespace
}  // namespace nolda::project::steps::frames
