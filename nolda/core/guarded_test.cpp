#include "nolda/core/guarded.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace nolda {
namespace {

static_assert(!std::is_copy_constructible_v<Guarded<int>>);
static_assert(!std::is_move_constructible_v<Guarded<int>>);
static_assert(!std::is_copy_assignable_v<Guarded<int>>);
static_assert(!std::is_copy_constructible_v<Guarded<int>::Guard<int>>);
static_assert(std::is_move_constructible_v<Guarded<int>::Guard<int>>);
// A const Guarded gives read-only access.
static_assert(std::is_same_v<decltype(*std::declval<const Guarded<int>&>().lock()), const int&>);
static_assert(std::is_same_v<decltype(*std::declval<Guarded<int>&>().lock()), int&>);

TEST(Guarded, LockGivesTheValue) {
  Guarded<std::map<std::string, int>> counts;
  {
    auto g = counts.lock();
    (*g)["a"] = 1;
    g->emplace("b", 2);
  }
  {
    auto g = counts.lock();
    EXPECT_EQ(g->size(), 2u);
    EXPECT_EQ(g->at("b"), 2);
  }
  const auto& read_only = counts;
  EXPECT_EQ(read_only.lock()->at("a"), 1);
}

TEST(Guarded, WithRunsUnderTheLockAndGivesTheResult) {
  Guarded<std::vector<int>> values(std::vector<int>{1, 2});
  values.with([](std::vector<int>& v) { v.push_back(3); });
  EXPECT_EQ(values.with([](const std::vector<int>& v) { return v.size(); }), 3u);
  const Guarded<std::vector<int>>& read_only = values;
  std::vector<int> copy = read_only.with([](const std::vector<int>& v) { return v; });
  EXPECT_EQ(copy, (std::vector<int>{1, 2, 3}));
}

TEST(Guarded, BuildsInPlaceAndHoldsMoveOnlyValues) {
  Guarded<std::string> s(std::in_place, 3, 'x');
  EXPECT_EQ(*s.lock(), "xxx");

  Guarded<std::unique_ptr<int>> p(std::make_unique<int>(4));
  std::unique_ptr<int> taken = p.with([](std::unique_ptr<int>& q) { return std::move(q); });
  EXPECT_EQ(*taken, 4);
  EXPECT_EQ(*p.lock(), nullptr);
}

TEST(Guarded, LockIsReleasedWhenTheGuardGoes) {
  Guarded<int> n(0);
  for (int i = 0; i < 3; ++i) ++*n.lock();  // each guard lives to the end of its statement
  EXPECT_EQ(*n.lock(), 3);

  // A moved guard keeps holding; the lock goes with the last one.
  auto outer = n.lock();
  {
    auto inner = std::move(outer);
    *inner = 10;
  }
  EXPECT_EQ(*n.lock(), 10);  // would deadlock if the moved-from guard still held it

  // Move assignment releases what the target held before. (Always m before n, so the
  // order of taking the two locks stays the same throughout.)
  Guarded<int> m(1);
  auto b = m.lock();
  auto a = n.lock();
  a = std::move(b);  // n is released here, m stays held by a
  EXPECT_EQ(*a, 1);
  EXPECT_EQ(*n.lock(), 10);
}

TEST(Guarded, WithReleasesTheLockWhenFnThrows) {
  Guarded<int> n(5);
  EXPECT_THROW(n.with([](int& v) -> int {
    v = 6;
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_EQ(*n.lock(), 6);
}

// Many threads change a plain (non-atomic) state; each change checks that nobody else is
// inside at the same time, and the totals must come out exact.
TEST(Guarded, SerialisesThreads) {
  struct State {
    long counter = 0;
    std::vector<int> log;
  };
  Guarded<State> state;
  std::atomic<int> inside = 0;
  std::atomic<int> overlaps = 0;
  constexpr int kThreads = 8;
  constexpr int kRounds = 5000;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRounds; ++i) {
          auto enter = [&] {
            if (inside.fetch_add(1) != 0) ++overlaps;
          };
          auto leave = [&] { inside.fetch_sub(1); };
          if (i % 2 == 0) {
            state.with([&](State& s) {
              enter();
              ++s.counter;
              s.log.push_back(t);
              leave();
            });
          } else {
            auto g = state.lock();
            enter();
            g->counter += 1;
            g->log.push_back(t);
            leave();
          }
        }
      });
  }
  EXPECT_EQ(overlaps, 0);
  auto g = state.lock();
  EXPECT_EQ(g->counter, long{kThreads} * kRounds);
  EXPECT_EQ(g->log.size(), static_cast<std::size_t>(kThreads * kRounds));
}

}  // namespace
}  // namespace nolda
