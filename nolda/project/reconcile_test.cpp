#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "nolda/project/project.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project {
namespace {

constexpr std::string_view kPage = "<p data-node-id=\"a\">Hi</p>";
constexpr std::string_view kComposition = "<main data-nolda-animation data-node-id=\"r\"></main>";

// The variant name of an event, for the table below.
std::string kind_of(const events::ProjectEvent& event) {
  std::string name(events::kind_name(event));
  if (const auto* changed = std::get_if<events::PageChanged>(&event)) {
    if (!changed->open && !changed->arrival) name += "(path)";
    if (changed->arrival == events::Arrival::Arrived) name += "(arrived)";
    if (changed->arrival == events::Arrival::Gone) name += "(gone)";
  }
  if (const auto* takes = std::get_if<events::TakesChanged>(&event))
    name += "(" + takes->path + ")";
  if (const auto* comments = std::get_if<events::CommentsChanged>(&event)) {
    name += "(";
    for (const std::string& page : comments->paths) name += page;
    name += ")";
  }
  if (const auto* theme = std::get_if<events::ThemeChanged>(&event)) {
    name += theme->outside ? "(outside)" : "(ours)";
  }
  return name;
}

TEST(ProjectReconcile, EachPathIsClassifiedOnce) {
  struct Case {
    std::string name;
    std::function<void(const test_support::TempFolder&)> change;
    std::string path;
    std::string answer;  // the event kind, or the error sentence
  };
  const auto none = [](const test_support::TempFolder&) {};
  const Case cases[] = {
      {"parent", none, "../x.html", "invalid project-relative Page path: ../x.html"},
      {"absolute", none, "/tmp/x.html", "invalid project-relative Page path: /tmp/x.html"},
      {"dot", none, "./x.html", "invalid project-relative Page path: ./x.html"},
      {"climbing", none, "a/../b.html", "invalid project-relative Page path: a/../b.html"},
      {"theme edited", [](const auto& dir) { dir.make_file("theme.css", ":root{--b:2}"); },
       "theme.css", "ThemeChanged(outside)"},
      {"theme as it was", none, "theme.css", "ThemeChanged(ours)"},
      {"cover of a known system", none, "design-systems/acme/cover.json", "SystemCoverChanged"},
      {"cover of an unknown system", none, "design-systems/zeta/cover.json", "PageChanged(path)"},
      {"asset stylesheet", [](const auto& dir) { dir.make_file("assets/site.CSS", "a{}"); },
       "assets/site.CSS", "AssetStylesheetChanged"},
      {"hidden name", [](const auto& dir) { dir.make_file("assets/.css", "a{}"); }, "assets/.css",
       "PageChanged(path)"},
      {"hidden folder", [](const auto& dir) { dir.make_file("assets/.cache/n.txt", "x"); },
       "assets/.cache/n.txt", "PageChanged(path)"},
      {"asset file", [](const auto& dir) { dir.make_file("assets/notes/n.txt", "x"); },
       "assets/notes/n.txt", "AssetFileChanged"},
      {"media", [](const auto& dir) { dir.make_file("assets/a.png", "x"); }, "assets/a.png",
       "AssetChanged"},
      {"takes", none, "anim/intro.takes/t1.json", "TakesChanged(anim/intro.html)"},
      {"a bare .takes", none, "anim/.takes/t1.json", "PageChanged(path)"},
      {"layout", none, ".nolda/layout.json", "LayoutChanged"},
      {"layout's temporary", none, ".nolda/layout.json.tmp", "PageChanged(path)"},
      {"comment document", none, ".nolda/comments/pages__a__b.html.json",
       "CommentsChanged(pages/a/b.html)"},
      {"comment subfolder", none, ".nolda/comments/sub/x.json", "CommentsChanged()"},
      {"comment picture",
       [](const auto& dir) {
         dir.make_file(
             ".nolda/comments/pages__a.html.json",
             R"({"version":1,"threads":{"t":{"anchor":{"fx":0,"fy":0,"fallback":{"x":0,"y":0}},)"
             R"("createdAt":"c","messages":{"m":{"at":"a","body":"","author":{"kind":"agent",)"
             R"("name":"n"},"attachments":["attachments/p.png"]}}}}})");
       },
       ".nolda/comments/attachments/p.png", "CommentsChanged(pages/a.html)"},
      {"doc templates", none, "templates/docs/a.html", "DocTemplatesChanged"},
      {"prototype script", none, "scripts/run.js", "PrototypeScriptChanged"},
      {"composition script", none, "animations/fx.mjs", "AnimationScriptChanged"},
      {"new page", [](const auto& dir) { dir.make_file("pages/new.html", kPage); },
       "pages/new.html", "PageChanged(arrived)"},
      {"rewritten page", [](const auto& dir) { dir.make_file("pages/a.html", "<p>x</p>"); },
       "pages/a.html", "PageRewritten"},
      {"page gone", [](const auto& dir) { std::filesystem::remove(dir / "pages/a.html"); },
       "pages/a.html", "PageChanged(gone)"},
      {"link page", [](const auto& dir) { dir.make_link("pages/link.html", "a.html"); },
       "pages/link.html", "Page path is a symlink: pages/link.html"},
      {"link on the way",
       [](const auto& dir) {
         dir.make_folder("real");
         dir.make_link("pages/via", "../real");
       },
       "pages/via/x.html", "Page path is a symlink: pages/via"},
      {"new folder", [](const auto& dir) { dir.make_folder("pages/sub"); }, "pages/sub",
       "EntriesChanged"},
      {"a composition that is not one",
       [](const auto& dir) { dir.make_file("animations/plain.html", kPage); },
       "animations/plain.html", "PageChanged(path)"},
      {"a composition",
       [](const auto& dir) { dir.make_file("animations/intro.html", kComposition); },
       "animations/intro.html", "PageChanged(arrived)"},
      {"unlisted file gone", none, "notes/gone.txt", "PageChanged(path)"},
      {"a FIFO in place of a page",
       [](const auto& dir) { ::mkfifo((dir / "pages/pipe.html").c_str(), 0644); },
       "pages/pipe.html", "PageChanged(path)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempFolder dir;
    dir.make_file("pages/a.html", kPage);
    dir.make_file("theme.css", ":root{--a:1}");
    dir.make_folder("design-systems/acme/examples");
    auto project = Project::open(dir.path());
    ASSERT_TRUE(project.has_value()) << project.error().to_string();
    project->design_systems.insert("acme");
    c.change(dir);
    const auto answer = project->reconcile(c.path);
    EXPECT_EQ(answer ? kind_of(*answer) : answer.error().to_string(), c.answer);
  }
}

TEST(ProjectReconcile, TheTwentyFifthExampleWaits) {
  test_support::TempFolder dir;
  for (int i = 0; i < 25; ++i) {
    dir.make_file("design-systems/acme/examples/e" + std::to_string(100 + i) + ".html", kPage);
  }
  dir.make_file("design-systems/other/examples/o.html", kPage);
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value());
  ASSERT_TRUE(project->open_design_system("acme").has_value());
  ASSERT_TRUE(project->open_design_system("other").has_value());
  dir.make_file("design-systems/acme/examples/e999.html", kPage);
  const auto waiting = project->reconcile("design-systems/acme/examples/e999.html");
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(kind_of(*waiting), "PageChanged(path)");
  EXPECT_FALSE(project->pages.contains("design-systems/acme/examples/e999.html"));
  dir.make_file("design-systems/other/examples/p.html", kPage);
  const auto other = project->reconcile("design-systems/other/examples/p.html");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(kind_of(*other), "PageChanged(arrived)");
}

// What must agree between a reconciled project and a fresh open of the same folder.
struct Seen {
  std::map<std::string, std::string> entries;  // path → kind and token
  std::map<std::string, std::string> pages;    // path → source
  bool operator==(const Seen&) const = default;
};

Seen seen_of(const Project& project) {
  Seen seen;
  for (const auto& [path, entry] : project.entries) {
    seen.entries[path] = std::string(entries::to_wire(entry.kind)) + " " + entry.token;
  }
  for (const auto& [path, page] : project.pages) seen.pages[path] = page.session.source;
  return seen;
}

std::set<std::string> files_below(const std::filesystem::path& root) {
  std::set<std::string> paths;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string relative = std::filesystem::relative(it->path(), root).string();
    if (relative.starts_with(".git")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    paths.insert(relative);
  }
  return paths;
}

int run(const std::filesystem::path& dir, const std::string& command) {
  return std::system(("cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

// Real programs change the folder; every path that changed (the union of the paths before
// and after, in byte order) is reconciled, and the project must then equal a fresh open.
TEST(ProjectReconcile, ConvergesToAFreshOpenAfterRealPrograms) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  const bool have_rsync = std::system("rsync --version >/dev/null 2>&1") == 0;
  test_support::TempFolder dir;
  dir.make_file("pages/a.html", kPage);
  dir.make_file("pages/b.html", "<p data-node-id=\"b\">B</p>");
  dir.make_file("pages/sub/c.html", "<p data-node-id=\"c\">C</p>");
  dir.make_file("animations/intro.html", kComposition);
  dir.make_file("staging/d.html", "<p data-node-id=\"d\">D</p>");
  ASSERT_EQ(run(dir.path(),
                "git init -q -b one && git add -A && git -c user.email=t@t -c "
                "user.name=t commit -qm one && git checkout -q -b two && "
                "sed -i 's/Hi/Hello/' pages/a.html && rm pages/b.html && "
                "mkdir -p pages/new && cp staging/d.html pages/new/d.html && git add -A && "
                "git -c user.email=t@t -c user.name=t commit -qm two && git checkout -q one"),
            0);
  auto project = Project::open(dir.path());
  ASSERT_TRUE(project.has_value()) << project.error().to_string();

  std::vector<std::string> steps = {
      "git checkout -q two",
      "git checkout -q one",
      "sed -i 's/Hi/Hey/' pages/a.html",
      "git stash -q",
      "cp staging/d.html pages/copied.html",
      "mv pages/copied.html pages/sub/moved.html",
      "rm -r pages/sub",
      "mkdir -p pages/deep/er && cp staging/d.html pages/deep/er/e.html",
      "ln -s ../staging/d.html notes-link.html",
      "mkfifo pages/pipe.txt",
      "cp staging/d.html animations/not-one.html",
  };
  if (have_rsync) steps.push_back("rsync -a staging/ pages/synced/");
  for (const std::string& step : steps) {
    SCOPED_TRACE(step);
    const std::set<std::string> before = files_below(dir.path());
    ASSERT_EQ(run(dir.path(), step), 0);
    std::set<std::string> changed = files_below(dir.path());
    changed.insert(before.begin(), before.end());
    for (const std::string& path : changed) {
      // A link is refused by name wherever it stands; the project stays as it was for it.
      const auto answer = project->reconcile(path);
      if (!answer) {
        EXPECT_EQ(answer.error().to_string(), "Page path is a symlink: " + path);
      }
    }
    auto fresh = Project::open(dir.path());
    ASSERT_TRUE(fresh.has_value()) << fresh.error().to_string();
    EXPECT_EQ(seen_of(*project), seen_of(*fresh));
  }
}

}  // namespace
}  // namespace nolda::project
