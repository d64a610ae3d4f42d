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

}  // namespace
}  // namespace nolda::project::entries
