#include "nolda/select/element.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/tree/page.hpp"

namespace nolda::select::element {
namespace {

tree::page::Page read(std::string_view source) {
  ParseOutcome<tree::page::Page> out = tree::page::Page::parse(source);
  EXPECT_TRUE(out.value.has_value());
  return std::move(*out.value);
}

SharedSelector parsed(std::string_view text) {
  auto s = parse_selector(text);
  EXPECT_TRUE(s.has_value()) << text << ": " << (s ? "" : s.error());
  return s ? *s : nullptr;
}

ElementRef ref(const tree::page::Page& page, std::string_view id, bool boards = false,
               bool wrapper = false) {
  const std::optional<tree::NodeIndex> node = page.document.node_by_id(id);
  EXPECT_TRUE(node.has_value()) << id;
  return ElementRef{&page.document, node.value_or(0), page.source, boards, wrapper};
}

// The ids of the elements (with a data-node-id) a selector matches, in document order,
// joined by spaces. In the board view a wrapper that matches is listed as its node's id
// with a leading `^`.
std::string matched(const tree::page::Page& page, const Selector& selector, bool boards) {
  std::string out;
  auto add = [&](std::string_view what) {
    if (!out.empty()) out.push_back(' ');
    out.append(what);
  };
  for (tree::NodeIndex i = 0; i < page.document.size(); ++i) {
    const tree::NodeData& data = page.document.nodes[i];
    if (!data.is_element() || !data.id) continue;
    const ElementRef e{&page.document, i, page.source, boards, false};
    if (boards && is_wrapped(page.document, i) &&
        matches(selector, ElementRef{&page.document, i, page.source, true, true})) {
      add("^" + std::string(*data.id));
    }
    if (matches(selector, e)) add(*data.id);
  }
  return out;
}

std::string matched(const tree::page::Page& page, std::string_view selector, bool boards = false) {
  SharedSelector s = parsed(selector);
  return s ? matched(page, *s, boards) : "<unparsed>";
}

// ----- parsing -----

TEST(SelectorParseTest, AcceptsWhatTheEngineUnderstands) {
  // clang-format off
  const char* accepted[] = {
      "a", "*", "*|a", "*|*", "|a", "|*", "#x", ".y", "a.b#c[d]", "div&", ".x&", "[a]", "[a=b]",
      "[a=\"b c\"]", "[a='b']", "[a~=b]", "[a|=b]", "[a^=b]", "[a$=b]", "[a*=b]", "[a=b i]",
      "[a=b S]", "[ a = b ]", "[*|a]", "[|a]", "[data-x]", "a > b", "a>b", "a+b", "a ~ b", "a b",
      "a\n\tb", "a /* c */ b", "&", "& .x", ":root", ":empty", ":scope", "li:first-child",
      "li:last-child", ":only-child", ":first-of-type", ":last-of-type", ":only-of-type",
      "li:nth-child(2n+1)", ":nth-child(odd)", ":nth-child(EVEN)", ":nth-child(-n + 3)",
      ":nth-child( 3 )", ":nth-child(+5)", ":nth-child(n)", ":nth-child(-2n- 1)",
      ":nth-child(2n+1 of .x, .y)", ":nth-last-child(2 of a b)", ":nth-of-type(3)",
      ":nth-last-of-type(2n)", ":is(a, b)", ":where(a)", ":not(a, .b)", ":not(:hover)",
      ":has(> a)", ":has(a b)", ":has(+ a, ~ b c)", ":is(:not(a), :where(b > c))", "button:hover",
      "a:focus-visible", ":focus-within", ":focus", ":active", "a::before", "a::after",
      "a:before", "a:after", "a::first-line", "a:first-letter", "::marker", "::placeholder",
      "::selection", "::-webkit-scrollbar", "::part(label)", "::slotted(span)", "a::before:hover",
      "li:First-Child", "A:HOVER", "A::BEFORE", ".a\\:b", "#\\31 x", "[a=\"]\"]",
  };
  // clang-format on
  for (const char* text : accepted) {
    SCOPED_TRACE(text);
    auto s = parse_selector(text);
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error());
  }
}

TEST(SelectorParseTest, RefusesWithAMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a, b", "expected one selector, found 2"},
      {"a, b, c", "expected one selector, found 3"},
      {"a:visited", "unsupported pseudo-class `:visited`"},
      {"input:checked", "unsupported pseudo-class `:checked`"},
      {":disabled", "unsupported pseudo-class `:disabled`"},
      {":placeholder-shown", "unsupported pseudo-class `:placeholder-shown`"},
      {":is(:link)", "unsupported pseudo-class `:link`"},
      {":lang(en)", "unsupported pseudo-class `:lang()`"},
      {":hover()", "unsupported pseudo-class `:hover()`"},
      {":is", "unsupported pseudo-class `:is`"},
      {"", "empty selector"},
      {"   ", "empty selector"},
      {"a,,b", "empty selector in a list at offset 2"},
      {"a,", "empty selector in a list at offset 2"},
      {"a >", "unexpected end of selector"},
      {"> a", "unexpected `>` at offset 0"},
      {"a > > b", "unexpected `>` at offset 4"},
      {"a::before b", "a pseudo-element must end the selector"},
      {"a::before.x", "a pseudo-element must end the selector"},
      {"::before::after", "a selector holds one pseudo-element at most"},
      {"a::before:first-child", "only state pseudo-classes may follow a pseudo-element"},
      {":is(::before)", "the pseudo-element `::before` cannot stand inside a pseudo-class"},
      {":not(a:after)", "the pseudo-element `::after` cannot stand inside a pseudo-class"},
      {":has(:is(:has(a)))", "`:has()` cannot be nested inside `:has()`"},
      {"ns|a", "undeclared namespace prefix `ns`"},
      {"[ns|a]", "undeclared namespace prefix `ns`"},
      {"#1a", "invalid id selector `#1a` at offset 0"},
      {"[a=]", "expected an attribute value at offset 3"},
      {"[a=b x]", "unknown attribute flag `x`"},
      {"[a=1]", "expected an attribute value at offset 3"},
      {"[a", "unclosed `[` at offset 0"},
      {"[a=\"b]", "unclosed string at offset 3"},
      {":nth-child(2n+)", "invalid An+B `2n+` in `nth-child(`"},
      {":nth-child(2 n)", "invalid An+B `2 n` in `nth-child(`"},
      {":nth-child(+ n)", "invalid An+B `+ n` in `nth-child(`"},
      {":nth-child(n + -1)", "invalid An+B `n + -1` in `nth-child(`"},
      {":nth-child()", "invalid An+B `` in `nth-child(`"},
      {":nth-child(n of)", "empty selector in a list at offset 15"},
      {":nth-of-type(n of a)", "`nth-of-type(` takes no `of` selector"},
      {"::foo", "unsupported pseudo-element `::foo`"},
      {"::part(x", "unclosed `part(`"},
      {":is()", "empty selector in a list at offset 4"},
      {":is(a", "unclosed `(`"},
      {"&div", "a type selector must come first in a compound, at offset 1"},
      {"a >> b", "unexpected `>` at offset 3"},
      {"a || b", "expected a name after `|` at offset 2"},
      {". a", "expected a class name after `.` at offset 0"},
      {"a : hover", "expected a pseudo-class name after `:` at offset 2"},
      {"a)", "unexpected `)` at offset 1"},
      {"{}", "unexpected `{` at offset 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = parse_selector(c.text);
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error(), c.message);
  }
}

