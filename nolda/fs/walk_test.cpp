#include "nolda/fs/walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "nolda/test_support/temp_folder.hpp"

namespace nolda::fs {
namespace {

using test_support::put_file;
using test_support::TempFolder;

std::string type_letter(EntryType type) {
  switch (type) {
    case EntryType::Missing:
      return "?";
    case EntryType::File:
      return "f";
    case EntryType::Folder:
      return "d";
    case EntryType::Symlink:
      return "l";
    case EntryType::Other:
      return "o";
  }
  return "?";
}

// "path:type@depth" of every entry, in walk order.
std::vector<std::string> describe(const std::vector<WalkEntry>& entries) {
  std::vector<std::string> out;
  for (const WalkEntry& e : entries)
    out.push_back(fmt::format("{}:{}@{}", e.path, type_letter(e.type), e.depth));
  return out;
}

struct Tree {
  TempFolder temp;
  std::filesystem::path root = temp / "project";

  Tree() {
    put_file(root / "b.html", "bb");
    put_file(root / "a/z.html", "z");
    put_file(root / "a/b/c.html", "ccc");
    put_file(root / "B.html", "B");
    put_file(temp / "outside/secret.txt", "secret");
    std::filesystem::create_symlink(temp / "outside", root / "a/out");
    std::filesystem::create_symlink("a", root / "loop");
    std::filesystem::create_symlink("b.html", root / "c-link.html");
    ::mkfifo((root / "fifo").c_str(), 0644);
  }
};

TEST(FolderWalk, SortedPreOrderWithoutFollowingLinks) {
  Tree t;
  auto entries = list_tree(t.root);
  ASSERT_TRUE(entries.has_value()) << entries.error().text;
  const std::vector<std::string> expected = {
      "B.html:f@1",   "a:d@1",      "a/b:d@2",         "a/b/c.html:f@3", "a/out:l@2",
      "a/z.html:f@2", "b.html:f@1", "c-link.html:l@1", "fifo:o@1",       "loop:l@1",
  };
  EXPECT_EQ(describe(*entries), expected);
}

TEST(FolderWalk, RootMustBeARealFolder) {
  Tree t;
  std::filesystem::create_symlink(t.root, t.temp / "root-link");
  struct Case {
    std::filesystem::path root;
    int code;
  };
  for (const Case& c : {Case{t.temp / "root-link", ELOOP}, Case{t.root / "b.html", ENOTDIR},
                        Case{t.temp / "missing", ENOENT}}) {
    SCOPED_TRACE(c.root.string());
    bool visited = false;
    auto walked = walk(c.root, [&](const WalkEntry&) {
      visited = true;
      return Visit::Continue;
    });
    ASSERT_FALSE(walked.has_value());
    EXPECT_EQ(walked.error().code, c.code);
    EXPECT_FALSE(visited);
  }
}

TEST(FolderWalk, SkipStopAndDepth) {
  Tree t;
  std::vector<std::string> seen;
  ASSERT_TRUE(walk(t.root, [&](const WalkEntry& e) {
                seen.push_back(e.path);
                return e.path == "a/b" ? Visit::Skip : Visit::Continue;
              }).has_value());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "a/b/c.html"), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "a/z.html"), 1);

  seen.clear();
  ASSERT_TRUE(walk(t.root, [&](const WalkEntry& e) {
                seen.push_back(e.path);
                return e.path == "a/b" ? Visit::Stop : Visit::Continue;
              }).has_value());
  EXPECT_EQ(seen, (std::vector<std::string>{"B.html", "a", "a/b"}));

  WalkOptions shallow;
  shallow.max_depth = 1;
  auto top = list_tree(t.root, shallow);
  ASSERT_TRUE(top.has_value());
  for (const WalkEntry& e : *top) EXPECT_EQ(e.depth, 1u) << e.path;
  EXPECT_EQ(top->size(), 6u);
}

TEST(FolderWalk, StatAndReadingWhatWasSeen) {
  Tree t;
  WalkOptions options;
  options.stat = true;
  std::vector<std::string> contents;
  ASSERT_TRUE(walk(
                  t.root,
                  [&](const WalkEntry& e) {
                    if (e.type == EntryType::File) {
                      EXPECT_EQ(e.size, e.path == "a/b/c.html" ? 3u : e.size);
                      EXPECT_GT(e.modified_ns, 0);
                      auto bytes = read_at(e.folder, e.name());
                      EXPECT_TRUE(bytes.has_value());
                      if (bytes) {
                        EXPECT_EQ(bytes->size(), e.size);
                        contents.push_back(*bytes);
                      }
                    }
                    return Visit::Continue;
                  },
                  {}, options)
                  .has_value());
  EXPECT_EQ(contents, (std::vector<std::string>{"B", "ccc", "z", "bb"}));
}

TEST(FolderWalk, UnreadableFoldersGoToTheFailureHandler) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  Tree t;
  ASSERT_EQ(::chmod((t.root / "a/b").c_str(), 0), 0);
  std::vector<std::string> failures;
  std::vector<std::string> seen;
  auto walked = walk(
      t.root,
      [&](const WalkEntry& e) {
        seen.push_back(e.path);
        return Visit::Continue;
      },
      [&](const WalkFailure& f) {
        failures.push_back(f.path + ": " + f.error.text);
        return Visit::Continue;
      });
  ASSERT_TRUE(walked.has_value());
  EXPECT_EQ(failures, std::vector<std::string>{"a/b: " + FsError::os(EACCES).text});
  // The walk went on after the failure.
  EXPECT_EQ(seen.back(), "loop");

  // Stopping from the failure handler ends the walk.
  seen.clear();
  ASSERT_TRUE(walk(
                  t.root,
                  [&](const WalkEntry& e) {
                    seen.push_back(e.path);
                    return Visit::Continue;
                  },
                  [](const WalkFailure&) { return Visit::Stop; })
                  .has_value());
  EXPECT_EQ(seen.back(), "a/b");
  ::chmod((t.root / "a/b").c_str(), 0755);
}

// A folder swapped for a link after it was listed (and visited) is refused when the walk
// comes to enter it, and reported; the walk never reaches what the link points at.
TEST(FolderWalk, FolderSwappedForALinkIsNotEntered) {
  Tree t;
  std::vector<std::string> seen;
  std::vector<std::string> failures;
  auto walked = walk(
      t.root,
      [&](const WalkEntry& e) {
        seen.push_back(e.path);
        if (e.path == "a/b") {
          std::filesystem::rename(t.root / "a/b", t.temp / "moved-away");
          std::filesystem::create_directory_symlink(t.temp / "outside", t.root / "a/b");
        }
        return Visit::Continue;
      },
      [&](const WalkFailure& f) {
        failures.push_back(f.path + ": " + f.error.text);
        return Visit::Continue;
      });
  ASSERT_TRUE(walked.has_value());
  EXPECT_EQ(failures, std::vector<std::string>{"a/b: " + FsError::os(ELOOP).text});
  for (const std::string& path : seen) EXPECT_FALSE(path.starts_with("a/b/")) << path;
  EXPECT_EQ(seen.back(), "loop");
}

TEST(FolderWalk, EntryNames) {
  WalkEntry e;
  e.path = "a/b/c.html";
  EXPECT_EQ(e.name(), "c.html");
  e.path = "top";
  EXPECT_EQ(e.name(), "top");
}

}  // namespace
}  // namespace nolda::fs
