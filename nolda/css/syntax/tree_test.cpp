#include "nolda/css/syntax/tree.hpp"

#include <gtest/gtest.h>

#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::syntax {
namespace {

TEST(CssTree, RangesAndLinks) {
  const std::string_view src = "/*c*/ a { b : c ; }\n";
  const Tree tree = parse_stylesheet(src);
  ASSERT_EQ(check_invariants(tree), std::nullopt);
  // Stylesheet, RuleList, QualifiedRule ...
  EXPECT_EQ(tree.root().kind, NodeKind::Stylesheet);
  EXPECT_EQ(tree.full(0), (Span{0, 20}));
  const NodeId rule = 2;
  EXPECT_EQ(tree.node(rule).kind, NodeKind::QualifiedRule);
  EXPECT_EQ(tree.range(rule), (Span{6, 19}));
  EXPECT_EQ(tree.full(rule), (Span{0, 20}));
  EXPECT_EQ(tree.node(rule).parent, 1u);
  const std::vector<NodeId> kids = tree.children(rule);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(tree.node(kids[0]).kind, NodeKind::Prelude);
  EXPECT_EQ(tree.text_of(kids[0]), "a");
  EXPECT_EQ(tree.node(kids[1]).kind, NodeKind::Block);
  EXPECT_EQ(tree.text_of(kids[1]), "{ b : c ; }");
  EXPECT_EQ(*tree.node(kids[1]).last_token(), tree.node(rule).end_token - 1);
}

TEST(CssTree, EmptyNodeSitsBeforeTheNextToken) {
  const std::string_view src = "a{b: }";
  const Tree tree = parse_stylesheet(src);
  ASSERT_EQ(check_invariants(tree), std::nullopt);
  bool seen = false;
  walk(tree, [&](NodeId id) {
    if (tree.node(id).kind != NodeKind::Value) return;
    seen = true;
    EXPECT_TRUE(tree.node(id).empty());
    EXPECT_EQ(tree.range(id), Span::empty_at(5));
    EXPECT_EQ(tree.node(id).last_token(), std::nullopt);
  });
  EXPECT_TRUE(seen);
}

TEST(CssTree, InvariantCheckCatchesBreaks) {
  const Tree good = parse_stylesheet("a{b:c}");
  ASSERT_EQ(check_invariants(good), std::nullopt);
  {
    Tree t = good;
    t.nodes[3].parent = 0;
    EXPECT_NE(check_invariants(t), std::nullopt);
  }
  {
    // The last node unlinked from its parent but still naming it.
    Tree t = good;
    const NodeId last = static_cast<NodeId>(t.nodes.size() - 1);
    const NodeId parent = t.nodes[last].parent;
    if (t.nodes[parent].first_child == last) {
      t.nodes[parent].first_child = kNoNode;
    } else {
      for (NodeId c = t.nodes[parent].first_child; c != kNoNode; c = t.nodes[c].next_sibling)
        if (t.nodes[c].next_sibling == last) t.nodes[c].next_sibling = kNoNode;
    }
    EXPECT_NE(check_invariants(t), std::nullopt);
  }
  {
    Tree t = good;
    // Ranges come from the tokens: a token past the end of the source puts them outside it.
    t.tokens[t.nodes[2].end_token - 1].end = static_cast<ByteOffset>(t.source.size() + 1);
    EXPECT_NE(check_invariants(t), std::nullopt);
  }
  {
    Tree t = good;
    t.nodes[2].end_token = static_cast<std::uint32_t>(t.tokens.size() + 1);
    EXPECT_NE(check_invariants(t), std::nullopt);
  }
}

TEST(CssTree, KindGroups) {
  EXPECT_TRUE(is_bogus(NodeKind::BogusRule));
  EXPECT_TRUE(is_bogus(NodeKind::Bogus));
  EXPECT_FALSE(is_bogus(NodeKind::QualifiedRule));
  EXPECT_TRUE(is_list(NodeKind::DeclarationList));
  EXPECT_FALSE(is_list(NodeKind::Block));
  EXPECT_STREQ(to_wire(NodeKind::DeclarationItem), "declaration-item");
}

}  // namespace
}  // namespace nolda::css::syntax
