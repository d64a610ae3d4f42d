#include "nolda/tree/build.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::tree::build {
namespace {

using tree::tokenizer::Token;
using tree::tokenizer::TokenKind;

std::string render_diagnostics(const std::vector<Diagnostic>& ds) {
  std::string out;
  for (const Diagnostic& d : ds) {
    if (!out.empty()) out += "; ";
    out += fmt::format("{} @{}", d.message, d.span);
  }
  return out;
}

struct Case {
  std::string_view source;
  std::string_view outline;
  std::string_view diagnostics = "";
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    ParseOutcome<Document> out = parse_html(c.source);
    ASSERT_TRUE(out.value.has_value());
    EXPECT_EQ(outline(*out.value, c.source), c.outline);
    EXPECT_EQ(render_diagnostics(out.diagnostics), c.diagnostics);
    EXPECT_EQ(check_invariants(*out.value, c.source.size()), std::nullopt);
    for (const Diagnostic& d : out.diagnostics) {
      EXPECT_EQ(d.severity, Severity::Error);
      EXPECT_FALSE(d.line.has_value());
    }
  }
}

TEST(TreeBuildTest, EmptySource) {
  ParseOutcome<Document> out = parse_html("");
  ASSERT_TRUE(out.value.has_value());
  const Document& doc = *out.value;
  ASSERT_EQ(doc.nodes.size(), 1u);
  EXPECT_EQ(doc.nodes[0].kind, NodeKind::Root);
  EXPECT_EQ(doc.nodes[0].span, (Span{0, 0}));
  EXPECT_TRUE(doc.nodes[0].end_tag.is<EndTag::NotApplicable>());
  EXPECT_FALSE(doc.nodes[0].parent.has_value());
  EXPECT_TRUE(out.diagnostics.empty());
  EXPECT_EQ(doc.content_root, 0u);
}

TEST(TreeBuildTest, ImpliedCloses) {
  run_cases({
      // A div start tag ends the open p; the div becomes the p's next sibling.
      {"<p>a<div>b</div>", R"(p@0..4:implied["a"@3..4] div@4..16:end@10..16["b"@9..10])"},
      // Only the innermost open element is tested: b is not closed by div, so p stays.
      {"<p><b>a<div>b</div></b></p>",
       R"(p@0..27:end@23..27[b@3..23:end@19..23["a"@6..7 div@7..19:end@13..19["b"@12..13]]])"},
      {"<ul><li>a<li>b</ul>",
       R"(ul@0..19:end@14..19[li@4..9:implied["a"@8..9] li@9..14:implied["b"@13..14]])"},
      {"<dl><dt>a<dd>b<dt>c</dl>",
       R"(dl@0..24:end@19..24[dt@4..9:implied["a"@8..9] dd@9..14:implied["b"@13..14] )"
       R"(dt@14..19:implied["c"@18..19]])"},
      {"<table><tr><td>a<td>b<tr><td>c</table>",
       R"(table@0..38:end@30..38[tr@7..21:implied[td@11..16:implied["a"@15..16] )"
       R"(td@16..21:implied["b"@20..21]] tr@21..30:implied[td@25..30:implied["c"@29..30]]])"},
      {"<select><option>a<optgroup><option>b</select>",
       R"(select@0..45:end@36..45[option@8..17:implied["a"@16..17] )"
       R"(optgroup@17..36:implied[option@27..36:implied["b"@35..36]]])"},
      {"<head><body>", "head@0..6:implied body@6..12:implied"},
      // p is closed by p; a p inside a span is not closed by a div (span is innermost).
      {"<p>a<p>b", R"(p@0..4:implied["a"@3..4] p@4..8:implied["b"@7..8])"},
  });
}

TEST(TreeBuildTest, EndTags) {
  run_cases({
      {"<div><span>a</div>", R"(div@0..18:end@12..18[span@5..12:implied["a"@11..12]])",
       "`<span>` is still open at `</div>`; its end tag is required @5..11"},
      // Elements above the match are reported from the one just above it to the innermost.
      {"<div><b><i>x</div>",
       R"(div@0..18:end@12..18[b@5..12:implied[i@8..12:implied["x"@11..12]]])",
       "`<b>` is still open at `</div>`; its end tag is required @5..8; "
       "`<i>` is still open at `</div>`; its end tag is required @8..11"},
      // Elements that may omit their end tag are closed without a word.
      {"<div><p>a</div>", R"(div@0..15:end@9..15[p@5..9:implied["a"@8..9]])"},
      {"</p>", "", "`</p>` closes nothing that is open @0..4"},
      {"</br>", "", "`</br>` — `br` is a void element and has no end tag @0..5"},
      {"</>", "", "`</` with no element name @0..3"},
      {"</", "", "`</` with no element name @0..2"},
      {"<div></DIV >", "div@0..12:end@5..12"},
      {"<b>x</i></b>", R"(b@0..12:end@8..12["x"@3..4])",
       "`</i>` closes nothing that is open @4..8"},
      // An end tag matches the innermost open element of its name.
      {"<div><div></div></div>", "div@0..22:end@16..22[div@5..16:end@10..16]"},
  });
}