// Arguments nest, and nested rules stack, only so deep: no stylesheet can make the parser
// or the matcher run out of stack.
TEST(SelectorParseTest, NestingIsBounded) {
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += ":is(";
    text += "a";
    for (int i = 0; i < levels; ++i) text += ")";
    return text;
  };
  EXPECT_TRUE(parse_selector(nested(60)).has_value());
  auto deep = parse_selector(nested(100000));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error(), "the selector nests too deeply");

  std::vector<SharedSelector> parents = {parsed("a")};
  std::optional<std::string> refused;
  for (int level = 0; level < 300 && !refused; ++level) {
    auto next = parse_selector("& > a", parents);
    if (!next) {
      refused = next.error();
      EXPECT_EQ(level, 256);
      break;
    }
    parents = {*next};
  }
  EXPECT_EQ(refused, "the rule nests too deeply");
}

// ----- specificity and flags -----

TEST(SelectorSpecificityTest, SelectorsLevelFour) {
  struct Case {
    const char* text;
    Specificity expected;
  };
  const Case cases[] = {
      {"*", {0, 0, 0}},
      {"*|*", {0, 0, 0}},
      {"a", {0, 0, 1}},
      {".a", {0, 1, 0}},
      {"#a", {1, 0, 0}},
      {"[a]", {0, 1, 0}},
      {"a.b#c[d]:hover", {1, 3, 1}},
      {"ul li > a + b ~ i", {0, 0, 5}},
      {"a::before", {0, 0, 2}},
      {"a:before", {0, 0, 2}},
      {"a::before:hover", {0, 1, 2}},
      {":root", {0, 1, 0}},
      {":is(#a, .b)", {1, 0, 0}},
      {":is(a, .b) c", {0, 1, 1}},
      {":where(#a) .b", {0, 1, 0}},
      {":not(.a, #b) p", {1, 0, 1}},
      {":not(:hover)", {0, 1, 0}},
      {":has(> #a)", {1, 0, 0}},
      {":has(a b, .c)", {0, 1, 0}},
      {":nth-child(2n)", {0, 1, 0}},
      {":nth-child(2n of #a, .b)", {1, 1, 0}},
      {":nth-last-child(1 of li.x)", {0, 2, 1}},
      {"li:nth-of-type(2)", {0, 1, 1}},
      {"&", {0, 0, 0}},
      {"& .x", {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SharedSelector s = parsed(c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(specificity(*s), c.expected);
  }
}

TEST(SelectorSpecificityTest, EachCountStopsAt1023) {
  std::string text;
  for (int i = 0; i < 1100; ++i) text += "#a";
  text += ".b";
  SharedSelector s = parsed(text);
  ASSERT_TRUE(s);
  EXPECT_EQ(specificity(*s), (Specificity{1023, 1, 0}));
}

TEST(SelectorSpecificityTest, NestingCountsTheMostSpecificParent) {
  const std::vector<SharedSelector> parents = {parsed("#x"), parsed(".y")};
  struct Case {
    const char* text;
    Specificity expected;
  };
  const Case cases[] = {
      {"& .z", {1, 1, 0}}, {".z", {1, 1, 0}},  // implicitly `& .z`
      {"> p", {1, 0, 1}},  {"&", {1, 0, 0}},  {":is(&) b", {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = parse_selector(c.text, parents);
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_EQ(specificity(**s), c.expected);
  }
}

TEST(SelectorFlagsTest, PseudoElementStateAndNesting) {
  struct Case {
    const char* text;
    PseudoElement pseudo;
    bool state;
    bool nesting;
  };
  const Case cases[] = {
      {"a", PseudoElement::None, false, false},
      {"a::before", PseudoElement::Before, false, false},
      {"a:before", PseudoElement::Before, false, false},
      {"a::AFTER", PseudoElement::After, false, false},
      {"a::first-line", PseudoElement::Other, false, false},
      {"a::marker", PseudoElement::Other, false, false},
      {"a::before:hover", PseudoElement::Before, true, false},
      {"button:hover", PseudoElement::None, true, false},
      {":not(:focus)", PseudoElement::None, true, false},
      {":is(a, :where(.b:active))", PseudoElement::None, true, false},
      {":has(:focus-within)", PseudoElement::None, true, false},
      {":nth-child(2n of .x:focus-visible)", PseudoElement::None, true, false},
      {"& .x", PseudoElement::None, false, true},
      {":is(&) .x", PseudoElement::None, false, true},
      {".x:not(&)", PseudoElement::None, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SharedSelector s = parsed(c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(pseudo_element(*s), c.pseudo);
    EXPECT_EQ(has_state(*s), c.state);
    EXPECT_EQ(has_nesting(*s), c.nesting);
  }
  // An `&` added for a nested selector that does not write one is not reported.
  const std::vector<SharedSelector> parents = {parsed(".p")};
  auto implicit = parse_selector(".x", parents);
  ASSERT_TRUE(implicit.has_value());
  EXPECT_FALSE(has_nesting(**implicit));
}

TEST(SelectorKeysTest, RightmostCompound) {
  struct Case {
    const char* text;
    RightmostKeys keys;
  };
  const Case cases[] = {
      {"a", {std::nullopt, {}, "a"}},
      {"DIV.a.b#c", {"c", {"a", "b"}, "div"}},
      {"#x .y > Span", {std::nullopt, {}, "span"}},
      {".x :is(.y)", {}},
      {"*", {}},
      {"p.k::before", {std::nullopt, {"k"}, "p"}},
      {".Case#Id", {"Id", {"Case"}, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SharedSelector s = parsed(c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(rightmost_keys(*s), c.keys);
  }
}

// ----- matching in the page tree -----

constexpr std::string_view kPage = R"(<main id="m" data-node-id="m">
  <ul class="list  big" data-node-id="ul">
    <li data-node-id="l1" class="Card">one</li>
    <li data-node-id="l2" class="card	x" title="a&amp;b" lang="en-US">two</li>
    <p data-node-id="p1"></p>
    <li data-node-id="l3" title="a&b" data-x>three</li>
  </ul>
  <a href="#" data-node-id="a1"><span data-node-id="s1"></span></a>
  <div data-node-id="d1"> </div>
  <div data-node-id="d2"><!-- only a comment --></div>
  <style data-node-id="st">p { }</style>
</main>
)";

TEST(SelectorMatchTest, PageTree) {
  const tree::page::Page page = read(kPage);
  struct Case {
    const char* selector;
    const char* ids;
  };
  const Case cases[] = {
      {"li", "l1 l2 l3"},
      {"LI", "l1 l2 l3"},
      {"*|li", "l1 l2 l3"},
      {"|li", ""},
      {"*", "m ul l1 l2 p1 l3 a1 s1 d1 d2 st"},
      {".card", "l2"},
      {".Card", "l1"},
      {".big", "ul"},
      {".list.big", "ul"},
      {".x", "l2"},
      {"#m", "m"},
      {"#M", ""},
      {"[title=\"a&amp;b\"]", "l2"},
      {"[title=\"a&b\"]", "l3"},
      {"[data-x]", "l3"},
      {"[data-x=\"\"]", "l3"},
      {"[DATA-X]", "l3"},
      {"[lang|=en]", "l2"},
      {"[lang|=\"en-US\"]", "l2"},
      {"[lang|=EN i]", "l2"},
      {"[lang|=EN]", ""},
      {"[lang|=en-]", ""},
      {"[class~=x]", "l2"},
      {"[class~=big]", "ul"},
      {"[class~=\"card x\"]", ""},
      {"[class~=\"\"]", ""},
      {"[title^=a]", "l2 l3"},
      {"[title$=b]", "l2 l3"},
      {"[title*=\"&amp;\"]", "l2"},
      {"[title^=\"\"]", ""},
      {"[title$=\"\"]", ""},
      {"[title*=\"\"]", ""},
      {"[class=card i]", "l1"},
      {"[class=card s]", ""},
      {"[*|data-x]", "l3"},
      {"[|data-x]", "l3"},
      {"ul > li", "l1 l2 l3"},
      {"main li", "l1 l2 l3"},
      {"main > li", ""},
      {"main span", "s1"},
      {"ul span", ""},
      {"li + li", "l2"},
      {"li ~ li", "l2 l3"},
      {"p + li", "l3"},
      {"li + p", "p1"},
      {"li ~ p ~ li", "l3"},
      {"ul > li + p ~ li", "l3"},
      {":root", "m"},
      {":scope", "m"},
      {"&", "m"},
      {"& > ul", "ul"},
      {":root > ul > li:first-child", "l1"},
      {":empty", "p1 s1 d2"},
      {"li:first-child", "l1"},
      {"li:last-child", "l3"},
      {":only-child", "m s1"},
      {"li:nth-child(2)", "l2"},
      {"ul > :nth-child(2n+1)", "l1 p1"},
      {":nth-child(2n+1 of li)", "l1 l3"},
      {":nth-child(2 of li)", "l2"},
      {":nth-last-child(1 of li)", "l3"},
      {"li:nth-last-child(-n+2)", "l3"},
      {"li:nth-of-type(3)", "l3"},
      {"ul > :nth-last-of-type(1)", "p1 l3"},
      {"ul > :nth-child(-n+2)", "l1 l2"},
      {"ul > :nth-child(n+3)", "p1 l3"},
      {"ul > :nth-child(0n+0)", ""},
      {"ul > :nth-child(-1)", ""},
      {"li:first-of-type", "l1"},
      {"li:last-of-type", "l3"},
      {"li:only-of-type", ""},
      {"p:only-of-type", "p1"},
      {"span:only-of-type", "s1"},
      {":is(p, span)", "p1 s1"},
      {":where(#m)", "m"},
      {"li:not(.card)", "l1 l3"},
      {"li:not(.card, [title])", "l1"},
      {":not(:hover)", "m ul l1 l2 p1 l3 a1 s1 d1 d2 st"},
      {":is(ul, main) > :is(a, p)", "p1 a1"},
      {"ul:has(> p)", "ul"},
      {"main:has(> p)", ""},
      {"main:has(span)", "m"},
      {"li:has(+ p)", "l2"},
      {"li:has(~ p)", "l1 l2"},
      {":has(~ li)", "l1 l2 p1"},
      {"a:has(> span)", "a1"},
      {":has(> li + p)", "ul"},
      {":has(+ p + li)", "l2"},
      {":has(li:nth-child(3))", ""},
      {":has(p:empty, span)", "m ul a1"},
      {":not(:has(*))", "l1 l2 p1 l3 s1 d1 d2 st"},
      {"a:hover", ""},
      {"a:not(:focus)", "a1"},
      {"li::before", ""},
      {"li:before", ""},
      {"a::before:hover", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(matched(page, c.selector), c.ids);
  }
}

TEST(SelectorMatchTest, OutsideTheDocumentNothingMatches) {
  const tree::page::Page page = read(kPage);
  SharedSelector any = parsed("*");
  ASSERT_TRUE(any);
  EXPECT_FALSE(matches(*any, ElementRef{&page.document, 100000, page.source}));
  EXPECT_FALSE(matches(*any, ElementRef{nullptr, 1, page.source}));
  // A text node is no element.
  EXPECT_FALSE(matches(*any, ElementRef{&page.document, 0, page.source}));
  const ElementRef outside{&page.document, 100000, page.source, true, false};
  EXPECT_FALSE(parent_element(outside));
  EXPECT_FALSE(first_element_child(outside));
  EXPECT_FALSE(next_sibling_element(outside));
  EXPECT_FALSE(prev_sibling_element(outside));
  EXPECT_FALSE(attribute(outside, "id"));
  EXPECT_FALSE(is_root(outside));
  EXPECT_FALSE(is_wrapped(page.document, 100000));
}

TEST(SelectorMatchTest, LinksAndTypes) {
  const tree::page::Page page = read(R"(<a href data-node-id="a"></a><a data-node-id="b"></a>
<area href="x" data-node-id="c"><p href data-node-id="d"></p>)");
  EXPECT_TRUE(is_link(ref(page, "a")));
  EXPECT_FALSE(is_link(ref(page, "b")));
  EXPECT_TRUE(is_link(ref(page, "c")));
  EXPECT_FALSE(is_link(ref(page, "d")));
  EXPECT_TRUE(same_type(ref(page, "a"), ref(page, "b")));
  EXPECT_FALSE(same_type(ref(page, "a"), ref(page, "c")));
  EXPECT_EQ(attribute(ref(page, "a"), "href"), std::optional<std::string_view>(""));
  EXPECT_EQ(attribute(ref(page, "c"), "href"), std::optional<std::string_view>("x"));
  EXPECT_EQ(attribute(ref(page, "b"), "href"), std::nullopt);
}

// Descendant chains that fail near their left end must not backtrack through every
// combination of ancestors: this one would take far too long if they did.
TEST(SelectorMatchTest, LongChainsDoNotBacktrack) {
  std::string source;
  for (int i = 0; i < 400; ++i) source += "<div>";
  source += "<p data-node-id=\"deep\"></p>";
  const tree::page::Page page = read(source);
  std::string selector = "section";
  for (int i = 0; i < 30; ++i) selector += " div";
  selector += " p";
  SharedSelector s = parsed(selector);
  ASSERT_TRUE(s);
  EXPECT_FALSE(matches(*s, ref(page, "deep")));
  std::string siblings;
  for (int i = 0; i < 400; ++i) siblings += "<b></b>";
  siblings += "<i data-node-id=\"last\"></i>";
  const tree::page::Page flat = read(siblings);
  std::string chain = "u";
  for (int i = 0; i < 30; ++i) chain += " ~ b";
  chain += " ~ i";
  SharedSelector t = parsed(chain);
  ASSERT_TRUE(t);
  EXPECT_FALSE(matches(*t, ref(flat, "last")));
  SharedSelector has = parsed(":has(div div div div div section)");
  ASSERT_TRUE(has);
  EXPECT_FALSE(matches(*has, ElementRef{&page.document, 1, page.source}));
}

// ----- the board view -----

constexpr std::string_view kBoards =
    R"(<section data-artboard data-node-id="k3"><h1 data-node-id="h"></h1></section>
<p data-node-id="p"></p>
<section data-artboard><i data-node-id="i"></i></section>
)";

TEST(SelectorBoardViewTest, ArtboardsSitInWrappers) {
  const tree::page::Page page = read(kBoards);
  struct Case {
    const char* selector;
    const char* boards;
    const char* plain;
  };
  const Case cases[] = {
      {"nolda-item > section", "k3", ""},
      {"nolda-item[data-node=\"k3\"]", "^k3", ""},
      {"nolda-item[data-node]", "^k3", ""},
      {"nolda-item", "^k3", ""},
      {"section + p", "", "p"},
      {"nolda-item + p", "p", ""},
      {"p + nolda-item i", "i", ""},
      {"p + section i", "", "i"},
      {"section:first-child", "k3", "k3"},
      {"section:only-child", "k3", ""},
      {"nolda-item:first-child", "^k3", ""},
      {"nolda-item:first-of-type", "^k3", ""},
      {"nolda-item:nth-of-type(2) i", "i", ""},
      {"nolda-item:nth-child(3) > section > i", "i", ""},
      {"section:first-of-type", "k3", "k3"},
      {"p:first-of-type", "p", "p"},
      {"p:nth-child(2)", "p", "p"},
      {":root", "^k3 k3 p", "k3 p"},
      {":root > section", "k3", ""},
      {"nolda-item:empty", "", ""},
      {"[data-node-id=k3]", "k3", "k3"},
      {"nolda-item:has(> section > h1)", "^k3", ""},
      {"nolda-item > :is(section)", "k3", ""},
      {"section:has(+ p)", "", "k3"},
      {"nolda-item:has(+ p)", "^k3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    SharedSelector s = parsed(c.selector);
    ASSERT_TRUE(s);
    EXPECT_EQ(matched(page, *s, true), c.boards);
    EXPECT_EQ(matched(page, *s, false), c.plain);
  }
}

TEST(SelectorBoardViewTest, DesignSpaceItems) {
  const tree::page::Page page = read(R"(<html><body>
<template data-nolda-design-space data-node-id="t"><div data-node-id="i1"><p data-node-id="p"></p></div>
<div data-node-id="i2"></div></template>
<template data-node-id="t2"><div data-node-id="n"></div></template>
</body></html>)");
  struct Case {
    const char* selector;
    const char* boards;
    const char* plain;
  };
  const Case cases[] = {
      {"template > div", "n", "i1 i2 n"},
      {"nolda-design-space > nolda-item > div", "i1 i2", ""},
      {"nolda-design-space", "t", ""},
      {"template", "t2", "t t2"},
      {"body > template", "t2", "t t2"},
      {"div:first-child", "i1 i2 n", "i1 n"},
      {"nolda-item:first-child > div", "i1", ""},
      {"nolda-item:nth-child(2) > div", "i2", ""},
      {"nolda-item:last-of-type > div", "i2", ""},
      {"nolda-item p", "p", ""},
      {"nolda-item[data-node=i2]", "^i2", ""},
      {"template:first-of-type", "t2", "t"},
      {":root", "", ""},
      {"html:root", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    SharedSelector s = parsed(c.selector);
    ASSERT_TRUE(s);
    EXPECT_EQ(matched(page, *s, true), c.boards);
    EXPECT_EQ(matched(page, *s, false), c.plain);
  }
}

TEST(SelectorBoardViewTest, AdapterAnswers) {
  const tree::page::Page page = read(R"(<html><body data-node-id="b">
<section data-artboard data-node-id="s"><h1 data-node-id="h"></h1></section>
<p data-node-id="p"></p>
</body></html>)");
  const ElementRef s = ref(page, "s", true);
  const ElementRef wrapper = ref(page, "s", true, true);
  EXPECT_EQ(parent_element(s), wrapper);
  EXPECT_EQ(parent_element(wrapper), ref(page, "b", true));
  EXPECT_EQ(first_element_child(wrapper), s);
  EXPECT_EQ(first_element_child(ref(page, "b", true)), wrapper);
  EXPECT_EQ(next_sibling_element(s), std::nullopt);
  EXPECT_EQ(prev_sibling_element(s), std::nullopt);
  EXPECT_EQ(next_sibling_element(wrapper), ref(page, "p", true));
  EXPECT_EQ(prev_sibling_element(ref(page, "p", true)), wrapper);
  EXPECT_EQ(local_name(wrapper), "nolda-item");
  EXPECT_EQ(local_name(s), "section");
  EXPECT_EQ(attribute(wrapper, "data-node"), std::optional<std::string_view>("s"));
  EXPECT_EQ(attribute(wrapper, "data-node-id"), std::nullopt);
  EXPECT_EQ(attribute(wrapper, "data-artboard"), std::nullopt);
  EXPECT_FALSE(has_id(wrapper, "s"));
  EXPECT_FALSE(is_empty(wrapper));
  EXPECT_FALSE(is_link(wrapper));
  EXPECT_TRUE(same_type(wrapper, wrapper));
  EXPECT_FALSE(same_type(wrapper, s));
  EXPECT_FALSE(is_root(wrapper));
  EXPECT_FALSE(is_root(ref(page, "b", true)));
  // Without the board view the tree is the page's.
  const ElementRef plain = ref(page, "s");
  EXPECT_EQ(parent_element(plain), ref(page, "b"));
  EXPECT_EQ(next_sibling_element(plain), ref(page, "p"));
  EXPECT_EQ(first_element_child(ref(page, "b")), plain);
}

// ----- nested rules -----

TEST(SelectorNestingTest, ResolvedAgainstTheParentRule) {
  const tree::page::Page page = read(kPage);
  const std::vector<SharedSelector> ul = {parsed("ul")};
  struct Case {
    const char* selector;
    const char* ids;
  };
  const Case cases[] = {
      {"& > li", "l1 l2 l3"}, {"li", "l1 l2 l3"}, {".card", "l2"},
      {"> p", "p1"},          {"+ a", "a1"},      {"~ div", "d1 d2"},
      {"&.big", "ul"},        {"main > &", "ul"}, {":not(&)", "m l1 l2 p1 l3 a1 s1 d1 d2 st"},
      {"main &", "ul"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    auto s = parse_selector(c.selector, ul);
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_EQ(matched(page, **s, false), c.ids);
  }
  // A parent list in which nothing parsed, or a parent with a pseudo-element, leaves `&`
  // matching nothing.
  auto none = parse_selector("& li", std::span<const SharedSelector>{});
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(matched(page, **none, false), "");
  const std::vector<SharedSelector> before = {parsed("ul::before")};
  auto pseudo = parse_selector("&", before);
  ASSERT_TRUE(pseudo.has_value());
  EXPECT_EQ(matched(page, **pseudo, false), "");
  // Top-level `&` is `:scope`: the root element, never every element.
  EXPECT_EQ(matched(page, "& li"), "l1 l2 l3");
  EXPECT_EQ(matched(page, "li&"), "");
}

// ----- strip_pseudos -----

TEST(StripPseudosTest, KeepsOnlyWhatMatchingDecides) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {".card:hover .title::before", ".card .title"},
      {"a:is(:hover, .x:focus)", "a:is(*, .x)"},
      {".a:has(:hover)", ".a"},
      {"li:First-Child", "li"},
      {":not(:hover)", ":not(:hover)"},
      {":nth-child(2n of .x:hover)", ":nth-child(2n of .x:hover)"},
      {"a:where(:focus)", "a:where(*)"},
      {"a:is()", "a"},
      {"a:where(  ,  )", "a"},
      {"a::after:hover", "a"},
      {"a:before", "a"},
      {"a:after", "a"},
      {"a:visited", "a"},
      {"a:lang(en) b", "a b"},
      {".x:has(> b:hover, :focus)", ".x:has(> b, )"},
      {".x:has(:focus, :hover)", ".x"},
      {"a[href^=\"http:x\"]", "a[href^=\"http\"]"},
      {":is(a, b", ":is(a, b)"},
      {":nth-child(2", ":nth-child(2"},
      {".a::part(x) .b", ".a .b"},
      {"ul > li:first-child:hover", "ul > li:first-child"},
      {":root :scope :empty", ":root :scope :empty"},
      {":IS(a:hover)", ""},
      {"a:is(b:is(:hover), c)", "a:is(b:is(*), c)"},
      {"a:", "a"},
      {"a::", "a"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strip_pseudos(c.text), c.expected);
  }
}

}  // namespace
}  // namespace nolda::select::element
