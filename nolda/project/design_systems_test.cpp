#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "nolda/project/examples.hpp"
#include "nolda/project/project.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project {
namespace {

std::string example(int i) { return fmt::format("design-systems/acme/examples/e{:02}.html", i); }

std::vector<std::string> open_examples(const Project& project) {
  std::vector<std::string> paths;
  for (const auto& [path, page] : project.pages) {
    if (examples::example_path_parts(path)) paths.push_back(path);
  }
  return paths;
}

TEST(DesignSystems, OpeningOpensAtMost24ExamplesOnceAndRemovingClosesThem) {
  test_support::TempFolder dir;
  for (int i = 0; i < 30; ++i) dir.make_file(example(i), "<p data-node-id=\"a\">x</p>");
  dir.make_file("design-systems/other/examples/o.html", "<p>no id yet</p>");
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value());
  EXPECT_TRUE(open_examples(*project).empty());  // closed systems' examples are no pages

  const auto opened = project->open_design_system("acme");
  ASSERT_TRUE(opened.has_value()) << opened.error();
  ASSERT_EQ(opened->size(), 24u);
  EXPECT_EQ(opened->front().first, example(0));
  EXPECT_EQ(opened->back().first, example(23));
  EXPECT_EQ(project->entries.at(example(0)).kind, entries::EntryKind::Example);

  // Opening again reads nothing and answers the same pages.
  std::filesystem::remove(dir / example(0));
  const auto again = project->open_design_system("acme");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->size(), 24u);

  // Following the system closes the page whose file went and opens the next in name order.
  ASSERT_TRUE(examples::follow_system(*project, "acme").has_value());
  const std::vector<std::string> now = open_examples(*project);
  ASSERT_EQ(now.size(), 24u);
  EXPECT_EQ(now.front(), example(1));
  EXPECT_EQ(now.back(), example(24));
  ASSERT_FALSE(project->queued_events.empty());
  const auto& gone = std::get<events::PageChanged>(project->queued_events.front());
  EXPECT_EQ(gone.arrival, events::Arrival::Gone);

  // A page that lacked ids gets them when its system opens.
  const auto other = project->open_design_system("other");
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->at(0).second.session.source.find("data-node-id"), std::string::npos);
  EXPECT_TRUE(std::holds_alternative<events::NodeIdsAdded>(project->queued_events.back()));

  project->example_steps.push_back({"acme", 1, false, example_steps::Named{"A", "B"}});
  project->example_steps.push_back({"other", 2, false, example_steps::Named{"C", "D"}});
  ASSERT_TRUE(project->remove_design_system("acme").has_value());
  EXPECT_EQ(open_examples(*project),
            std::vector<std::string>{"design-systems/other/examples/o.html"});
  ASSERT_EQ(project->example_steps.size(), 1u);
  EXPECT_EQ(project->example_steps[0].system, "other");
  EXPECT_FALSE(project->entries.contains(example(1)));
  EXPECT_TRUE(project->remove_design_system("acme").has_value());  // not open: nothing
}

TEST(DesignSystems, OnlySystemIdsOpen) {
  test_support::TempFolder dir;
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value());
  for (const std::string_view id : {"", "Acme", "a_b", "a.b", "a/b"}) {
    SCOPED_TRACE(id);
    const auto refused = project->open_design_system(id);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              "invalid project-relative Page path: design-systems/" + std::string(id));
  }
  EXPECT_TRUE(project->design_systems.empty());
  const auto empty = project->open_design_system("acme");  // no examples folder
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace nolda::project
