#include "nolda/page/artboard.hpp"

#include <gtest/gtest.h>

#include "nolda/tree/page.hpp"

namespace nolda::page::artboard {
namespace {

tree::page::Page read(std::string_view source) {
  ParseOutcome<tree::page::Page> out = tree::page::Page::parse(source);
  EXPECT_TRUE(out.value.has_value());
  return std::move(*out.value);
}

// The ids of the elements that are top-level artboards, in document order.
std::string artboards(const tree::page::Page& page) {
  std::string out;
  for (tree::NodeIndex i = 0; i < page.document.size(); ++i) {
    if (!is_top_level_artboard(page.document, i)) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(page.document.nodes[i].id.value_or("?"));
  }
  return out;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += (out.empty() ? "" : " ") + id;
  return out;
}

TEST(ArtboardTest, TopLevelOnly) {
  struct Case {
    const char* page;
    const char* artboards;
    const char* ids;
  };
  const Case cases[] = {
      // A fragment: the top level is the document node's children.
      {R"(<section data-artboard data-node-id="a"></section><p data-node-id="p"></p>
<div data-artboard="x" data-node-id="b"><div data-artboard data-node-id="c"></div></div>
<div data-artboard></div>)",
       "a b ?", "a b"},
      // Under body; an artboard nested in another element is not top-level.
      {R"(<html><body><main data-artboard data-node-id="m"></main>
<div><section data-artboard data-node-id="n"></section></div></body></html>)",
       "m", "m"},
      // Under html when there is no body.
      {R"(<html><section data-artboard data-node-id="h"></section></html>)", "h", "h"},
      // The attribute name must be exactly data-artboard.
      {R"(<section data-artboards data-node-id="x"></section><i data-art data-node-id="y"></i>)",
       "", ""},
      // Written in upper case, the tree keeps attribute names in lower case.
      {R"(<section DATA-ARTBOARD data-node-id="u"></section>)", "u", "u"},
      {R"(<p>no boards</p>)", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const tree::page::Page page = read(c.page);
    EXPECT_EQ(artboards(page), c.artboards);
    EXPECT_EQ(joined(top_level_artboard_ids(page.document)), c.ids);
  }
}

TEST(ArtboardTest, OutsideTheDocument) {
  const tree::page::Page page = read(R"(<section data-artboard data-node-id="a"></section>)");
  EXPECT_FALSE(is_top_level_artboard(page.document, 0));
  EXPECT_FALSE(is_top_level_artboard(page.document, 1000));
}

}  // namespace
}  // namespace nolda::page::artboard
