#include "nolda/page/id_source.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nolda/page/node_id.hpp"

namespace nolda::page::id_source {
namespace {

TEST(IdSourceTest, SplitMixFromZeroGivesThePublishedSequence) {
  std::uint64_t state = 0;
  EXPECT_EQ(splitmix64(state), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(splitmix64(state), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(splitmix64(state), 0x06c45d188009454fULL);
  EXPECT_EQ(splitmix64(state), 0xf88bb8a8724c81ecULL);
}

TEST(IdSourceTest, SeededSourceStartsFromSplitMixWords) {
  const SeededIdSource source(0);
  EXPECT_EQ(source.debug_description(),
            "SeededIdSource { state: [0xe220a8397b1dcdaf, 0x6e789e6aa1b965f4, "
            "0x06c45d188009454f, 0xf88bb8a8724c81ec] }");
}

TEST(IdSourceTest, SeededSourceFollowsXoshiro256PlusPlus) {
  struct Case {
    std::uint64_t seed;
    std::vector<std::uint64_t> outputs;
  };
  const std::vector<Case> cases = {
      {0, {0x53175d61490b23dfULL, 0x61da6f3dc380d507ULL, 0x5c0fdf91ec9a7bfcULL}},
      {42, {0xd0764d4f4476689fULL, 0x519e4174576f3791ULL, 0xfbe07cfb0c24ed8cULL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const SeededIdSource source(c.seed);
    for (std::uint64_t expected : c.outputs) EXPECT_EQ(source.next_u64(), expected);
  }
}

TEST(IdSourceTest, SeededSourceReplaysItsIdsAndAdvancesThroughAConstReference) {
  const SeededIdSource a(42);
  const NodeIdSource& through_interface = a;
  EXPECT_EQ(through_interface.next_id(), "7e2mhc5jns");
  EXPECT_EQ(through_interface.next_id(), "r4n6wlrobs");
  EXPECT_EQ(through_interface.next_id(), "mm3jcgm74d");

  const SeededIdSource b(42);
  const SeededIdSource c(43);
  EXPECT_EQ(b.next_id(), "7e2mhc5jns");
  EXPECT_NE(c.next_id(), "7e2mhc5jns");
}

TEST(IdSourceTest, RandomSourceGivesValidDistinctIds) {
  const RandomIdSource source;
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = source.next_id();
    ASSERT_TRUE(page::node_id::validate(id).has_value()) << id;
    seen.insert(id);
  }
  // 50 random bits per id: a repeat among a thousand would point at a broken generator.
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(source.debug_description(), "RandomIdSource");
}

TEST(IdSourceTest, RandomSourceServesManyThreadsAtOnce) {
  const RandomIdSource source;
  constexpr int kThreads = 4;
  constexpr int kDraws = 200;
  std::vector<std::vector<std::string>> drawn(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&source, &drawn, t] {
        for (int i = 0; i < kDraws; ++i) drawn[t].push_back(source.next_id());
      });
    }
  }
  std::set<std::string> all;
  for (const auto& ids : drawn) {
    for (const std::string& id : ids) {
      EXPECT_TRUE(page::node_id::validate(id).has_value()) << id;
      all.insert(id);
    }
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kDraws));
}

}  // namespace
}  // namespace nolda::page::id_source
