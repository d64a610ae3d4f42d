#include "nolda/mutate/mutation.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/tree/page.hpp"

namespace nolda::mutate::mutation {
namespace {

tree::page::Page read(std::string_view source) {
  ParseOutcome<tree::page::Page> out = tree::page::Page::parse(source);
  EXPECT_TRUE(out.value.has_value());
  return std::move(*out.value);
}

TEST(NodeAddressTest, TextForm) {
  EXPECT_EQ(NodeAddress::id("ab12").to_string(), "#ab12");
  EXPECT_EQ(NodeAddress::index(0).to_string(), "node 0");
  EXPECT_EQ(NodeAddress::index(4294967295u).to_string(), "node 4294967295");
  EXPECT_EQ(fmt::format("{}", NodeAddress::index(12)), "node 12");
  EXPECT_EQ(NodeAddress::id("").to_string(), "#");
}

TEST(NodeAddressTest, Equality) {
  std::string owned = "a1";
  EXPECT_EQ(NodeAddress::id(owned), NodeAddress::id(std::string_view("a1")));
  EXPECT_EQ(NodeAddress::id(std::move(owned)), NodeAddress::id("a1"));
  EXPECT_NE(NodeAddress::id("a1"), NodeAddress::id("A1"));
  EXPECT_EQ(NodeAddress::index(3), NodeAddress::index(3));
  EXPECT_NE(NodeAddress::index(3), NodeAddress::index(4));
  // The id "3" and the index 3 are different addresses, even when they reach one node.
  EXPECT_NE(NodeAddress::id("3"), NodeAddress::index(3));
  EXPECT_TRUE(NodeAddress::id("x").is_id());
  EXPECT_TRUE(NodeAddress::index(1).is_index());
}

TEST(NodeAddressTest, OfPrefersIds) {
  const tree::page::Page page =
      read(R"(<div data-node-id="d1"><p>text</p><span data-node-id="  ">x</span></div>)");
  const tree::Document& doc = page.document;
  ASSERT_GE(doc.size(), 6u);
  for (tree::NodeIndex i = 0; i < doc.size(); ++i) {
    SCOPED_TRACE(i);
    const NodeAddress a = NodeAddress::of(doc, i);
    if (doc.nodes[i].id) {
      EXPECT_EQ(a, NodeAddress::id(*doc.nodes[i].id));
    } else {
      EXPECT_EQ(a, NodeAddress::index(i));
    }
    // Whatever it stores, the address leads back to the node.
    Result<tree::NodeRef, MutateError> back = a.resolve(doc);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->index(), i);
  }
  EXPECT_EQ(NodeAddress::of(doc, 1), NodeAddress::id("d1"));
  // Past the end of the node list.
  const auto past = static_cast<tree::NodeIndex>(doc.size());
  EXPECT_EQ(NodeAddress::of(doc, past), NodeAddress::index(past));
  EXPECT_EQ(NodeAddress::of(doc.nodes, 4000000000u), NodeAddress::index(4000000000u));
}

TEST(NodeAddressTest, Resolve) {
  const tree::page::Page page = read(
      R"(<section data-node-id="s"><p data-node-id="dup">one</p><p data-node-id="dup">two</p></section>)");
  const tree::Document& doc = page.document;

  Result<tree::NodeRef, MutateError> root = NodeAddress::index(0).resolve(doc);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->index(), 0u);
  EXPECT_EQ(root->kind(), tree::NodeKind::Root);

  Result<tree::NodeRef, MutateError> section = NodeAddress::id("s").resolve(doc);
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(section->name(), "section");

  // An id that two elements carry gives the one the document's id map holds: the first.
  Result<tree::NodeRef, MutateError> dup = NodeAddress::id("dup").resolve(doc);
  ASSERT_TRUE(dup.has_value());
  ASSERT_EQ(doc.node_by_id("dup"), dup->index());
  EXPECT_EQ(page.text(dup->span()), R"(<p data-node-id="dup">one</p>)");

  struct Miss {
    NodeAddress address;
    std::string sentence;
  };
  const std::vector<Miss> misses = {
      {NodeAddress::id("ab12"), "no node at #ab12"},
      {NodeAddress::id("S"), "no node at #S"},
      {NodeAddress::index(static_cast<tree::NodeIndex>(doc.size())),
       fmt::format("no node at node {}", doc.size())},
      {NodeAddress::index(4294967295u), "no node at node 4294967295"},
  };
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.address.to_string());
    Result<tree::NodeRef, MutateError> r = m.address.resolve(doc);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().is<error::NoNode>());
    EXPECT_EQ(r.error().to_string(), m.sentence);
  }
}

TEST(NodeAddressTest, ResolveInAnEmptyDocument) {
  const tree::Document empty;  // no nodes at all
  EXPECT_FALSE(NodeAddress::index(0).resolve(empty).has_value());
  EXPECT_FALSE(NodeAddress::id("x").resolve(empty).has_value());
}

TEST(AnchorTest, AlternativesInTagOrder) {
  const NodeAddress a = NodeAddress::id("n1");
  struct Case {
    Anchor anchor;
    std::size_t tag;
    bool names_node;
  };
  const std::vector<Case> cases = {
      {Anchor::first_child_of(a), 0, true}, {Anchor::last_child_of(a), 1, true},
      {Anchor::before(a), 2, true},         {Anchor::after(a), 3, true},
      {Anchor::document_start(), 4, false}, {Anchor::document_end(), 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(c.anchor.tag(), c.tag);
    if (c.names_node) {
      ASSERT_NE(c.anchor.node(), nullptr);
      EXPECT_EQ(*c.anchor.node(), a);
    } else {
      EXPECT_EQ(c.anchor.node(), nullptr);
    }
  }
  EXPECT_EQ(Anchor::before(a), Anchor::before(NodeAddress::id("n1")));
  EXPECT_NE(Anchor::before(a), Anchor::after(a));
  EXPECT_NE(Anchor::before(a), Anchor::before(NodeAddress::index(1)));
  EXPECT_EQ(Anchor::document_end(), Anchor::document_end());
  EXPECT_TRUE(Anchor::after(a).is<Anchor::After>());
}

}  // namespace
}  // namespace nolda::mutate::mutation
