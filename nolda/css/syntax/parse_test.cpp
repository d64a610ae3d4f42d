#include "nolda/css/syntax/parse.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nolda::css::syntax {
namespace {

// An indented outline of the tree: kind and trimmed text of every node but leaves.
std::string outline(const Tree& tree) {
  std::string out;
  walk(tree, [&](NodeId id) {
    const Node& n = tree.node(id);
    if (n.kind == NodeKind::ComponentToken) return;
    out += std::string(n.depth * 2, ' ');
    out += to_wire(n.kind);
    out += " |";
    out += tree.text_of(id);
    out += "|\n";
  });
  return out;
}

TEST(CssParse, Shapes) {
  struct Case {
    std::string_view src;
    std::string_view want;
  };
  const Case cases[] = {
      {"a { color: red !important; }",
       "stylesheet |a { color: red !important; }|\n"
       "  rule-list |a { color: red !important; }|\n"
       "    qualified-rule |a { color: red !important; }|\n"
       "      prelude |a|\n"
       "      block |{ color: red !important; }|\n"
       "        declaration-list |color: red !important;|\n"
       "          declaration-item |color: red !important;|\n"
       "            declaration |color: red !important|\n"
       "              property |color: red|\n"
       "                value |red|\n"
       "              important |!important|\n"},
      {"@import url(a.css);",
       "stylesheet |@import url(a.css);|\n"
       "  rule-list |@import url(a.css);|\n"
       "    at-rule |@import url(a.css);|\n"
       "      prelude |url(a.css)|\n"},
      {".a{.b{x:y}}",
       "stylesheet |.a{.b{x:y}}|\n"
       "  rule-list |.a{.b{x:y}}|\n"
       "    qualified-rule |.a{.b{x:y}}|\n"
       "      prelude |.a|\n"
       "      block |{.b{x:y}}|\n"
       "        declaration-list |.b{x:y}|\n"
       "          qualified-rule |.b{x:y}|\n"
       "            prelude |.b|\n"
       "            block |{x:y}|\n"
       "              declaration-list |x:y|\n"
       "                declaration-item |x:y|\n"
       "                  declaration |x:y|\n"
       "                    property |x:y|\n"
       "                      value |y|\n"},
      {"a{b:hover{c:d}}",
       "stylesheet |a{b:hover{c:d}}|\n"
       "  rule-list |a{b:hover{c:d}}|\n"
       "    qualified-rule |a{b:hover{c:d}}|\n"
       "      prelude |a|\n"
       "      block |{b:hover{c:d}}|\n"
       "        declaration-list |b:hover{c:d}|\n"
       "          qualified-rule |b:hover{c:d}|\n"
       "            prelude |b:hover|\n"
       "            block |{c:d}|\n"
       "              declaration-list |c:d|\n"
       "                declaration-item |c:d|\n"
       "                  declaration |c:d|\n"
       "                    property |c:d|\n"
       "                      value |d|\n"},
      {"a{--x:{b:c};}",
       "stylesheet |a{--x:{b:c};}|\n"
       "  rule-list |a{--x:{b:c};}|\n"
       "    qualified-rule |a{--x:{b:c};}|\n"
       "      prelude |a|\n"
       "      block |{--x:{b:c};}|\n"
       "        declaration-list |--x:{b:c};|\n"
       "          declaration-item |--x:{b:c};|\n"
       "            declaration |--x:{b:c}|\n"
       "              property |--x:{b:c}|\n"
       "                value |{b:c}|\n"
       "                  simple-block |{b:c}|\n"},
      {"@media (x){a{}}",
       "stylesheet |@media (x){a{}}|\n"
       "  rule-list |@media (x){a{}}|\n"
       "    at-rule |@media (x){a{}}|\n"
       "      prelude |(x)|\n"
       "        simple-block |(x)|\n"
       "      block |{a{}}|\n"
       "        rule-list |a{}|\n"
       "          qualified-rule |a{}|\n"
       "            prelude |a|\n"
       "            block |{}|\n"
       "              declaration-list ||\n"},
      {"a{@media x{b:c}}",
       "stylesheet |a{@media x{b:c}}|\n"
       "  rule-list |a{@media x{b:c}}|\n"
       "    qualified-rule |a{@media x{b:c}}|\n"
       "      prelude |a|\n"
       "      block |{@media x{b:c}}|\n"
       "        declaration-list |@media x{b:c}|\n"
       "          at-rule |@media x{b:c}|\n"
       "            prelude |x|\n"
       "            block |{b:c}|\n"
       "              declaration-list |b:c|\n"
       "                declaration-item |b:c|\n"
       "                  declaration |b:c|\n"
       "                    property |b:c|\n"
       "                      value |c|\n"},
      {"@keyframes k{from{a:b}}",
       "stylesheet |@keyframes k{from{a:b}}|\n"
       "  rule-list |@keyframes k{from{a:b}}|\n"
       "    at-rule |@keyframes k{from{a:b}}|\n"
       "      prelude |k|\n"
       "      block |{from{a:b}}|\n"
       "        rule-list |from{a:b}|\n"
       "          qualified-rule |from{a:b}|\n"
       "            prelude |from|\n"
       "            block |{a:b}|\n"
       "              declaration-list |a:b|\n"
       "                declaration-item |a:b|\n"
       "                  declaration |a:b|\n"
       "                    property |a:b|\n"
       "                      value |b|\n"},
      {"a{;b;c:d}",
       "stylesheet |a{;b;c:d}|\n"
       "  rule-list |a{;b;c:d}|\n"
       "    qualified-rule |a{;b;c:d}|\n"
       "      prelude |a|\n"
       "      block |{;b;c:d}|\n"
       "        declaration-list |;b;c:d|\n"
       "          empty-item |;|\n"
       "          bogus-rule |b;|\n"
       "            prelude |b|\n"
       "          declaration-item |c:d|\n"
       "            declaration |c:d|\n"
       "              property |c:d|\n"
       "                value |d|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const Tree tree = parse_stylesheet(c.src);
    EXPECT_EQ(check_invariants(tree), std::nullopt);
    EXPECT_EQ(outline(tree), c.want);
  }
}

TEST(CssParse, Diagnostics) {
  struct Case {
    std::string_view src;
    std::string_view message;
    Span at;
  };
  const Case cases[] = {
      {"a", "this rule has no block", {0, 1}},
      {"a{", "this block is not closed", {1, 2}},
      {"a{b:(c}", "this bracket is not closed", {4, 5}},
      {"a{b:'x\n}", "a string is cut by a line break", {4, 6}},
      {"a{b:url(x y)}", "this url() could not be read", {4, 12}},
      {"@media x{a}", "this rule has no block", {9, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const Tree tree = parse_stylesheet(c.src);
    EXPECT_EQ(check_invariants(tree), std::nullopt);
    ASSERT_FALSE(tree.diagnostics.empty());
    EXPECT_EQ(tree.diagnostics[0].message, c.message);
    EXPECT_EQ(tree.diagnostics[0].span, c.at);
  }
  for (std::string_view clean : {"", "a{}", "a{b:c}", "@charset \"x\";", "<!-- a{} -->"}) {
    SCOPED_TRACE(clean);
    EXPECT_TRUE(parse_stylesheet(clean).diagnostics.empty());
  }
}

TEST(CssParse, EmptyValueAndSemicolon) {
  const std::string_view src = "a{color:}";
  const Tree tree = parse_stylesheet(src);
  ASSERT_EQ(check_invariants(tree), std::nullopt);
  int items = 0;
  walk(tree, [&](NodeId id) {
    const Node& n = tree.node(id);
    if (n.kind == NodeKind::Declaration) {
      EXPECT_EQ(tree.text_of(id), "color:");
    }
    if (n.kind == NodeKind::Value) {
      EXPECT_EQ(tree.range(id), Span::empty_at(8));
    }
    if (n.kind == NodeKind::DeclarationItem) ++items;
  });
  EXPECT_EQ(items, 1);
}

TEST(CssParse, DeepNestingIsBoundedAndKept) {
  for (const char open : {'(', '[', '{'}) {
    SCOPED_TRACE(open);
    std::string src = "a{b:";
    src += std::string(100000, open);
    const Tree tree = parse_stylesheet(src);
    EXPECT_EQ(check_invariants(tree), std::nullopt);
    bool bogus = false;
    walk(tree, [&](NodeId id) { bogus = bogus || tree.node(id).kind == NodeKind::BogusBlock; });
    EXPECT_TRUE(bogus);
    EXPECT_EQ(tree.full(0), (Span{0, static_cast<ByteOffset>(src.size())}));
  }
  std::string rules;
  for (int i = 0; i < 5000; ++i) rules += "a{";
  const Tree tree = parse_stylesheet(rules);
  EXPECT_EQ(check_invariants(tree), std::nullopt);
  std::string fns;
  for (int i = 0; i < 5000; ++i) fns += "f(";
  EXPECT_EQ(check_invariants(parse_component_values(fns)), std::nullopt);
}

TEST(CssParse, EntryPoints) {
  {
    const Tree t = parse_declaration_list("color: red; } x: y");
    EXPECT_EQ(check_invariants(t), std::nullopt);
    EXPECT_EQ(t.root().kind, NodeKind::DeclarationList);
    EXPECT_EQ(t.diagnostics.size(), 1u);
  }
  {
    const Tree t = parse_rule_list("a{} } b{}");
    EXPECT_EQ(check_invariants(t), std::nullopt);
    EXPECT_EQ(t.root().kind, NodeKind::RuleList);
  }
  {
    const Tree t = parse_component_values("a ) ] } (b");
    EXPECT_EQ(check_invariants(t), std::nullopt);
    EXPECT_EQ(t.root().kind, NodeKind::ComponentList);
    EXPECT_EQ(t.full(0), (Span{0, 10}));
  }
}

TEST(CssParse, EveryByteIsKept) {
  const std::string inputs[] = {
      "",
      "a{}}",
      "}",
      "@media{",
      "a{b:c!important!important}",
      "a{b:c ! important}",
      "\xef\xbb\xbf"
      ".a{color:red}",
      "a{;;;}",
      "@font-face{src:url(x)}",
      "a{b",
      std::string("a{\0:\0}", 6),
      "a{@x;b:c}",
      ";;",
      "a{b{c{d:e}}}",
  };
  for (const std::string& s : inputs) {
    SCOPED_TRACE(s);
    const Tree t = parse_stylesheet(s);
    EXPECT_EQ(check_invariants(t), std::nullopt);
    EXPECT_EQ(check_cover(t.tokens, s.size()), std::nullopt);
    EXPECT_EQ(t.full(0), (Span{0, static_cast<ByteOffset>(s.size())}));
    EXPECT_EQ(t.root().end_token, t.tokens.size());
  }
}

}  // namespace
}  // namespace nolda::css::syntax

namespace nolda::css::syntax {
namespace {

TEST(CssParse, RealStylesheets) {
  const std::filesystem::path dir =
      std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-real";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".css") continue;
    ++files;
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Tree tree = parse_stylesheet(src);
    EXPECT_EQ(check_cover(tree.tokens, src.size()), std::nullopt);
    EXPECT_EQ(check_invariants(tree), std::nullopt);
    for (const Diagnostic& d : tree.diagnostics)
      ADD_FAILURE() << d.message << " at " << fmt::format("{}", d.span) << ": "
                    << src.substr(d.span.start, std::min<std::size_t>(d.span.length(), 80));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace nolda::css::syntax

namespace nolda::css::syntax {
namespace {

std::vector<NodeId> of_kind(const Tree& tree, NodeKind kind) {
  std::vector<NodeId> out;
  walk(tree, [&](NodeId id) {
    if (tree.node(id).kind == kind) out.push_back(id);
  });
  return out;
}

TEST(CssParse, ItemsCarryTheirTrivia) {
  const std::string_view src = "a {\n  color: red; /* c */\n  top: 0;\n}";
  const Tree tree = parse_stylesheet(src);
  ASSERT_EQ(check_invariants(tree), std::nullopt);
  const std::vector<NodeId> items = of_kind(tree, NodeKind::DeclarationItem);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(tree.text_of(items[0]), "color: red;");
  EXPECT_EQ(tree.text(tree.full(items[0])), "  color: red; /* c */\n");
  EXPECT_EQ(tree.text(tree.full(items[1])), "  top: 0;\n");
  const std::vector<NodeId> blocks = of_kind(tree, NodeKind::Block);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(tree.text_of(blocks[0]), "{\n  color: red; /* c */\n  top: 0;\n}");
  // The closing brace's line has no trivia of its own; the break before it went to `;`.
  const Token& close = tree.tokens[*tree.node(blocks[0]).last_token()];
  EXPECT_TRUE(close.leading().empty());
}

TEST(CssParse, Importance) {
  struct Case {
    std::string_view src;
    std::string_view value;
    std::string_view important;  // empty when none
  };
  const Case cases[] = {
      {"a{b:c !important}", "c", "!important"},
      {"a{b:c ! /**/ IMPORTANT;}", "c", "! /**/ IMPORTANT"},
      {"a{b:c !important d}", "c !important d", ""},
      {"a{b:!important}", "", "!important"},
      {"a{b:c!important!important}", "c!important", "!important"},
      {"a{b:c !imp}", "c !imp", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const Tree tree = parse_stylesheet(c.src);
    ASSERT_EQ(check_invariants(tree), std::nullopt);
    const std::vector<NodeId> values = of_kind(tree, NodeKind::Value);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(tree.text_of(values[0]), c.value);
    const std::vector<NodeId> imp = of_kind(tree, NodeKind::Important);
    EXPECT_EQ(imp.empty() ? std::string_view() : tree.text_of(imp[0]), c.important);
  }
}

TEST(CssParse, ByteOrderMarkAndLineEnds) {
  {
    const std::string_view src = "\xef\xbb\xbf.a{}";
    const Tree tree = parse_stylesheet(src);
    const std::vector<NodeId> preludes = of_kind(tree, NodeKind::Prelude);
    ASSERT_EQ(preludes.size(), 1u);
    // The mark reads as an identifier character, so it is part of the first prelude.
    EXPECT_EQ(tree.range(preludes[0]), (Span{0, 5}));
  }
  {
    const std::string_view src = "a{\r\nb:c;\r\n}\r\n";
    const Tree tree = parse_stylesheet(src);
    ASSERT_EQ(check_invariants(tree), std::nullopt);
    const std::vector<NodeId> items = of_kind(tree, NodeKind::DeclarationItem);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(tree.text(tree.full(items[0])), "b:c;\r\n");
    EXPECT_EQ(tree.tokens.back().kind, TokenKind::Eof);
    EXPECT_EQ(tree.tokens[tree.tokens.size() - 2].trailing(), (Span{11, 13}));
  }
}

TEST(CssParse, NestedRuleRecoveries) {
  struct Case {
    std::string_view src;
    std::vector<std::string_view> rules;  // qualified rules' preludes
    std::size_t bogus;
  };
  const Case cases[] = {
      {".a{color:red;.b{color:blue}}", {".a", ".b"}, 0},
      {".a{&:hover{x:y}}", {".a", "&:hover"}, 0},
      {".a{> p{}}", {".a", "> p"}, 0},
      {".a{x y;z:w}", {".a"}, 1},
      {".a{x y}", {".a"}, 1},
      {"@media (x){.a{}} .b{}", {".a", ".b"}, 0},
      {"@media (x){.a} .b{}", {".b"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const Tree tree = parse_stylesheet(c.src);
    ASSERT_EQ(check_invariants(tree), std::nullopt);
    std::vector<std::string_view> got;
    for (NodeId id : of_kind(tree, NodeKind::QualifiedRule))
      got.push_back(tree.text_of(tree.node(id).first_child));
    EXPECT_EQ(got, c.rules);
    EXPECT_EQ(of_kind(tree, NodeKind::BogusRule).size(), c.bogus);
  }
}

}  // namespace
}  // namespace nolda::css::syntax

namespace nolda::css::syntax {
namespace {

// A declaration that turns into a nested rule is read again as a rule, level after level;
// the result must be the nested rules alone, with nothing left of the dropped attempts.
TEST(CssParse, NestedRuleRetryIsLinear) {
  std::string src;
  for (int i = 0; i < 200; ++i) src += "a{b:c ";
  src += std::string(200000, 'x');
  const Tree tree = parse_stylesheet(src);
  ASSERT_EQ(check_invariants(tree), std::nullopt);
  EXPECT_EQ(tree.full(0), (Span{0, static_cast<ByteOffset>(src.size())}));
  std::size_t rules = 0;
  walk(tree, [&](NodeId id) { rules += tree.node(id).kind == NodeKind::QualifiedRule; });
  EXPECT_EQ(rules, 200u);
  // Nodes stay proportional to tokens: no node is left over from a dropped attempt.
  EXPECT_LT(tree.nodes.size(), 3 * tree.tokens.size());
}

}  // namespace
}  // namespace nolda::css::syntax