TEST(TreeBuildTest, VoidAndSelfClosed) {
  run_cases({
      {"<div/>x", R"(div@0..6:self "x"@6..7)"},
      {"<br>", "br@0..4:void"},
      {"<br/>", "br@0..5:void"},
      {"<img src=a>b", R"(img@0..11:void "b"@11..12)"},
      {"<p><br>a</p>", R"(p@0..12:end@8..12[br@3..7:void "a"@7..8])"},
      // A self-closed raw-text element still reads raw text, but holds none of it.
      {"<script/>a</script>", R"(script@0..9:self raw"a"@9..10)",
       "`</script>` closes nothing that is open @10..19"},
  });
}

TEST(TreeBuildTest, NeverClosed) {
  run_cases({
      {"<section>ab", R"(section@0..11:implied["ab"@9..11])",
       "`<section>` is never closed; its end tag is required @0..9"},
      {"<body>", "body@0..6:implied"},
      {"<html><body><p>x",
       R"(html@0..16:implied[body@6..16:implied[p@12..16:implied["x"@15..16]]])"},
      // Reported from the innermost outwards.
      {"<div><b>x", R"(div@0..9:implied[b@5..9:implied["x"@8..9]])",
       "`<b>` is never closed; its end tag is required @5..8; "
       "`<div>` is never closed; its end tag is required @0..5"},
      {"<style>p{}", R"(style@0..10:implied[raw"p{}"@7..10])",
       "`<style>` is never closed; its end tag is required @0..7"},
  });
}

TEST(TreeBuildTest, LeavesAndRawText) {
  run_cases({
      {"<!DOCTYPE html><!--c-->x", R"(doctype@0..15 comment@15..23 "x"@23..24)"},
      {"<script>a<b</script>", R"(script@0..20:end@11..20[raw"a<b"@8..11])"},
      {"<title>A &amp; B</title>", R"(title@0..24:end@16..24[raw"A &amp; B"@7..16])"},
      {"<p><!--x--></p>", "p@0..15:end@11..15[comment@3..11]"},
  });
}

TEST(TreeBuildTest, BrokenTagsSwallowTheRest) {
  run_cases({
      {"<div @x>y</div>", "div@0..15:implied",
       "unexpected character in tag @5..15; `<div>` is never closed; its end tag is required "
       "@0..15"},
      {"<p @x>y</p>", "p@0..11:implied", "unexpected character in tag @3..11"},
      {"<b></b x>z", "b@0..10:end@3..10", "unterminated tag @7..10"},
      {"<a x=\"1>b</a>", "a@0..13:implied",
       "unterminated attribute value @6..13; `<a>` is never closed; its end tag is required "
       "@0..13"},
      {"<div", "div@0..4:implied", "`<div>` is never closed; its end tag is required @0..4"},
  });
  // The broken start tag runs to the end of the source, and nothing after it is a node.
  ParseOutcome<Document> out = parse_html("<div @x><p>y</p>");
  ASSERT_EQ(out.value->nodes.size(), 2u);
  EXPECT_EQ(out.value->nodes[1].start_tag, (Span{0, 16}));
  EXPECT_TRUE(out.value->nodes[1].attributes.empty());
}

