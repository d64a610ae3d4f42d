#include "nolda/project/page_events.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "nolda/fs/safe_file.hpp"
#include "nolda/session/prepare.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::page_events {
namespace {

constexpr std::string_view kPage = "<p data-node-id=\"a\">Hi</p>";
constexpr std::string_view kTyped = "<p data-node-id=\"a\">Hi there</p>";

Project open_project(const test_support::TempFolder& dir, bool with_copy) {
  auto project = Project::open(dir.path());
  EXPECT_TRUE(project.has_value()) << project.error().to_string();
  if (with_copy) project->working_copy = working_copy::start_working_copy();
  return std::move(*project);
}

// Types into the open page as the working copy holds it: installed, not on disk.
void type_unsaved(Project& project, const std::string& path) {
  session::page::PageSession& session = project.pages.at(path).session;
  auto write = session::prepare::prepare_applied(
      session, std::string(kTyped), {text::edit::Edit::make(Span{22, 22}, " there")}, {});
  ASSERT_TRUE(write.has_value()) << write.error().to_string();
  ASSERT_EQ(session::page::install(session, std::move(*write), false),
            session::page::InstallOutcome::Installed);
  working_copy::mark(*project.working_copy, path);
}

std::vector<std::string> recovery_files(const test_support::TempFolder& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir / ".nolda/recovery", error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PageEvents, PagesGoReturnAndArrive) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  Project project = open_project(dir, false);

  std::filesystem::remove(dir / "pages/a.html");
  auto gone = page_gone(project, "pages/a.html");
  ASSERT_TRUE(gone.has_value());
  ASSERT_TRUE(gone->has_value());
  const auto& left = std::get<events::PageChanged>(**gone);
  EXPECT_FALSE(left.open);
  EXPECT_EQ(left.arrival, events::Arrival::Gone);
  EXPECT_FALSE(left.id.has_value());
  EXPECT_TRUE(project.gone_pages.contains("pages/a.html"));
  EXPECT_FALSE(project.entries.contains("pages/a.html"));

  auto again = page_gone(project, "pages/a.html");  // not open any more: no event
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->has_value());

  dir.make_file("pages/a.html", kPage);
  auto back = page_arrived(project, "pages/a.html", std::string(kPage));
  ASSERT_TRUE(back.has_value());
  const auto& returned = std::get<events::PageChanged>(*back);
  EXPECT_TRUE(returned.open);
  EXPECT_EQ(returned.arrival, events::Arrival::Returned);
  EXPECT_EQ(returned.id, project.pages.at("pages/a.html").session.id);
  EXPECT_TRUE(returned.page != nullptr);
  EXPECT_TRUE(project.entries.contains("pages/a.html"));

  const std::string large = "<p>" + std::string(session::page::kMaxEditableBytes, 'x') + "</p>";
  dir.make_file("pages/b.html", large);
  auto fresh = page_arrived(project, "pages/b.html", large);
  ASSERT_TRUE(fresh.has_value());
  const auto& arrived = std::get<events::PageChanged>(*fresh);
  EXPECT_EQ(arrived.arrival, events::Arrival::Arrived);
  EXPECT_EQ(arrived.envelope,
            (events::Envelope{events::TooLarge{large.size(), session::page::kMaxEditableBytes}}));
  // A clean arrival is stamped when announced; an unclean one is not.
  EXPECT_TRUE(events::announced_event(*fresh).announced.has_value());
  auto unclean = page_arrived(project, "pages/c.html", "<p>x<b");
  ASSERT_TRUE(unclean.has_value());
  EXPECT_FALSE(events::announced_event(*unclean).announced.has_value());
  EXPECT_EQ(events::timed_reconciled_event(*unclean, {1, 5}).reconciled, (events::Duration{1, 5}));
}

TEST(PageEvents, UnsavedTextSurvivesOutsideChanges) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  dir.make_file("pages/b.html", kPage);
  Project project = open_project(dir, true);
  type_unsaved(project, "pages/a.html");
  type_unsaved(project, "pages/b.html");

  // Another program rewrites the file: the typed text is kept first, byte for byte.
  auto rewritten = page_rewritten(project, "pages/a.html", "<p data-node-id=\"a\">Theirs</p>");
  ASSERT_TRUE(rewritten.has_value());
  ASSERT_TRUE(std::holds_alternative<events::PageRewritten>(*rewritten));
  std::vector<std::string> kept = recovery_files(dir);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], ".gitignore");
  EXPECT_TRUE(kept[1].starts_with("pages__a.html.") && kept[1].ends_with(".recovery"));
  EXPECT_EQ(fs::read_beneath(dir.path(), ".nolda/recovery/" + kept[1]).value_or(""), kTyped);
  EXPECT_EQ(fs::read_beneath(dir.path(), ".nolda/recovery/.gitignore").value_or(""), "*\n");

  // The file going away keeps the other page's text too.
  std::filesystem::remove(dir / "pages/b.html");
  ASSERT_TRUE(page_gone(project, "pages/b.html").has_value());
  EXPECT_EQ(recovery_files(dir).size(), 3u);

  // The flush hands out both outcomes first.
  const std::vector<events::ProjectEvent> flushed = project.flush();
  ASSERT_GE(flushed.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const auto& outcome = std::get<events::WorkingCopy>(flushed[i]);
    EXPECT_TRUE(std::holds_alternative<events::Kept>(outcome.outcome));
  }
}

