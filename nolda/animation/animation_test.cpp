#include "nolda/animation/animation.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nolda::animation {
namespace {

struct RootCase {
  std::string source;
  bool composition;
};

TEST(AnimationRoot, OnlyASingleMarkedMainCounts) {
  const RootCase cases[] = {
      {R"(<main data-nolda-animation data-node-id="a"></main>)", true},
      {R"(<html><body><main data-nolda-animation></main></body></html>)", true},
      {R"(<title>t</title><link rel="x"><meta charset="utf-8"><style data-nolda-motion>a{}</style>)"
       R"(<main data-nolda-animation></main>)",
       true},
      {"text around <main data-nolda-animation></main><!-- note -->", true},
      // A style without the motion mark is content of its own.
      {R"(<style>a{}</style><main data-nolda-animation></main>)", false},
      {R"(<main data-nolda-animation></main><div></div>)", false},
      {R"(<main></main>)", false},
      {R"(<section data-nolda-animation></section>)", false},
      {R"(<main data-nolda-map></main>)", false},
      {"", false},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.source);
    ParseOutcome<tree::page::Page> outcome = tree::page::Page::parse(c.source);
    ASSERT_TRUE(outcome.value);
    const std::optional<tree::NodeIndex> root = animation_root(*outcome.value);
    EXPECT_EQ(root.has_value(), c.composition);
    if (root) {
      EXPECT_EQ(outcome.value->document.node(*root).name(), "main");
    }
  }
}

}  // namespace
}  // namespace nolda::animation