TEST(TreeBuildTest, Attributes) {
  const std::string_view src = R"(<a x="1" y='2' z=3 w v="">)";
  ParseOutcome<Document> out = parse_html(src);
  const Document& doc = *out.value;
  ASSERT_EQ(doc.nodes.size(), 2u);
  const std::vector<Attribute> want = {
      {"x", {3, 4}, {3, 8}, Span{6, 7}, Quote::Double},
      {"y", {9, 10}, {9, 14}, Span{12, 13}, Quote::Single},
      {"z", {15, 16}, {15, 18}, Span{17, 18}, std::nullopt},
      {"w", {19, 20}, {19, 20}, std::nullopt, std::nullopt},
      {"v", {21, 22}, {21, 25}, std::nullopt, Quote::Double},
  };
  const AttributeList got = doc.nodes[1].attributes;
  EXPECT_EQ(std::vector<Attribute>(got.begin(), got.end()), want);
  EXPECT_EQ(doc.nodes[1].start_tag, (Span{0, 26}));

  struct One {
    std::string_view source;
    Attribute attribute;
  };
  const One ones[] = {
      {R"(<a x = "1">)", {"x", {3, 4}, {3, 10}, Span{8, 9}, Quote::Double}},
      {R"(<a X=a'b>)", {"x", {3, 4}, {3, 8}, Span{5, 8}, std::nullopt}},
      {R"(<a x=>)", {"x", {3, 4}, {3, 5}, std::nullopt, std::nullopt}},
      // The quote is kept when the closing quote is missing.
      {R"(<a x='ab)", {"x", {3, 4}, {3, 8}, Span{6, 8}, Quote::Single}},
      {R"(<a DATA-Node-ID=q>)", {"data-node-id", {3, 15}, {3, 17}, Span{16, 17}, std::nullopt}},
  };
  for (const One& o : ones) {
    SCOPED_TRACE(std::string(o.source));
    ParseOutcome<Document> r = parse_html(o.source);
    ASSERT_EQ(r.value->nodes.size(), 2u);
    ASSERT_EQ(r.value->nodes[1].attributes.size(), 1u);
    EXPECT_EQ(r.value->nodes[1].attributes[0], o.attribute);
  }
}

TEST(TreeBuildTest, DuplicateAttributes) {
  run_cases({
      {"<a CLASS=x class=y></a>", "a@0..23:end@19..23",
       "`class` is set twice on one element; which one wins is undefined @11..18"},
      // Each later duplicate is reported once, however many came before it.
      {"<a x x x>", "a@0..9:implied",
       "`x` is set twice on one element; which one wins is undefined @5..6; "
       "`x` is set twice on one element; which one wins is undefined @7..8; "
       "`<a>` is never closed; its end tag is required @0..9"},
      // Also in end tags nothing is read as an attribute; void elements need no close.
      {"<br a=1 b a>", "br@0..12:void",
       "`a` is set twice on one element; which one wins is undefined @10..11"},
  });
  // A tag with very many attributes: duplicates are found through hashing, same result.
  std::string src = "<br";
  for (int i = 0; i < 40; ++i) src += fmt::format(" a{}", i % 30);
  src += ">";
  ParseOutcome<Document> out = parse_html(src);
  ASSERT_EQ(out.diagnostics.size(), 10u);
  EXPECT_EQ(out.diagnostics[0].message,
            "`a0` is set twice on one element; which one wins is undefined");
  EXPECT_EQ(out.diagnostics[9].message,
            "`a9` is set twice on one element; which one wins is undefined");
  // " a0" of the 31st attribute: 3 bytes for "<br", then 30 attributes before it.
  const std::size_t before = 3 + 30 * 3 + (30 - 10) * 1;  // " aN" is 3 bytes, " aNN" 4
  EXPECT_EQ(out.diagnostics[0].span.start, before + 1);
}

TEST(TreeBuildTest, NodeIds) {
  const std::string_view src = R"(<a data-node-id="n1"></a><b data-node-id="n1"></b>)";
  ParseOutcome<Document> out = parse_html(src);
  const Document& doc = *out.value;
  EXPECT_EQ(render_diagnostics(out.diagnostics),
            "`data-node-id=\"n1\"` is used twice; a node id is an address @28..45");
  EXPECT_EQ(doc.node_by_id("n1"), std::optional<NodeIndex>(1));
  EXPECT_EQ(doc.nodes[2].id, std::optional<std::string>("n1"));
  EXPECT_EQ(doc.node_by_id("n2"), std::nullopt);
  EXPECT_EQ(doc.node_by_id("N1"), std::nullopt);

  struct IdCase {
    std::string_view source;
    std::optional<std::string> id;
  };
  const IdCase cases[] = {
      {R"(<a data-node-id="x">)", "x"},
      {R"(<a data-node-id=" x ">)", " x "},
      {R"(<a data-node-id="a&amp;b">)", "a&amp;b"},  // raw, not decoded
      {R"(<a data-node-id="">)", std::nullopt},
      {R"(<a data-node-id="   ">)", std::nullopt},
      {"<a data-node-id=\"\xE3\x80\x80\xC2\xA0\t\">", std::nullopt},  // Unicode whitespace
      {"<a data-node-id=\"\xC2\xA0x\">", "\xC2\xA0x"},
      // Overlong forms of a space are not whitespace: the value is an (ill-formed) id.
      {"<a data-node-id=\"\xE0\x80\xA0\">", "\xE0\x80\xA0"},
      {"<a data-node-id=\"\xC0\xA0\">", "\xC0\xA0"},
      {R"(<a data-node-id>)", std::nullopt},
      {R"(<a data-node-id='q'>)", "q"},
      {R"(<a DATA-NODE-ID=q>)", "q"},
      // Only the first data-node-id attribute counts.
      {R"(<a data-node-id="" data-node-id="y">)", std::nullopt},
      {R"(<a data-node-id="x" data-node-id="y">)", "x"},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    ParseOutcome<Document> r = parse_html(c.source);
    EXPECT_EQ(r.value->nodes[1].id, c.id);
    EXPECT_EQ(r.value->ids.size(), c.id ? 1u : 0u);
    if (c.id) {
      EXPECT_EQ(r.value->node_by_id(*c.id), std::optional<NodeIndex>(1));
    }
  }
  // The nested element keeps the first registration; both carry their own id.
  ParseOutcome<Document> nested =
      parse_html(R"(<div data-node-id="a"><p data-node-id="b"></p><i data-node-id="a"></i></div>)");
  EXPECT_EQ(nested.value->node_by_id("a"), std::optional<NodeIndex>(1));
  EXPECT_EQ(nested.value->node_by_id("b"), std::optional<NodeIndex>(2));
  EXPECT_EQ(nested.diagnostics.size(), 1u);
}

