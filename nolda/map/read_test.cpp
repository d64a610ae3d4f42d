#include "nolda/map/read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nolda::map::read {
namespace {

struct RootCase {
  std::string source;
  bool map;
};

TEST(MapRoot, OnlyASingleMarkedMainCounts) {
  const RootCase cases[] = {
      {R"(<main data-nolda-map data-node-id="m"></main>)", true},
      {R"(<html><body><main data-nolda-map></main></body></html>)", true},
      {"<!-- a note --> <main data-nolda-map></main>\n", true},
      // A frame page's head links stand before its root and do not count.
      {R"(<link rel="stylesheet" href="a.css"><main data-nolda-frame data-nolda-map></main>)",
       true},
      // Links before an unmarked main are elements like any other.
      {R"(<link rel="stylesheet" href="a.css"><main data-nolda-map></main>)", false},
      {R"(<main data-nolda-map></main><p></p>)", false},
      {R"(<div></div><main data-nolda-map></main>)", false},
      {R"(<main data-nolda-animation></main>)", false},
      {R"(<section data-nolda-map></section>)", false},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.source);
    ParseOutcome<tree::page::Page> outcome = tree::page::Page::parse(c.source);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(map_root(*outcome.value).has_value(), c.map);
  }
}

}  // namespace
}  // namespace nolda::map::read
