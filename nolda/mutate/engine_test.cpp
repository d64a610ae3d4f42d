#include "nolda/mutate/engine.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "nolda/page/node_id.hpp"

namespace nolda::mutate::engine {
namespace {

TEST(EngineTest, NewEngineHasTheDefaults) {
  const Engine engine = Engine::make();
  EXPECT_EQ(engine.id_source().debug_description(), "RandomIdSource");
  EXPECT_TRUE(engine.wanted_ids.empty());
  EXPECT_EQ(engine.indent_kind, IndentKind::Spaces);
  EXPECT_EQ(engine.indent_width, 2);
  EXPECT_EQ(engine.attribute_quote, tree::Quote::Double);
  EXPECT_TRUE(page::node_id::validate(engine.id_source().next_id()).has_value());
}

TEST(EngineTest, ReplacingTheIdSourceKeepsTheRestAndLeavesTheOriginalAlone) {
  Engine base;
  base.attribute_quote = tree::Quote::Single;
  const Engine seeded = base.with_id_source(std::make_shared<page::id_source::SeededIdSource>(42));
  EXPECT_EQ(seeded.id_source().next_id(), "7e2mhc5jns");
  EXPECT_EQ(seeded.attribute_quote, tree::Quote::Single);
  EXPECT_EQ(base.id_source().debug_description(), "RandomIdSource");

  // A null source is no source: the engine keeps the one it had.
  const Engine same = seeded.with_id_source(nullptr);
  EXPECT_EQ(same.id_source().next_id(), "r4n6wlrobs");
}

TEST(EngineTest, CopiesShareOneSeededSequence) {
  const Engine a = Engine().with_id_source(std::make_shared<page::id_source::SeededIdSource>(42));
  const Engine b = a;
  EXPECT_EQ(a.id_source().next_id(), "7e2mhc5jns");
  EXPECT_EQ(b.id_source().next_id(), "r4n6wlrobs");
}

TEST(EngineTest, WantedIdsAreReplacedWhole) {
  const Engine a = Engine().with_wanted_ids({{"aaaaaaaaaa", "bbbbbbbbbb"}});
  const Engine b = a.with_wanted_ids({{"cccccccccc", "dddddddddd"}});
  EXPECT_EQ(a.wanted_ids.size(), 1u);
  ASSERT_EQ(b.wanted_ids.size(), 1u);
  EXPECT_EQ(b.wanted_ids.at("cccccccccc"), "dddddddddd");
}

}  // namespace
}  // namespace nolda::mutate::engine