TEST(TreeBuildTest, DocumentFlags) {
  struct FlagCase {
    std::string_view source;
    bool crlf;
    bool bom;
    NodeIndex content_root;
  };
  const FlagCase cases[] = {
      {"a\r\nb", true, false, 0},
      {"a\n\rb", false, false, 0},
      {"\r", false, false, 0},
      {"\xEF\xBB\xBFx", false, true, 0},
      {"<div></div>", false, false, 0},
      {"<html></html>", false, false, 1},
      {"<html><body></body></html>", false, false, 2},
      {"<body></body><html></html>", false, false, 1},
      {"<div><html></html></div><body>", false, false, 3},
      {"<BODY>", false, false, 1},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    ParseOutcome<Document> out = parse_html(c.source);
    EXPECT_EQ(out.value->crlf, c.crlf);
    EXPECT_EQ(out.value->bom, c.bom);
    EXPECT_EQ(out.value->content_root, c.content_root);
  }
  ParseOutcome<Document> bom = parse_html("\xEF\xBB\xBF<p>");
  const Document& doc = *bom.value;
  ASSERT_TRUE(doc.nodes[0].first_child.has_value());
  EXPECT_EQ(doc.nodes[*doc.nodes[0].first_child].kind, NodeKind::Bom);
  EXPECT_EQ(doc.nodes[1].span, (Span{0, 3}));
  EXPECT_EQ(doc.nodes[2].span, (Span{3, 6}));
}

