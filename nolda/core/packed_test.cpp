#include "nolda/core/packed.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace nolda::packed {
namespace {

struct Pair {
  std::uint32_t a = 7;
  std::uint32_t b = 0;
  bool operator==(const Pair&) const = default;
};

TEST(PackedArray, GrowsKeepsAndCopies) {
  Array<Pair> list;
  EXPECT_TRUE(list.empty());
  // Past `kLargeBlockBytes`, so the block is advised on the way.
  for (std::uint32_t i = 0; i < 1'000'000; ++i) list.push_back(Pair{i, i * 3});
  ASSERT_EQ(list.size(), 1'000'000u);
  ASSERT_GE(list.size() * sizeof(Pair), kLargeBlockBytes);
  for (std::uint32_t i = 0; i < list.size(); i += 997) EXPECT_EQ(list[i], (Pair{i, i * 3}));
  EXPECT_EQ(list.back(), (Pair{999'999, 2'999'997}));

  // Copies are deep and compare equal until one changes.
  Array<Pair> copy = list;
  EXPECT_EQ(copy, list);
  copy[5].b = 1;
  EXPECT_NE(copy, list);
  EXPECT_EQ(list[5].b, 15u);
  copy = list;
  EXPECT_EQ(copy, list);

  // Moving hands the block over and leaves the source empty.
  Array<Pair> moved = std::move(copy);
  EXPECT_EQ(moved, list);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined

  // Shrinking keeps the records; growing by resize value-initialises the new ones.
  list.resize(3);
  list.shrink_to_fit();
  EXPECT_EQ(list.capacity(), 3u);
  EXPECT_EQ(list, (Array<Pair>{{0, 0}, {1, 3}, {2, 6}}));
  list.resize(5);
  EXPECT_EQ(list[4], Pair{});
  EXPECT_EQ(list.emplace_back(), Pair{});
  list.pop_back();
  list.clear();
  list.shrink_to_fit();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.capacity(), 0u);
}

}  // namespace
}  // namespace nolda::packed
