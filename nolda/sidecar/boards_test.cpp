#include "nolda/sidecar/boards.hpp"

#include <gtest/gtest.h>

#include "nolda/sidecar/document.hpp"
#include "nolda/sidecar/marks.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::sidecar::boards {
namespace {

using test_support::get_file;
using test_support::put_file;
using test_support::TempFolder;

struct Project {
  TempFolder t;
  std::filesystem::path root = t.path();
  std::filesystem::path layout = document::sidecar_path(root);
  Project() { document::forget_sidecar(root); }
  ~Project() { document::forget_sidecar(root); }
  void put(std::string_view bytes) const { ASSERT_TRUE(put_file(layout, bytes)); }
  std::string bytes() const { return get_file(layout); }
};

TEST(SidecarBoards, ReadersKeepOnlyUsableEntries) {
  Project p;
  p.put(R"({"boards": {
      "p/a.html": {"x": -5, "y": 2147483647, "w": 400},
      "p/b.html": {"x": 10.5, "y": 4, "w": 0},
      "p/c.html": {"x": "10", "y": 4, "w": -3},
      "p/d.html": {"x": 10, "w": 400.5},
      "p/e.html": {"x": 2147483648, "y": 0, "w": 2147483647},
      "p/f.html": [10, 20],
      "p/g.html": {"x": 1, "y": 2, "w": 2147483648},
      "p/h.html#n": {"w": 1}}})");
  const Positions positions = {{"p/a.html", {-5, 2147483647}}, {"p/g.html", {1, 2}}};
  const Widths widths = {{"p/a.html", 400}, {"p/e.html", 2147483647}, {"p/h.html#n", 1}};
  EXPECT_EQ(read_boards(p.root), positions);
  EXPECT_EQ(read_board_widths(p.root), widths);
  for (const char* section : {R"({"boards": []})", R"({"boards": "x"})", "{}", "[]"}) {
    SCOPED_TRACE(section);
    document::forget_sidecar(p.root);
    p.put(section);
    EXPECT_TRUE(read_boards(p.root).empty());
    EXPECT_TRUE(read_board_widths(p.root).empty());
  }
}

TEST(SidecarBoards, WritingKeepsOtherKeysAndSortsTheSection) {
  Project p;
  // No `.nolda` yet: the folder is made and the layout holds only `boards`.
  ASSERT_TRUE(write_boards_retiring(p.root, {{"b", {5, 6}}, {"a", {-1, 0}}}, {}));
  EXPECT_EQ(p.bytes(),
            "{\n  \"boards\": {\n    \"a\": {\n      \"x\": -1,\n      \"y\": 0\n    },\n"
            "    \"b\": {\n      \"x\": 5,\n      \"y\": 6\n    }\n  }\n}\n");

  p.put(R"({"zeta": [1], "boards": {"m": {"w": 400, "x": 1, "y": 2, "note": "a"}, "k": 3,
      "f.html": {"x": 0, "y": 0}}})");
  ASSERT_TRUE(write_boards_retiring(p.root, {{"m", {5, 6}}, {"k", {7, 8}}}, {"f.html", "zz"}));
  EXPECT_EQ(p.bytes(),
            "{\n  \"boards\": {\n    \"k\": {\n      \"x\": 7,\n      \"y\": 8\n    },\n"
            "    \"m\": {\n      \"w\": 400,\n      \"x\": 5,\n      \"y\": 6,\n"
            "      \"note\": \"a\"\n    }\n  },\n  \"zeta\": [\n    1\n  ]\n}\n");

  // Placed and retired: removed. Nothing placed: `boards` is still written, empty.
  ASSERT_TRUE(write_boards_retiring(p.root, {{"k", {0, 0}}}, {"k", "m"}));
  EXPECT_EQ(p.bytes(), "{\n  \"boards\": {},\n  \"zeta\": [\n    1\n  ]\n}\n");

  // Nothing placed and nothing to retire: still rewritten, canonically.
  p.put(R"({"zeta": 1, "boards": {"b": 2, "a": 1}})");
  ASSERT_TRUE(write_boards_retiring(p.root, {}, {"absent"}));
  EXPECT_EQ(p.bytes(), "{\n  \"boards\": {\n    \"a\": 1,\n    \"b\": 2\n  },\n  \"zeta\": 1\n}\n");

  p.put(R"({"boards": []})");
  ASSERT_TRUE(write_boards_retiring(p.root, {{"a", {1, 2}}}, {}));
  EXPECT_EQ(read_boards(p.root), (Positions{{"a", {1, 2}}}));
}

TEST(SidecarBoards, ForgettingWritesOnlyWhenSomethingWent) {
  Project p;
  // An empty list reads nothing, so a broken file is not reported.
  p.put("not json");
  EXPECT_TRUE(forget_boards(p.root, {}));
  EXPECT_FALSE(forget_boards(p.root, {"a"}));
  EXPECT_EQ(p.bytes(), "not json");

  const std::string kept = R"({"boards": {"a": {"x": 1, "y": 1}, "b": 2}})";
  p.put(kept);
  EXPECT_TRUE(forget_boards(p.root, {"c"}));
  EXPECT_EQ(p.bytes(), kept);
  EXPECT_TRUE(forget_boards(p.root, {"c", "b"}));
  EXPECT_EQ(p.bytes(),
            "{\n  \"boards\": {\n    \"a\": {\n      \"x\": 1,\n      \"y\": 1\n"
            "    }\n  }\n}\n");

  Project bare;
  EXPECT_TRUE(forget_boards(bare.root, {"a"}));
  EXPECT_FALSE(std::filesystem::exists(bare.root / ".nolda"));
}

TEST(SidecarBoards, TheFolderIsNeverMadeThroughALink) {
  Project p;
  p.t.make_folder("elsewhere");
  std::filesystem::create_symlink("elsewhere", p.root / ".nolda");
  const auto written = write_boards_retiring(p.root, {{"a", {1, 1}}}, {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message,
            (p.root / ".nolda").string() + " is a link; the layout is never written through one");
  EXPECT_TRUE(test_support::names_in(p.root / "elsewhere").empty());
}

TEST(SidecarMarks, OnlyTrueMarks) {
  struct Case {
    const char* document;
    std::set<std::string> marks;
  };
  const Case cases[] = {
      {R"({"autoLayout": {"sectbbbbbb": true, "sectaaaaaa": true, "sectcccccc": 1,
          "sectdddddd": "true", "secteeeeee": false, "sectffffff": null, "sectgggggg": {}}})",
       {"sectaaaaaa", "sectbbbbbb"}},
      {R"({"autoLayout": ["sectaaaaaa"]})", {}},
      {R"({"autoLayout": true})", {}},
      {"{}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    Project p;
    p.put(c.document);
    EXPECT_EQ(document::with_sidecar(p.root, marks::marks_of), c.marks);
  }
}

}  // namespace
}  // namespace nolda::sidecar::boards