TEST(PageEvents, RecoveryIsNeverWrittenThroughALink) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  dir.make_folder("elsewhere");
  dir.make_link(".nolda", "elsewhere");
  Project project = open_project(dir, true);
  working_copy::keep_unsaved(*project.working_copy, project.root, "pages/a.html", kTyped);
  ASSERT_EQ(project.working_copy->events.size(), 1u);
  const auto& outcome = std::get<events::WorkingCopy>(project.working_copy->events[0]);
  EXPECT_TRUE(std::holds_alternative<events::Failed>(outcome.outcome));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
}

TEST(PageEvents, PendingRemovalsHoldOnlyTheirBytes) {
  test_support::TempFolder dir;
  Project project = open_project(dir, true);
  project.working_copy->removals.emplace("pages/x.html", "old");
  EXPECT_TRUE(removal_is_pending(project, "pages/x.html", "old"));
  EXPECT_TRUE(project.working_copy->removals.contains("pages/x.html"));
  EXPECT_FALSE(removal_is_pending(project, "pages/x.html", "new"));
  EXPECT_FALSE(project.working_copy->removals.contains("pages/x.html"));
  Project plain = open_project(dir, false);
  EXPECT_FALSE(removal_is_pending(plain, "pages/x.html", "old"));
}

TEST(WorkingCopyFlush, WritesWhatIsStillOursAndLeavesTheRest) {
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  dir.make_file("pages/edited.html", kPage);
  dir.make_file("pages/gone.html", "bytes to remove");
  dir.make_file("pages/kept.html", "bytes someone changed");
  Project project = open_project(dir, true);
  EXPECT_TRUE(Project{}.flush().empty());

  type_unsaved(project, "pages/a.html");
  working_copy::mark(*project.working_copy, "pages/a.html");  // marked twice, written once
  type_unsaved(project, "pages/edited.html");
  dir.make_file("pages/edited.html", "<p data-node-id=\"a\">Theirs</p>");
  project.pages.erase("pages/gone.html");
  project.pages.erase("pages/kept.html");
  project.working_copy->removals.emplace("pages/gone.html", "bytes to remove");
  project.working_copy->removals.emplace("pages/kept.html", "bytes expected");
  working_copy::mark(*project.working_copy, "pages/gone.html");
  working_copy::mark(*project.working_copy, "pages/kept.html");

  const std::vector<events::ProjectEvent> flushed = project.flush();
  std::vector<std::string> written;
  for (const events::ProjectEvent& event : flushed) {
    const auto& outcome = std::get<events::WorkingCopy>(event);
    EXPECT_TRUE(std::holds_alternative<events::Written>(outcome.outcome)) << outcome.path;
    written.push_back(outcome.path);
  }
  EXPECT_EQ(written, (std::vector<std::string>{"pages/a.html", "pages/gone.html"}));
  EXPECT_EQ(fs::read_beneath(dir.path(), "pages/a.html").value_or(""), kTyped);
  EXPECT_FALSE(project.pages.at("pages/a.html").session.unsaved);
  EXPECT_EQ(fs::read_beneath(dir.path(), "pages/edited.html").value_or(""),
            "<p data-node-id=\"a\">Theirs</p>");
  EXPECT_FALSE(std::filesystem::exists(dir / "pages/gone.html"));
  EXPECT_EQ(fs::read_beneath(dir.path(), "pages/kept.html").value_or(""), "bytes someone changed");
  EXPECT_TRUE(project.working_copy->pending.empty());

  // A write that fails is reported and tried again at the next flush.
  std::filesystem::remove_all(dir / "pages");
  project.working_copy->created.insert("pages/a.html");
  project.pages.at("pages/a.html").session.unsaved = true;
  working_copy::mark(*project.working_copy, "pages/a.html");
  const std::vector<events::ProjectEvent> failed = project.flush();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(
      std::holds_alternative<events::Failed>(std::get<events::WorkingCopy>(failed[0]).outcome));
  EXPECT_EQ(project.working_copy->pending, std::vector<std::string>{"pages/a.html"});
}

}  // namespace
}  // namespace nolda::project::page_events
