#include "nolda/project/vectors.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "nolda/hash/hash.hpp"
#include "nolda/project/project.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::vectors {
namespace {

config::ProjectConfig vectors_on() {
  config::ProjectConfig config = config::default_project_config();
  config.vectors = "vectors/**/*.svg";
  config.vectors_root = "vectors";
  return config;
}

std::vector<std::string> paths_of(const std::vector<FoundVector>& files) {
  std::vector<std::string> paths;
  for (const FoundVector& file : files) paths.push_back(file.path);
  return paths;
}

TEST(VectorDocuments, FoundInTheProjectAndEverySpaceNeverThroughALink) {
  test_support::TempFolder dir;
  dir.make_file("vectors/a.svg", "<svg/>");
  dir.make_file("vectors/deep/b.svg", "<svg/>");
  dir.make_file("vectors/notes.txt", "x");
  dir.make_file("marketing/vectors/c.svg", "<svg/>");
  dir.make_file("elsewhere/d.svg", "<svg/>");
  dir.make_link("vectors/linked", "../elsewhere");
  dir.make_link("vectors/e.svg", "../elsewhere/d.svg");
  dir.make_folder("docs/pages");
  dir.make_link("docs/vectors", "../elsewhere");  // a space whose folder is a link
  const auto files = found(dir.path(), vectors_on());
  ASSERT_TRUE(files.has_value()) << files.error().to_string();
  EXPECT_EQ(paths_of(*files), (std::vector<std::string>{"vectors/a.svg", "vectors/deep/b.svg",
                                                        "marketing/vectors/c.svg"}));
  EXPECT_TRUE(matches_vectors_glob(vectors_on(), "marketing/vectors/x.svg"));
  EXPECT_FALSE(matches_vectors_glob(vectors_on(), "pages/x.svg"));
}

TEST(VectorDocuments, SwitchedOffFindsAndMatchesNothing) {
  test_support::TempFolder dir;
  dir.make_file("vectors/a.svg", "<svg/>");
  config::ProjectConfig config = vectors_on();
  config.vectors_root.reset();
  EXPECT_FALSE(matcher(config).has_value());
  EXPECT_FALSE(matches_vectors_glob(config, "vectors/a.svg"));
  const auto files = found(dir.path(), config);
  ASSERT_TRUE(files.has_value());
  EXPECT_TRUE(files->empty());
  const auto open = open_all(dir.path(), config);
  ASSERT_TRUE(open.has_value());
  EXPECT_TRUE(open->empty());
}

TEST(VectorDocuments, ReadOnlyWithinTheLimitAndNeverThroughALink) {
  test_support::TempFolder dir;
  dir.make_file("vectors/full.svg", std::string(kMaxVectorBytes, 'x'));
  dir.make_file("vectors/over.svg", std::string(kMaxVectorBytes + 1, 'x'));
  dir.make_file("elsewhere/d.svg", "<svg/>");
  dir.make_link("vectors/link.svg", "../elsewhere/d.svg");
  dir.make_link("vectors/in", "../elsewhere");
  dir.make_folder("vectors/folder.svg");
  ASSERT_EQ(::mkfifo((dir / "vectors/pipe.svg").c_str(), 0644), 0);

  EXPECT_EQ(std::get<Text>(read_plain(dir.path(), "vectors/full.svg")).bytes.size(),
            kMaxVectorBytes);
  EXPECT_EQ(read_plain(dir.path(), "vectors/over.svg"), VectorRead(TooLarge{kMaxVectorBytes + 1}));
  for (const char* refused :
       {"vectors/link.svg", "vectors/in/d.svg", "vectors/folder.svg", "vectors/pipe.svg",
        "vectors/missing.svg", "../x.svg", "vectors//full.svg", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(read_plain(dir.path(), refused), VectorRead(Unreadable{}));
  }
  // A root reached through a link is refused too.
  dir.make_link("alias", ".");
  EXPECT_EQ(read_plain(dir / "alias", "vectors/full.svg"), VectorRead(Unreadable{}));

  const auto open = open_all(dir.path(), vectors_on());
  ASSERT_TRUE(open.has_value());
  ASSERT_EQ(open->size(), 1u);
  EXPECT_EQ(open->begin()->first, "vectors/full.svg");
  EXPECT_EQ(open->begin()->second.revision, 0u);
}

TEST(VectorDocuments, ScanHashesWhatChangedAndReusesWhatDidNot) {
  test_support::TempFolder dir;
  dir.make_file("vectors/a.svg", "<svg/>");
  dir.make_file("vectors/big.svg", std::string(kMaxVectorBytes + 1, 'x'));
  entries::EntryMap listed;
  entries::KnownMap stamps;
  ASSERT_TRUE(scan(dir.path(), vectors_on(), {}, listed, stamps).has_value());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed.at("vectors/a.svg").token, hash::blake3_hex("<svg/>"));
  EXPECT_EQ(listed.at("vectors/a.svg").kind, entries::EntryKind::Vector);
  const std::string big_token = listed.at("vectors/big.svg").token;
  EXPECT_EQ(big_token.size(), 64u);
  EXPECT_NE(big_token, hash::blake3_hex(std::string(kMaxVectorBytes + 1, 'x')));

  // Unchanged stamps are trusted: a remembered hash is taken as it is, the file unread.
  entries::KnownMap previous = stamps;
  previous.at("vectors/a.svg").token = std::string(64, 'f');
  entries::EntryMap again;
  entries::KnownMap next;
  ASSERT_TRUE(scan(dir.path(), vectors_on(), previous, again, next).has_value());
  EXPECT_EQ(again.at("vectors/a.svg").token, std::string(64, 'f'));
  EXPECT_EQ(again.at("vectors/big.svg").token, big_token);

  // A changed length is read again.
  dir.make_file("vectors/a.svg", "<svg></svg>");
  ASSERT_TRUE(scan(dir.path(), vectors_on(), previous, again, next).has_value());
  EXPECT_EQ(again.at("vectors/a.svg").token, hash::blake3_hex("<svg></svg>"));
}

}  // namespace
}  // namespace nolda::project::vectors