TEST(TreeBuildTest, BuilderPieces) {
  // A tag's name is lowercased, its attribute assembled from name, "=", quotes and value,
  // and the slash before ">" makes it self-closed.
  const std::string_view src = "<A x='1'/>";
  ParseOutcome<Document> whole = build_tokens(src, tree::tokenizer::tokenize(src));
  ASSERT_EQ(whole.value->nodes.size(), 2u);
  const NodeData a = whole.value->nodes[1];
  EXPECT_EQ(a.name, "a");
  ASSERT_EQ(a.attributes.size(), 1u);
  EXPECT_EQ(a.attributes[0], (Attribute{"x", {3, 4}, {3, 8}, Span{6, 7}, Quote::Single}));
  EXPECT_EQ(a.start_tag, (Span{0, 10}));
  EXPECT_TRUE(a.end_tag.is<EndTag::SelfClosed>());

  struct Case {
    const char* what;
    std::string_view source;
    std::vector<Token> tokens;
    std::string_view name;
    Span start_tag;
    std::vector<std::string_view> attributes;
  };
  const Case cases[] = {
      // Only the token right after the "<" can be the name.
      {"no name",
       "<x>",
       {{0, 1, TokenKind::StartTagOpen},
        {1, 2, TokenKind::AttributeName},
        {2, 3, TokenKind::TagClose}},
       "",
       {0, 3},
       {"x"}},
      // Tokens that run out before a ">": the tag ends where the last one read ends, or
      // with none after the name, where the name ends.
      {"open at the end",
       "<div x",
       {{0, 1, TokenKind::StartTagOpen},
        {1, 4, TokenKind::TagName},
        {4, 5, TokenKind::TagSpace},
        {5, 6, TokenKind::AttributeName}},
       "div",
       {0, 6},
       {"x"}},
      {"name alone",
       "<p",
       {{0, 1, TokenKind::StartTagOpen}, {1, 2, TokenKind::TagName}},
       "p",
       {0, 2},
       {}},
      // Tokens that do not fit the source read as empty names rather than failing.
      {"past the source",
       "<p",
       {{0, 1, TokenKind::StartTagOpen},
        {1, 9, TokenKind::TagName},
        {9, 12, TokenKind::AttributeName}},
       "",
       {0, 12},
       {""}},
      // Pieces of a tag outside any tag are left alone.
      {"stray pieces",
       "<p",
       {{1, 2, TokenKind::TagName}, {0, 1, TokenKind::StartTagOpen}},
       "",
       {0, 1},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParseOutcome<Document> out =
        build_tokens(c.source, tree::tokenizer::Tokens{c.tokens, {}, false});
    ASSERT_EQ(out.value->nodes.size(), 2u);
    const NodeData n = out.value->nodes[1];
    EXPECT_EQ(n.name, c.name);
    EXPECT_EQ(n.start_tag, c.start_tag);
    std::vector<std::string_view> names;
    for (const Attribute& at : n.attributes) names.push_back(at.name);
    EXPECT_EQ(names, c.attributes);
  }

  // Each node is linked as its parent's last child: x holds two texts, a third follows it.
  const std::string_view linked = "<x>ab</x>c";
  const std::vector<Token> tokens = {
      {0, 1, TokenKind::StartTagOpen}, {1, 2, TokenKind::TagName},  {2, 3, TokenKind::TagClose},
      {3, 4, TokenKind::Text},         {4, 5, TokenKind::Text},     {5, 7, TokenKind::EndTagOpen},
      {7, 8, TokenKind::TagName},      {8, 9, TokenKind::TagClose}, {9, 10, TokenKind::Text}};
  ParseOutcome<Document> built = build_tokens(linked, tree::tokenizer::Tokens{tokens, {}, false});
  const Nodes& n = built.value->nodes;
  EXPECT_EQ(check_invariants(*built.value, linked.size()), std::nullopt);
  const NodeIndex x = 1, t1 = 2, t2 = 3, t3 = 4;
  EXPECT_EQ(n[0].first_child, x);
  EXPECT_EQ(n[0].last_child, t3);
  EXPECT_EQ(n[x].next_sibling, t3);
  EXPECT_EQ(n[t3].prev_sibling, x);
  EXPECT_EQ(n[x].first_child, t1);
  EXPECT_EQ(n[x].last_child, t2);
  EXPECT_EQ(n[t1].next_sibling, t2);
  EXPECT_EQ(n[t2].prev_sibling, t1);
  EXPECT_EQ(n[t1].prev_sibling, std::nullopt);
  EXPECT_EQ(n[t2].next_sibling, std::nullopt);
  EXPECT_EQ(n[t2].parent, x);
  EXPECT_EQ(n[x].end_tag, (EndTag{EndTag::Explicit{{5, 9}}}));
}

// Adversarial shapes stay linear and correct: deep nesting with end tags that match
// nothing, and a deep stack unwound by one end tag.
TEST(TreeBuildTest, DeepNesting) {
  std::string src;
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) src += "<div>";
  for (int i = 0; i < depth; ++i) src += "</span>";
  src += "<b>";
  for (int i = 0; i < depth; ++i) src += "</div>";
  ParseOutcome<Document> out = parse_html(src);
  EXPECT_EQ(check_invariants(*out.value, src.size()), std::nullopt);
  // depth "closes nothing", then the b still open at the innermost div's end tag.
  ASSERT_EQ(out.diagnostics.size(), static_cast<std::size_t>(depth) + 1);
  EXPECT_EQ(out.diagnostics[0].message, "`</span>` closes nothing that is open");
  EXPECT_EQ(out.diagnostics[depth].message,
            "`<b>` is still open at `</div>`; its end tag is required");
  for (std::size_t i = 1; i <= static_cast<std::size_t>(depth); ++i)
    EXPECT_TRUE(out.value->nodes[i].end_tag.explicit_span().has_value()) << i;

  // One end tag closing a deep stack of optional-end elements.
  std::string lists = "<div>";
  for (int i = 0; i < depth; ++i) lists += "<ul><li>";
  lists += "</div>";
  ParseOutcome<Document> l = parse_html(lists);
  EXPECT_EQ(check_invariants(*l.value, lists.size()), std::nullopt);
  // Every ul is required to close; li may omit its end tag.
  EXPECT_EQ(l.diagnostics.size(), static_cast<std::size_t>(depth));
}

}  // namespace
}  // namespace nolda::tree::build
