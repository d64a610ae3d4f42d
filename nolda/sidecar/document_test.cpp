#include "nolda/sidecar/document.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "nolda/fs/safe_file.hpp"
#include "nolda/json/read.hpp"
#include "nolda/sidecar/boards.hpp"
#include "nolda/sidecar/marks.hpp"
#include "nolda/sidecar/relocate.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::sidecar::document {
namespace {

using moves::BoardPosition;
using test_support::get_file;
using test_support::names_in;
using test_support::put_file;
using test_support::TempFolder;

Document doc(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v && v->is_object()) << text;
  return v && v->is_object() ? *v->as_object() : Document{};
}

// A project folder with its layout path, and a fresh `SEEN` entry.
struct Project {
  TempFolder t;
  std::filesystem::path root = t.path();
  std::filesystem::path layout = sidecar_path(root);
  Project() { forget_sidecar(root); }
  ~Project() { forget_sidecar(root); }
  void put(std::string_view bytes) const { ASSERT_TRUE(put_file(layout, bytes)); }
  std::string bytes() const { return get_file(layout); }
};

// A sparse file of `size` bytes at `path`.
void sized_file(const std::filesystem::path& path, off_t size) {
  std::filesystem::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(SidecarDocument, WritesCanonically) {
  Project p;
  std::filesystem::create_directories(p.root / ".nolda");
  ASSERT_TRUE(write_document(p.layout, doc(R"({"b":1,"a":{"z":1,"y":2}})")));
  EXPECT_EQ(p.bytes(), "{\n  \"a\": {\n    \"z\": 1,\n    \"y\": 2\n  },\n  \"b\": 1\n}\n");

  // Prefixes sort first; escapes only where JSON needs them; floats stay floats.
  Document d = doc(R"({"ab": [], "a": {}, "B": -3})");
  d.set("s", "tab\t nl\n \x01 \x7f \"q\" \\ / caf\xC3\xA9");
  d.set("f", json::Value::array({100.0, 2.5, 1e21, -0.5}));
  ASSERT_TRUE(write_document(p.layout, std::move(d)));
  EXPECT_EQ(p.bytes(),
            "{\n  \"B\": -3,\n  \"a\": {},\n  \"ab\": [],\n"
            "  \"f\": [\n    100.0,\n    2.5,\n    1e21,\n    -0.5\n  ],\n"
            "  \"s\": \"tab\\t nl\\n \\u0001 \x7f \\\"q\\\" \\\\ / caf\xC3\xA9\"\n}\n");
  EXPECT_EQ(names_in(p.root / ".nolda"), std::vector<std::string>{"layout.json"});

  EXPECT_EQ(sorted_map(doc(R"({"b": {"d": 1, "c": 2}, "a": 0})")).members()[0].key, "a");
}

// The layout written for documents Python writes the same way: sorted nested keys and no
// floats make the two writers' texts comparable byte for byte.
TEST(SidecarDocument, CanonicalTextMatchesPython) {
  const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  if (std::system((std::string(python) + " -c pass >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "python3 is not installed";
  const char* documents[] = {
      "{}",
      R"({"boards": {}, "autoLayout": []})",
      R"({"boards": {"pages/a.html": {"w": 400, "x": -12, "y": 30}, "pages/a.html#x": {"x": 0,
          "y": 9007199254740993}}, "autoLayout": {"sectaaaaaa": true}, "n": null, "z": false})",
      R"({"text": "\u0000\u001f\b\f\n\r\t \" \\ / \u007f caf\u00e9 \ud83d\ude00 \u2028",
          "deep": [[[{"a": [1, [], {}]}]]], "é": "ü", "big": 18446744073709551615})",
  };
  for (const char* text : documents) {
    SCOPED_TRACE(text);
    Project p;
    std::filesystem::create_directories(p.root / ".nolda");
    ASSERT_TRUE(write_document(p.layout, doc(text)));
    const auto input = p.root / "input.json";
    ASSERT_TRUE(put_file(input, text));
    const auto expected = p.root / "python.json";
    const std::string command = std::string(python) +
                                " -c 'import json,sys; d=json.load(open(sys.argv[1], "
                                "encoding=\"utf-8\")); open(sys.argv[2], \"w\", encoding=\"utf-8\","
                                " newline=\"\").write(json.dumps(d, indent=2, ensure_ascii=False, "
                                "sort_keys=True) + \"\\n\")' " +
                                input.string() + " " + expected.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(p.bytes(), get_file(expected));
  }
}