namespace nolda::project::vectors {
namespace {

Project vector_project(const test_support::TempFolder& dir) {
  Project project;
  project.root = dir.path();
  project.config = vectors_on();
  auto open = open_all(dir.path(), project.config);
  EXPECT_TRUE(open.has_value());
  project.vectors = std::move(*open);
  return project;
}

TEST(VectorChanges, DocumentsFollowTheirFiles) {
  test_support::TempFolder dir;
  dir.make_file("vectors/a.svg", "<svg/>");
  Project project = vector_project(dir);
  ASSERT_TRUE(project.vectors.contains("vectors/a.svg"));

  // The engine's own write coming back is no event.
  session::document::DocumentSession& session = project.vectors.at("vectors/a.svg");
  session.source = "<svg id='x'/>";
  session.own_write = "<svg id='x'/>";
  session.undo.push_back({});
  dir.make_file("vectors/a.svg", "<svg id='x'/>");
  auto echo = reconcile_vector(project, "vectors/a.svg");
  ASSERT_TRUE(echo.has_value());
  EXPECT_FALSE(echo->has_value());
  EXPECT_FALSE(session.own_write.has_value());

  // Another program's edit replaces the source and the history, under a new id.
  const std::uint64_t before = session.id;
  dir.make_file("vectors/a.svg", "<svg id='theirs'/>");
  auto changed = vector_event(project, "vectors/a.svg");
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(*changed, events::ProjectEvent(events::VectorDocument{"vectors/a.svg", true,
                                                                  events::VectorChange::Changed}));
  EXPECT_TRUE(session.undo.empty());
  EXPECT_NE(session.id, before);
  EXPECT_EQ(session.revision, 1u);

  // Growing past the limit closes it; a new file opens one.
  dir.make_file("vectors/a.svg", std::string(kMaxVectorBytes + 1, ' '));
  auto closed = vector_event(project, "vectors/a.svg");
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(std::get<events::VectorDocument>(*closed).vector_state, events::VectorChange::Closed);
  EXPECT_FALSE(project.vectors.contains("vectors/a.svg"));
  dir.make_file("vectors/b.svg", "<svg/>");
  auto opened = vector_event(project, "vectors/b.svg");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(std::get<events::VectorDocument>(*opened).vector_state, events::VectorChange::Opened);

  // A path the pattern does not take gives the plain path event once the entries are told.
  EXPECT_TRUE(project.entries_changed);
  auto told = vector_event(project, "pages/x.svg");
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(*told, events::ProjectEvent(events::EntriesChanged{}));
  auto other = vector_event(project, "pages/x.svg");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(*other, events::path_event("pages/x.svg"));
}

TEST(VectorChanges, NoMoreThanTheLimitOpenAndAssetsReportTheirChange) {
  test_support::TempFolder dir;
  dir.make_file("vectors/new.svg", "<svg/>");
  dir.make_file("assets/logo.svg", "<svg/>");
  Project project = vector_project(dir);
  project.vectors.erase("vectors/new.svg");
  for (std::size_t i = 0; i < kMaxOpenVectors; ++i) {
    project.vectors.emplace("vectors/filler" + std::to_string(i) + ".svg",
                            session::document::DocumentSession{});
  }
  auto full = reconcile_vector(project, "vectors/new.svg");
  ASSERT_TRUE(full.has_value());
  EXPECT_FALSE(full->has_value());

  Project assets = vector_project(dir);
  assets.vectors.emplace("assets/logo.svg", session::document::DocumentSession::open("<svg/>"));
  dir.make_file("assets/logo.svg", "<svg id='new'/>");
  auto answer = synced(assets, "assets/logo.svg");
  ASSERT_TRUE(answer.has_value());
  ASSERT_GE(answer->size(), 2u);
  EXPECT_TRUE(std::holds_alternative<events::VectorDocument>((*answer)[0]));
  EXPECT_EQ((*answer)[1], events::ProjectEvent(events::AssetChanged{"assets/logo.svg"}));
}

}  // namespace
}  // namespace nolda::project::vectors
