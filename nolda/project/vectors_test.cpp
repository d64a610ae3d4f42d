#include "nolda/project/vectors.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "nolda/hash/hash.hpp"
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
  std::map<std::string, entries::ProjectEntry, std::less<>> listed;
  VectorStamps stamps;
  ASSERT_TRUE(scan(dir.path(), vectors_on(), {}, listed, stamps).has_value());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed.at("vectors/a.svg").token, hash::blake3_hex("<svg/>"));
  EXPECT_EQ(listed.at("vectors/a.svg").kind, entries::EntryKind::Vector);
  const std::string big_token = listed.at("vectors/big.svg").token;
  EXPECT_EQ(big_token.size(), 64u);
  EXPECT_NE(big_token, hash::blake3_hex(std::string(kMaxVectorBytes + 1, 'x')));

  // Unchanged stamps are trusted: a remembered hash is taken as it is, the file unread.
  VectorStamps previous = stamps;
  previous.at("vectors/a.svg").hash = std::string(64, 'f');
  std::map<std::string, entries::ProjectEntry, std::less<>> again;
  VectorStamps next;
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