// What readers, writers and the watch make of each state of the file, after a good
// layout was seen.
TEST(SidecarDocument, ReadersServeTheLastGoodAndWritersRefuse) {
  const std::string good = R"({"boards": {"a": {"x": 1, "y": 2}}})";
  enum class Then { Served, Empty, LastGood };
  struct Case {
    const char* name;
    void (*make)(const Project&);
    Then display;
    const char* write_refusal;  // the sentence after the path; null: the read gives a document
  };
  const char* kLink = " is a link, a pipe, or too large to be a layout; nothing was overwritten";
  const char* kJson =
      " exists but could not be read as JSON; fix or remove it — nothing was overwritten";
  const Case cases[] = {
      {"good file", [](const Project&) {}, Then::Served, nullptr},
      {"file removed", [](const Project& p) { std::filesystem::remove(p.layout); }, Then::Empty,
       nullptr},
      {"folder removed", [](const Project& p) { std::filesystem::remove_all(p.root / ".nolda"); },
       Then::Empty, nullptr},
      {"folder is a plain file",
       [](const Project& p) {
         std::filesystem::remove_all(p.root / ".nolda");
         put_file(p.root / ".nolda", "x");
       },
       Then::Empty, nullptr},
      {"array", [](const Project& p) { p.put("[]"); }, Then::LastGood, kJson},
      {"string", [](const Project& p) { p.put("\"x\""); }, Then::LastGood, kJson},
      {"not JSON", [](const Project& p) { p.put("{\"boards\": "); }, Then::LastGood, kJson},
      {"empty file", [](const Project& p) { p.put(""); }, Then::LastGood, kJson},
      {"link to a good file",
       [](const Project& p) {
         put_file(p.root / "elsewhere.json", R"({"boards": {}})");
         std::filesystem::remove(p.layout);
         std::filesystem::create_symlink("../elsewhere.json", p.layout);
       },
       Then::LastGood, kLink},
      {"folder is a link",
       [](const Project& p) {
         put_file(p.root / "other/layout.json", R"({"boards": {}})");
         std::filesystem::remove_all(p.root / ".nolda");
         std::filesystem::create_symlink("other", p.root / ".nolda");
       },
       Then::LastGood, kLink},
      {"FIFO",
       [](const Project& p) {
         std::filesystem::remove(p.layout);
         ASSERT_EQ(::mkfifo(p.layout.c_str(), 0644), 0);
       },
       Then::LastGood, kLink},
      {"one byte over 16 MiB",
       [](const Project& p) { sized_file(p.layout, static_cast<off_t>(kMaxLayoutBytes) + 1); },
       Then::LastGood, kLink},
      {"a folder",
       [](const Project& p) {
         std::filesystem::remove(p.layout);
         std::filesystem::create_directory(p.layout);
       },
       Then::LastGood, kLink},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p.put(good);
    ASSERT_EQ(read_sidecar(p.root), doc(good));
    c.make(p);
    const Document shown = read_sidecar(p.root);
    const Seen seen = seen_entry(p.layout);
    switch (c.display) {
      case Then::Served:
      case Then::LastGood:
        EXPECT_EQ(shown, doc(good));
        break;
      case Then::Empty:
        EXPECT_TRUE(shown.empty());
        EXPECT_FALSE(seen.good.has_value());
        break;
    }
    if (c.display == Then::LastGood) {
      EXPECT_EQ(seen.reason,
                p.layout.string() + " could not be read as JSON; the last good layout is in use");
    } else {
      EXPECT_FALSE(seen.reason.has_value());
    }
    const auto read = read_document(p.layout);
    if (c.write_refusal == nullptr) {
      ASSERT_TRUE(read) << read.error().message;
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message, p.layout.string() + c.write_refusal);
      // A section writer reads first and so never overwrites what it could not read.
      EXPECT_FALSE(boards::forget_boards(p.root, {"a"}));
    }
  }
}

TEST(SidecarDocument, AFileOfExactly16MiBIsRead) {
  Project p;
  std::string big = "{\"a\":\"" + std::string(kMaxLayoutBytes - 8, 'x') + "\"}";
  ASSERT_EQ(big.size(), kMaxLayoutBytes);
  p.put(big);
  EXPECT_TRUE(std::holds_alternative<Bytes>(on_disk(p.layout)));
  EXPECT_TRUE(read_sidecar(p.root).contains("a"));
  big.push_back(' ');
  p.put(big);
  EXPECT_TRUE(std::holds_alternative<Refused>(on_disk(p.layout)));
}

