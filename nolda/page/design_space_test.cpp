#include "nolda/page/design_space.hpp"

#include <gtest/gtest.h>

#include "nolda/tree/page.hpp"

namespace nolda::page::design_space {
namespace {

tree::page::Page read(std::string_view source) {
  ParseOutcome<tree::page::Page> out = tree::page::Page::parse(source);
  EXPECT_TRUE(out.value.has_value());
  return std::move(*out.value);
}

tree::NodeIndex node(const tree::page::Page& page, std::string_view id) {
  std::optional<tree::NodeIndex> n = page.document.node_by_id(id);
  EXPECT_TRUE(n.has_value()) << id;
  return n.value_or(0);
}

std::optional<std::string> id_of(const tree::page::Page& page, std::optional<tree::NodeIndex> n) {
  if (!n) return std::nullopt;
  return std::string(page.document.nodes[*n].id.value_or("?"));
}

TEST(DesignSpaceTest, TheFirstMarkedTemplateUnderTheRoot) {
  const tree::page::Page page = read(R"(<template data-node-id="plain"></template>
<template data-nolda-design-space="" data-node-id="space"><div data-node-id="item"><p data-node-id="p">text</p></div>
<!-- note --></template>
<template data-nolda-design-space data-node-id="second"></template>)");
  EXPECT_EQ(id_of(page, first_template(page.document)), "space");
  EXPECT_TRUE(is_top_level_template(page.document, node(page, "space")));
  EXPECT_TRUE(is_top_level_template(page.document, node(page, "second")));
  EXPECT_FALSE(is_top_level_template(page.document, node(page, "plain")));
  EXPECT_TRUE(is_direct_item(page.document, node(page, "item")));
  EXPECT_FALSE(is_direct_item(page.document, node(page, "p")));
  EXPECT_FALSE(is_direct_item(page.document, node(page, "space")));
  EXPECT_EQ(id_of(page, containing_item(page.document, node(page, "p"))), "item");
  EXPECT_EQ(id_of(page, containing_item(page.document, node(page, "item"))), "item");
  EXPECT_EQ(containing_item(page.document, node(page, "space")), std::nullopt);
  // The text inside the item has the item as its containing item; the comment between
  // items is no item.
  const tree::NodeIndex text = *page.document.nodes[node(page, "p")].first_child;
  EXPECT_EQ(id_of(page, containing_item(page.document, text)), "item");
  EXPECT_FALSE(is_direct_item(page.document, text));
  for (tree::NodeIndex i = 0; i < page.document.size(); ++i) {
    if (page.document.nodes[i].kind == tree::NodeKind::Comment) {
      EXPECT_FALSE(is_direct_item(page.document, i));
      EXPECT_EQ(containing_item(page.document, i), std::nullopt);
    }
  }
}

TEST(DesignSpaceTest, OnlyDirectlyUnderTheRoot) {
  struct Case {
    const char* page;
    std::optional<std::string> space;
  };
  const Case cases[] = {
      {R"(<html><body><template data-nolda-design-space data-node-id="t"></template></body></html>)",
       "t"},
      {R"(<div><template data-nolda-design-space data-node-id="t"></template></div>)",
       std::nullopt},
      {R"(<html><body><div><template data-nolda-design-space></template></div></body></html>)",
       std::nullopt},
      {R"(<div data-nolda-design-space></div>)", std::nullopt},
      {R"(<template data-nolda-design-spaces></template>)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const tree::page::Page page = read(c.page);
    EXPECT_EQ(id_of(page, first_template(page.document)), c.space);
  }
}

TEST(DesignSpaceTest, NestedTemplatesHoldNoItems) {
  const tree::page::Page page = read(R"(<div data-node-id="outer"><template data-nolda-design-space>
<section data-node-id="inner"><b data-node-id="b"></b></section></template></div>)");
  EXPECT_FALSE(is_direct_item(page.document, node(page, "inner")));
  EXPECT_EQ(containing_item(page.document, node(page, "b")), std::nullopt);
  EXPECT_FALSE(is_direct_item(page.document, 5000));
  EXPECT_FALSE(is_top_level_template(page.document, 5000));
  EXPECT_EQ(containing_item(page.document, 5000), std::nullopt);
}

}  // namespace
}  // namespace nolda::page::design_space
