#include "nolda/project/entries.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "nolda/json/write.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::entries {
namespace {

TEST(ProjectEntries, KindsOnTheWire) {
  const std::pair<EntryKind, std::string_view> kinds[] = {
      {EntryKind::Page, "page"},
      {EntryKind::Folder, "folder"},
      {EntryKind::Frame, "frame"},
      {EntryKind::Map, "map"},
      {EntryKind::Component, "component"},
      {EntryKind::Animation, "animation"},
      {EntryKind::Scene, "scene"},
      {EntryKind::Vector, "vector"},
      {EntryKind::Publication, "publication"},
      {EntryKind::Example, "example"},
  };
  std::uint8_t number = 0;
  for (const auto& [kind, wire] : kinds) {
    SCOPED_TRACE(wire);
    EXPECT_EQ(static_cast<std::uint8_t>(kind), number);
    EXPECT_EQ(to_wire(kind), wire);
    EXPECT_EQ(from_wire(wire), kind);
    EXPECT_EQ(from_number(number), kind);
    ++number;
  }
  EXPECT_EQ(from_number(kDecideFromContent), std::nullopt);
  EXPECT_EQ(from_wire("Page"), std::nullopt);
}

TEST(ProjectEntries, HostProjection) {
  ProjectEntry page{"pages/a.html", EntryKind::Page, std::string(64, 'a'), std::nullopt};
  EXPECT_EQ(json::to_compact(to_json(page)).value(),
            R"({"path":"pages/a.html","kind":"page","token":")" + std::string(64, 'a') + R"("})");
  ProjectEntry frame{"pages/f.html", EntryKind::Frame, "t", "hero"};
  EXPECT_EQ(json::to_compact(to_json(frame)).value(),
            R"({"path":"pages/f.html","kind":"frame","token":"t","frameOf":"hero"})");
}

TEST(ProjectEntries, StampEquality) {
  const Stamp a{StampValue{10, 5, 100}};
  EXPECT_EQ(a, (Stamp{StampValue{10, 5, 100}}));
  EXPECT_NE(a, (Stamp{StampValue{10, 6, 100}}));  // nanoseconds differ
  EXPECT_NE(a, (Stamp{StampValue{11, 5, 100}}));
  EXPECT_NE(a, (Stamp{StampValue{10, 5, 101}}));
  EXPECT_NE(a, Stamp{});
  EXPECT_NE(Stamp{}, Stamp{});  // a missing stamp equals nothing, not even itself
}

TEST(ProjectEntries, StampOfWalkedItems) {
  test_support::TempFolder dir;
  dir.make_file("a.html", "12345");
  dir.make_link("link.html", "a.html");
  const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / "a.html").c_str(), times, 0), 0);

  std::map<std::string, Stamp> stamps;
  auto walked = fs::walk(dir.path(), [&](const fs::WalkEntry& e) {
    stamps[e.path] = stamp_of(e);
    return fs::Visit::Continue;
  });
  ASSERT_TRUE(walked.has_value());
  ASSERT_TRUE(stamps["a.html"].value.has_value());
  EXPECT_EQ(*stamps["a.html"].value, (StampValue{1'700'000'000, 123'456'789, 5}));
  // The link's own metadata, not its target's.
  ASSERT_TRUE(stamps["link.html"].value.has_value());
  EXPECT_EQ(stamps["link.html"].value->length, 6u);  // the length of the text "a.html"

  // Outside a visit the entry's folder is gone: no stamp.
  fs::WalkEntry stale;
  stale.path = "a.html";
  EXPECT_FALSE(stamp_of(stale).value.has_value());
}

// A comment document with one thread whose messages carry `messages` (the inside of the
// `messages` object).
std::string comment_document(std::string_view messages) {
  return R"({"version":1,"threads":{"t":{"anchor":{"fx":0,"fy":0,"fallback":{"x":0,"y":0}},)"
         R"("createdAt":"c","messages":{)" +
         std::string(messages) + "}}}}";
}

TEST(ProjectEntries, CommentPagesForAChangedFile) {
  test_support::TempFolder dir;
  const std::string_view author = R"("at":"a","body":"b","author":{"kind":"human","name":"n"})";
  const auto message = [&](std::string_view id, std::string_view keys) {
    return fmt::format(R"("{}":{{{},{}}})", id, author, keys);
  };
  dir.make_file(".nolda/comments/pages__a.html.json",
                comment_document(message("m1", R"("attachments":["attachments/p.png"])")));
  dir.make_file(".nolda/comments/pages__b__c.html.json",
                comment_document(message("m1", R"("attachments":[])") + "," +
                                 message("m2", R"("attachments":["attachments/p.png"],)"
                                               R"("drawing":"drawings/m.json")")));
  // Named only among the keys the reader does not know: no reference.
  dir.make_file(".nolda/comments/index.html.json",
                comment_document(message("m1", R"("note":"attachments/q.png")")));
  // Documents that cannot be read name nothing.
  dir.make_file(".nolda/comments/pages__bad.html.json",
                comment_document(message("m1", R"("attachments":["attachments/p.png"],"at":"")")));
  dir.make_link(".nolda/comments/pages__link.html.json", "pages__a.html.json");
  dir.make_file(".nolda/comments/attachments/p.png", "png");

  const struct {
    std::string_view rest;
    std::vector<std::string> pages;
  } cases[] = {
      {"attachments/p.png", {"pages/a.html", "pages/b/c.html"}},
      {"drawings/m.json", {"pages/b/c.html"}},
      {"attachments/q.png", {}},
      {"drawings/pages__a.html.json", {}},
      {"pages__b__c.html.json", {"pages/b/c.html"}},
      {"pages__missing.html.json", {"pages/missing.html"}},
      {"sub/x.json", {}},
      {"notes.txt", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    EXPECT_EQ(comment_pages_for(dir.path(), c.rest), c.pages);
  }
}

}  // namespace
}  // namespace nolda::project::entries
