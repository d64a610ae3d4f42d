#include "nolda/tree/tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/tree/build.hpp"

namespace nolda::tree {
namespace {

Document read(std::string_view source) { return *build::parse_html(source).value; }

TEST(TreeTest, AttributeLookup) {
  const std::string_view src = R"(<a Class="x" class="y" href=z>t</a>)";
  const Document doc = read(src);
  const NodeRef a = doc.node(1);
  ASSERT_TRUE(a.valid());
  EXPECT_EQ(a.name(), "a");
  // Stored names are lowercase: the first of the two wins, "Class" finds nothing.
  const std::optional<Attribute> cls = a.attribute("class");
  ASSERT_TRUE(cls.has_value());
  EXPECT_EQ(cls->raw_value(src), std::optional<std::string_view>("x"));
  EXPECT_EQ(cls->name_span, (Span{3, 8}));
  EXPECT_EQ(a.attribute("Class"), std::nullopt);
  EXPECT_EQ(a.attribute("id"), std::nullopt);
  ASSERT_NE(a.attribute("href"), std::nullopt);
  EXPECT_EQ(a.attribute("href")->raw_value(src), std::optional<std::string_view>("z"));
  // Outside the document: nothing.
  EXPECT_EQ(doc.node(99).attribute("class"), std::nullopt);
  EXPECT_EQ(NodeRef().attribute("class"), std::nullopt);
}

// Decoded values: references decoded, nothing without a value span, and nothing (rather
// than a read past the end) when the span does not fit the text handed in.
TEST(TreeTest, DecodedValue) {
  const std::string_view src =
      R"h(<a href="a&amp;b" title='' hidden data-x=y&#x41; lang=en>t</a>)h";
  const Document doc = read(src);
  const NodeRef a = doc.node(1);
  ASSERT_EQ(a.name(), "a");
  const auto& attrs = a.attributes();
  ASSERT_EQ(attrs.size(), 5u);
  EXPECT_EQ(attrs[0].decoded_value(src), "a&b");
  EXPECT_EQ(attrs[1].decoded_value(src), std::nullopt);
  EXPECT_EQ(attrs[2].decoded_value(src), std::nullopt);
  EXPECT_EQ(attrs[3].decoded_value(src), "yA");
  EXPECT_EQ(attrs[4].decoded_value(src), "en");
  // Read against a text too short for its span.
  EXPECT_EQ(attrs[3].decoded_value(src.substr(0, 20)), std::nullopt);
}

TEST(TreeTest, InvalidReferenceReadsEmpty) {
  const Document doc = read("<p>x</p>");
  const NodeRef bad = doc.node(3);
  EXPECT_FALSE(bad.valid());
  EXPECT_EQ(bad.get(), std::nullopt);
  EXPECT_EQ(bad.name(), "");
  EXPECT_TRUE(bad.attributes().empty());
  EXPECT_FALSE(bad.parent().has_value());
  EXPECT_TRUE(bad.children().empty());
  EXPECT_EQ(bad.text("<p>x</p>"), std::nullopt);
  EXPECT_FALSE(NodeRef().valid());
}

TEST(TreeTest, LinksAndChildren) {
  const std::string_view src = "<ul><li>a</li><li>b</li>c</ul>";
  const Document doc = read(src);
  const NodeRef ul = doc.node(1);
  std::vector<std::string> kids;
  for (NodeRef c : ul.children()) kids.push_back(std::string(*c.text(src)));
  EXPECT_EQ(kids, (std::vector<std::string>{"<li>a</li>", "<li>b</li>", "c"}));
  EXPECT_EQ(ul.first_child()->name(), "li");
  EXPECT_EQ(ul.last_child()->kind(), NodeKind::Text);
  EXPECT_EQ(ul.first_child()->next_sibling()->prev_sibling(), ul.first_child());
  EXPECT_EQ(ul.parent(), doc.root());
  EXPECT_FALSE(doc.root().parent().has_value());
  EXPECT_TRUE(doc.node(2).children().begin() != doc.node(2).children().end());
  EXPECT_TRUE(doc.node(6).children().empty());

  std::vector<NodeIndex> order;
  std::vector<NodeKind> kinds;
  for (NodeRef n : doc.node_refs()) {
    order.push_back(n.index());
    kinds.push_back(n.kind());
  }
  EXPECT_EQ(order.size(), doc.nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(kinds.front(), NodeKind::Root);
  EXPECT_EQ(kinds.back(), NodeKind::Text);
}

TEST(TreeTest, QuoteWire) {
  EXPECT_STREQ(to_wire(Quote::Double), "double");
  EXPECT_STREQ(to_wire(Quote::Single), "single");
  EXPECT_EQ(from_wire("double"), Quote::Double);
  EXPECT_EQ(from_wire("single"), Quote::Single);
  for (std::string_view bad : {"Double", "", "none", "\"", "singles"})
    EXPECT_EQ(from_wire(bad), std::nullopt) << bad;
  EXPECT_EQ(quote_char(Quote::Single), '\'');
  EXPECT_EQ(quote_char(Quote::Double), '"');
}

TEST(TreeTest, EndTagKinds) {
  EXPECT_STREQ((EndTag{EndTag::Explicit{{1, 2}}}).name(), "Explicit");
  EXPECT_STREQ((EndTag{EndTag::SelfClosed{}}).name(), "SelfClosed");
  EXPECT_STREQ((EndTag{EndTag::Void{}}).name(), "Void");
  EXPECT_STREQ((EndTag{EndTag::Implied{}}).name(), "Implied");
  EXPECT_STREQ(EndTag{}.name(), "NotApplicable");
  EXPECT_EQ((EndTag{EndTag::Explicit{{1, 2}}}).explicit_span(), (Span{1, 2}));
  EXPECT_EQ(EndTag{EndTag::Void{}}.explicit_span(), std::nullopt);
  EXPECT_NE((EndTag{EndTag::Explicit{{1, 2}}}), (EndTag{EndTag::Explicit{{1, 3}}}));
}

TEST(TreeTest, NodeById) {
  Document empty = read("<p>");
  EXPECT_TRUE(empty.ids.empty());
  EXPECT_EQ(empty.node_by_id("x"), std::nullopt);
  const Document doc = read(R"(<p data-node-id="a"><b data-node-id="b c"></b></p>)");
  EXPECT_EQ(doc.node_by_id("a"), std::optional<NodeIndex>(1));
  EXPECT_EQ(doc.node_by_id("b c"), std::optional<NodeIndex>(2));
  EXPECT_EQ(doc.node_by_id("b"), std::nullopt);
  EXPECT_EQ(doc.node(2).id(), std::optional<std::string>("b c"));
}

// The invariant check must notice broken documents, or the corpus and fuzz checks that
// rely on it would pass vacuously.
TEST(TreeTest, InvariantCheckCatchesBrokenDocuments) {
  const std::string_view src = "<div><p>a</p><p>b</p></div>";
  const Document good = read(src);
  ASSERT_EQ(check_invariants(good, src.size()), std::nullopt);

  struct Breakage {
    const char* what;
    void (*apply)(Document&);
  };
  const Breakage breakages[] = {
      {"span past the end", [](Document& d) { d.nodes.record(3).span.end = 1000; }},
      {"wrong parent", [](Document& d) { d.nodes.record(3).parent = 0; }},
      {"dropped next sibling", [](Document& d) { d.nodes.record(2).next_sibling = kNoNode; }},
      {"wrong prev sibling", [](Document& d) { d.nodes.record(4).prev_sibling = 3; }},
      {"wrong last child", [](Document& d) { d.nodes.record(1).last_child = 2; }},
      {"child outside parent",
       [](Document& d) {
         d.nodes.record(3).span = {0, 1};
       }},
      {"second root", [](Document& d) { d.nodes.record(3).kind = NodeKind::Root; }},
      {"stale id", [](Document& d) { d.ids.emplace("zz", 2); }},
      {"cycle", [](Document& d) { d.nodes.record(4).next_sibling = 2; }},
      {"attribute outside",
       [](Document& d) {
         // The document has no attributes: the new one becomes the first `p`'s.
         d.nodes.attribute_list().push_back(AttributeRecord{{20, 21}, 21, {}, 0});
         for (NodeIndex i = 3; i < d.nodes.size(); ++i) d.nodes.record(i).first_attribute = 1;
       }},
      {"attribute runs out of order", [](Document& d) { d.nodes.record(2).first_attribute = 5; }},
      {"name outside the table", [](Document& d) { d.nodes.record(1).name = 999; }},
  };
  for (const Breakage& b : breakages) {
    SCOPED_TRACE(b.what);
    Document d = good;
    b.apply(d);
    EXPECT_NE(check_invariants(d, src.size()), std::nullopt);
  }
  // A shorter source than the document was read from.
  EXPECT_NE(check_invariants(good, src.size() - 1), std::nullopt);
}

TEST(TreeTest, DocumentSurvivesMovingItsSource) {
  std::string source = "<p data-node-id=\"a\">hello</p>";
  Document doc = read(source);
  std::string moved = std::move(source);
  source = "overwritten with something else entirely, longer than before";
  const NodeRef text = doc.node(2);
  EXPECT_EQ(text.text(moved), std::optional<std::string_view>("hello"));
  EXPECT_EQ(doc.node_by_id("a"), std::optional<NodeIndex>(1));
}

}  // namespace
}  // namespace nolda::tree