TEST(SidecarDocument, WritesNeverGoThroughALink) {
  struct Case {
    const char* name;
    const char* link;    // project-relative path of the link
    const char* target;  // what it points at
    const char* named;   // the link the sentence names
  };
  const Case cases[] = {
      {"file", ".nolda/layout.json", "../elsewhere.json", ".nolda/layout.json"},
      {"folder", ".nolda", "other", ".nolda"},
      {"dangling file", ".nolda/layout.json", "../nowhere.json", ".nolda/layout.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    ASSERT_TRUE(put_file(p.root / "elsewhere.json", "{}"));
    ASSERT_TRUE(put_file(p.root / "other/layout.json", "{}"));
    std::filesystem::create_directories((p.root / c.link).parent_path());
    std::filesystem::create_symlink(c.target, p.root / c.link);
    const auto written = write_document(p.layout, doc(R"({"a": 1})"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message,
              (p.root / c.named).string() + " is a link; the layout is never written through one");
    EXPECT_TRUE(test_support::is_link(p.root / c.link));
    EXPECT_EQ(get_file(p.root / "elsewhere.json"), "{}");
    EXPECT_EQ(get_file(p.root / "other/layout.json"), "{}");
    EXPECT_FALSE(std::filesystem::exists(p.root / "nowhere.json"));
  }
}

TEST(SidecarDocument, WriteFailuresLeaveTheFileWhole) {
  Project p;
  p.put("{\"old\": true}\n");
  {
    fs::testing::ScopedFault fault(fs::WriteStep::Write, ENOSPC);
    const auto written = write_document(p.layout, doc(R"({"new": 1})"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, ".nolda/layout.json: No space left on device");
  }
  EXPECT_EQ(p.bytes(), "{\"old\": true}\n");
  EXPECT_EQ(names_in(p.root / ".nolda"), std::vector<std::string>{"layout.json"});

  for (const char* rootless : {"layout.json", ".nolda/layout.json"}) {
    const auto written = write_document(rootless, Document{});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, std::string(rootless) + " has no project root");
  }
  const auto missing = write_document(p.root / "gone/.nolda/layout.json", Document{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, ".nolda/layout.json: No such file or directory");
}

TEST(SidecarDocument, UnchangedBytesAreParsedOnce) {
  Project p;
  p.put(R"({"autoLayout": {"sectaaaaaa": true}})");
  const auto before = testing::reader_parses();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read_sidecar(p.root).size(), 1u);
  EXPECT_EQ(testing::reader_parses() - before, 1u);
  // Another spelling of the same project shares the entry.
  EXPECT_EQ(seen_key(p.root / "." / ".nolda/layout.json"), seen_key(p.layout));
  EXPECT_EQ(read_sidecar(p.root / "."), read_sidecar(p.root));
  EXPECT_EQ(testing::reader_parses() - before, 1u);
  EXPECT_EQ(seen_key("layout.json"), std::filesystem::path("layout.json"));
}

// The readers built on `with_sidecar` never call back into the sidecar, so many threads
// reading at once, with a writer and the watch between them, all finish.
TEST(SidecarDocument, ReadersRunTogetherWithoutWaitingOnEachOther) {
  Project p;
  p.put(R"({"boards": {"a": {"x": 1, "y": 2, "w": 3}}, "autoLayout": {"s": true}})");
  std::vector<std::thread> threads;
  std::atomic<int> finished{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 50; ++round) {
        switch ((i + round) % 5) {
          case 0:
            EXPECT_TRUE(read_sidecar(p.root).contains("boards"));
            break;
          case 1:
            EXPECT_EQ(boards::read_boards(p.root).size(), 1u);
            break;
          case 2:
            EXPECT_EQ(boards::read_board_widths(p.root).size(), 1u);
            break;
          case 3:
            EXPECT_EQ(with_sidecar(p.root, marks::marks_of).size(), 1u);
            break;
          case 4:
            EXPECT_TRUE(boards::write_boards_retiring(p.root, {{"a", BoardPosition{1, 2}}}, {}));
            observe_sidecar(p.root);
            break;
        }
      }
      ++finished;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(finished.load(), 8);
}

TEST(SidecarDocumentDeathTest, AReaderThatCallsBackIsStoppedNotHung) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Project p;
  EXPECT_DEATH(with_sidecar(p.root, [&](const Document&) { return read_sidecar(p.root); }),
               "reader called a sidecar operation while it holds the layout lock");
}

TEST(SidecarDocument, ObservationTellsOwnWritesFromOutsideEdits) {
  using moves::BoardMove;
  Project p;
  const auto at = [](int x, int y) { return std::optional<BoardPosition>(BoardPosition{x, y}); };
  ASSERT_TRUE(boards::write_boards_retiring(p.root, {{"a", {1, 1}}, {"b", {2, 2}}}, {}));
  EXPECT_EQ(observe_sidecar(p.root), SidecarObservation(Own{}));

  // An outside edit that moves a board.
  std::string text = p.bytes();
  text.replace(text.find("\"x\": 1"), 6, "\"x\": 7");
  p.put(text);
  EXPECT_EQ(observe_sidecar(p.root),
            SidecarObservation(Changed{{BoardMove{"a", at(1, 1), at(7, 1)}}}));
  EXPECT_EQ(observe_sidecar(p.root), SidecarObservation(Changed{}));

  // An outside edit that a writer's read noticed before the watch did: the own write's
  // echo still reports it.
  text = p.bytes();
  text.replace(text.find("\"y\": 2"), 6, "\"y\": 9");
  p.put(text);
  ASSERT_TRUE(boards::write_boards_retiring(p.root, {{"c", {3, 3}}}, {}));
  EXPECT_EQ(observe_sidecar(p.root),
            SidecarObservation(Changed{{BoardMove{"b", at(2, 2), at(2, 9)}}}));
  EXPECT_EQ(observe_sidecar(p.root), SidecarObservation(Own{}));

  // Unreadable: the sentence, and the last good layout stays in use.
  p.put("[]");
  const std::string sentence =
      p.layout.string() + " could not be read as JSON; the last good layout is in use";
  EXPECT_EQ(observe_sidecar(p.root), SidecarObservation(Unreadable{sentence}));
  EXPECT_EQ(boards::read_boards(p.root).at("b"), (BoardPosition{2, 9}));
  ASSERT_EQ(::unlink(p.layout.c_str()), 0);
  ASSERT_EQ(::mkfifo(p.layout.c_str(), 0644), 0);
  EXPECT_EQ(observe_sidecar(p.root), SidecarObservation(Unreadable{sentence}));

  // An empty file is an empty document to the watch: every board left.
  ASSERT_EQ(::unlink(p.layout.c_str()), 0);
  p.put("");
  EXPECT_EQ(observe_sidecar(p.root), SidecarObservation(Changed{{
                                         BoardMove{"a", at(7, 1), std::nullopt},
                                         BoardMove{"b", at(2, 9), std::nullopt},
                                         BoardMove{"c", at(3, 3), std::nullopt},
                                     }}));
  EXPECT_FALSE(seen_entry(p.layout).good_bytes.has_value());
}

TEST(SidecarDocument, PathEntriesArePutBackUnlessMadeSince) {
  Project p;
  using relocate::PathEntry;
  EXPECT_EQ(relocate::put_path_entries(p.root, {}), Outcome<bool>(false));
  EXPECT_FALSE(std::filesystem::exists(p.root / ".nolda"));

  const std::string before =
      "{\n  \"boards\": {\n    \"pages/a.html\": {\n      \"x\": 9\n    }\n  },\n"
      "  \"guides\": 3\n}\n";
  p.put(before);
  // The key was recreated since, and a section that is not an object: nothing to write.
  const std::vector<PathEntry> skipped = {
      {"boards", "pages/a.html", json::Value(1)},
      {"guides", "pages/a.html", json::Value(2)},
  };
  EXPECT_EQ(relocate::put_path_entries(p.root, skipped), Outcome<bool>(false));
  EXPECT_EQ(p.bytes(), before);

  const std::vector<PathEntry> entries = {
      {"boards", "pages/a.html#b", json::Value(doc(R"({"x": 1, "y": 2})"))},
      {"boards", "pages/a.html", json::Value(2)},
      {"frames", "pages/a.html", json::Value(doc(R"({"width": 300})"))},
  };
  EXPECT_EQ(relocate::put_path_entries(p.root, entries), Outcome<bool>(true));
  EXPECT_EQ(p.bytes(),
            "{\n  \"boards\": {\n    \"pages/a.html\": {\n      \"x\": 9\n    },\n"
            "    \"pages/a.html#b\": {\n      \"x\": 1,\n      \"y\": 2\n    }\n  },\n"
            "  \"frames\": {\n    \"pages/a.html\": {\n      \"width\": 300\n    }\n  },\n"
            "  \"guides\": 3\n}\n");
  p.put("nope");
  EXPECT_FALSE(relocate::put_path_entries(p.root, entries));
  EXPECT_EQ(p.bytes(), "nope");
}

}  // namespace
}  // namespace nolda::sidecar::document
