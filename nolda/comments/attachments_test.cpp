#include "nolda/comments/attachments.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "nolda/test_support/temp_folder.hpp"

namespace nolda::comments::attachments {
namespace {

using test_support::TempFolder;

TEST(CommentAttachments, PagePathsInTheCommentsFolder) {
  TempFolder project;
  EXPECT_TRUE(page_paths_in(project.path()).empty());  // no comments folder
  for (const std::string_view name :
       {"docs__intro.html.json", "notes.txt", "a0.json", "a__b.json", "x.json.bak", ".json",
        "attachments/p.png", "drawings/m.json", "\xff.json"})
    project.make_file(std::string(".nolda/comments/") + std::string(name), "{}");
  project.make_folder(".nolda/comments/folder.json");  // types are not looked at
  // Sorted by the page paths' bytes: "a/b" before "a0", though "a0.json" is the earlier name.
  EXPECT_EQ(page_paths_in(project.path()),
            (std::vector<std::string>{"", "a/b", "a0", "docs/intro.html", "folder"}));
}

TEST(CommentAttachments, NoPagesBehindALink) {
  for (const std::string_view link : {".nolda/comments", ".nolda"}) {
    SCOPED_TRACE(link);
    TempFolder project;
    project.make_file("real/comments/a.json", "{}");
    project.make_file("real/a.json", "{}");
    project.make_link(link, link == ".nolda" ? "real" : "../real");
    EXPECT_TRUE(page_paths_in(project.path()).empty());
  }
}

TEST(CommentAttachments, CollectReferences) {
  CommentDocument document;
  CommentMessage first;
  first.attachments = {"attachments/a.png", "attachments/b.png"};
  first.drawing = "drawings/m1.json";
  CommentMessage second;
  second.attachments = {"attachments/a.png"};
  document.threads["t1"].messages = {{"m1", first}, {"m2", second}};
  CommentMessage third;
  third.drawing = "drawings/m3.json";
  document.threads["t2"].messages = {{"m3", third}};
  document.threads["t3"];  // no messages

  std::set<std::string> references = {"kept"};
  collect_references(document, references);
  EXPECT_EQ(references, (std::set<std::string>{"attachments/a.png", "attachments/b.png",
                                               "drawings/m1.json", "drawings/m3.json", "kept"}));
}

}  // namespace
}  // namespace nolda::comments::attachments
