#include "nolda/scene/scene.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nolda::scene {
namespace {

TEST(SceneRoot, TellsSceneRootsFromOtherTopLevels) {
  struct Case {
    const char* source;
    bool scene;
  };
  const Case cases[] = {
      {R"(<main data-nolda-scene><mesh></mesh></main>)", true},
      {R"(<!-- lead --> <main data-nolda-scene="no"></main>
)",
       true},
      {R"(<main data-nolda-scene></main><div></div>)", false},
      {R"(<div data-nolda-scene></div>)", false},
      {R"(<main></main>)", false},
      {R"(<section></section><main data-nolda-scene></main>)", false},
      {"", false},
      {"just text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto outcome = tree::page::Page::parse(c.source);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(scene_root(*outcome.value).has_value(), c.scene);
    EXPECT_EQ(bytes_are_scene(c.source), c.scene);
  }
}

TEST(SceneRoot, RootIsTheMarkedMain) {
  auto outcome = tree::page::Page::parse(R"(<main data-nolda-scene id="s"></main>)");
  ASSERT_TRUE(outcome.value);
  auto root = scene_root(*outcome.value);
  ASSERT_TRUE(root);
  EXPECT_EQ(outcome.value->document.node(*root).name(), "main");
}

TEST(BytesAreScene, NotUtf8IsNeverAScene) {
  EXPECT_FALSE(bytes_are_scene(std::string("<main data-nolda-scene>\xff</main>")));
}

TEST(BytesAreScene, UncleanPageNeedOnlyBeginWithTheMarkedMain) {
  // An unclosed comment makes the read unclean.
  const std::string source = R"(<main data-nolda-scene></main><div></div><!-- open)";
  auto outcome = tree::page::Page::parse(source);
  ASSERT_TRUE(outcome.value);
  ASSERT_FALSE(outcome.value->clean);
  EXPECT_FALSE(scene_root(*outcome.value));
  EXPECT_TRUE(bytes_are_scene(source));
}

}  // namespace
}  // namespace nolda::scene
