#include "nolda/cascade/matched.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/tree/page.hpp"

namespace nolda::cascade::matched {
namespace {

using css::model::Stylesheet;

struct Fixture {
  tree::page::Page page;
  Cascade cascade;
};

Fixture read(std::string_view html, std::string_view css,
             std::optional<std::uint32_t> width = std::nullopt) {
  Fixture f{*tree::page::Page::parse(html).value,
            Cascade::make(*Stylesheet::parse(css).value, "theme.css")};
  f.cascade.set_viewport_width(width);
  return f;
}

// The answer for the element with node id `id`.
MatchedDeclarations answer(const Fixture& f, std::string_view id) {
  const auto node = f.page.document.node_by_id(id);
  EXPECT_TRUE(node.has_value()) << id;
  return matched_declarations(f.cascade, f.page.source, f.page.document, node.value_or(0));
}

TEST(CascadeMatched, CascadeOrder) {
  struct Case {
    std::string_view name;
    std::string_view html;
    std::string_view css;
    std::vector<Matched> element;
  };
  const Case cases[] = {
      {"later order wins",
       R"(<p data-node-id="n">)",
       "p { color: red } p { color: blue }",
       {{"color", "blue", false}}},
      {"specificity beats order",
       R"(<p id="a" data-node-id="n">)",
       "#a { color: red } p { color: blue }",
       {{"color", "red", false}}},
      {"importance beats specificity",
       R"(<p id="a" data-node-id="n">)",
       "#a { color: red } p { color: blue !important }",
       {{"color", "blue", true}}},
      {"inline beats any normal rule",
       R"(<p id="a" data-node-id="n" style="color: green">)",
       "#a { color: red }",
       {{"color", "green", false}}},
      {"important inline beats important unlayered",
       R"(<p id="a" data-node-id="n" style="color: green !important">)",
       "#a { color: red !important }",
       {{"color", "green", true}}},
      {"important layered beats important inline",
       R"(<p id="a" data-node-id="n" style="color: green !important">)",
       "@layer base { #a { color: red !important } }",
       {{"color", "red", true}}},
      {"unlayered beats layered",
       R"(<p data-node-id="n">)",
       "p { color: blue } @layer base { #n, p { color: red } }",
       {{"color", "blue", false}}},
      {"later layer beats earlier",
       R"(<p data-node-id="n">)",
       "@layer a, b; @layer b { p { color: blue } } @layer a { p { color: red } }",
       {{"color", "blue", false}}},
      {"earlier layer wins when important",
       R"(<p data-node-id="n">)",
       "@layer a, b; @layer b { p { color: blue !important } } "
       "@layer a { p { color: red !important } }",
       {{"color", "red", true}}},
      {"later inline declaration wins",
       R"(<p data-node-id="n" style="color: red; color: blue">)",
       "",
       {{"color", "blue", false}}},
      {"inline names lower-cased",
       R"(<p data-node-id="n" style="COLOR: Red">)",
       "",
       {{"color", "Red", false}}},
      {"list ordered by the winners' ranks",
       R"(<p class="x" data-node-id="n" style="margin: 0">)",
       ".x { color: red; padding: 1px } p { padding: 2px; display: block }",
       {{"display", "block", false},
        {"color", "red", false},
        {"padding", "1px", false},
        {"margin", "0", false}}},
      {"only the matching selector of a list",
       R"(<p data-node-id="n">)",
       "div, p { margin: 0 } div { color: red }",
       {{"margin", "0", false}}},
      {"first style attribute only",
       R"(<p data-node-id="n" style="color: red" style="x: y">)",
       "",
       {{"color", "red", false}}},
      {"invalid inline declarations are dropped",
       R"(<p data-node-id="n" style="color; margin: !important">)",
       "p { color: red; margin: 0 }",
       {{"color", "red", false}, {"margin", "0", false}}},
      {"style attribute without value",
       R"(<p data-node-id="n" style>)",
       "p { color: red }",
       {{"color", "red", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f = read(c.html, c.css);
    const MatchedDeclarations m = answer(f, "n");
    EXPECT_EQ(m.element, c.element);
    EXPECT_TRUE(m.before.empty());
    EXPECT_TRUE(m.after.empty());
    EXPECT_TRUE(m.unresolved.empty());
  }
}

TEST(CascadeMatched, UnparsableStylesheetIgnoresEverything) {
  const Fixture f = read(R"(<p data-node-id="n" style="color: green">)", "p { color: red } }}{");
  ASSERT_FALSE(f.cascade.sheet().clean);
  const MatchedDeclarations m = answer(f, "n");
  EXPECT_TRUE(m.element.empty());
  EXPECT_TRUE(m.before.empty());
  EXPECT_TRUE(m.after.empty());
  EXPECT_EQ(m.unresolved, std::vector<std::string>{"a stylesheet that does not parse"});
}

TEST(CascadeMatched, PseudoElementsAndUndecidedSelectors) {
  struct Case {
    std::string_view name;
    std::string_view html;
    std::string_view css;
    std::optional<std::uint32_t> width;
    std::vector<Matched> element, before, after;
    std::vector<std::string> unresolved;
  };
  const Case cases[] = {
      {"state on a matching element",
       R"(<a data-node-id="n">)",
       "a:hover { color: red }",
       std::nullopt,
       {},
       {},
       {},
       {"a:hover"}},
      {"state on another element",
       R"(<div data-node-id="n">)",
       "a:hover { color: red }",
       std::nullopt,
       {},
       {},
       {},
       {}},
      {"state ruled out by media",
       R"(<a data-node-id="n">)",
       "@media print { a:hover { color: red } }",
       800,
       {},
       {},
       {},
       {}},
      {"before and after",
       R"(<a data-node-id="n">)",
       R"(a::before { content: "x" } a:AFTER { content: "y" } b::before { content: "z" })",
       std::nullopt,
       {},
       {{"content", R"("x")", false}},
       {{"content", R"("y")", false}},
       {}},
      {"another pseudo-element",
       R"(<a data-node-id="n">)",
       "a::first-line { color: red }",
       std::nullopt,
       {},
       {},
       {},
       {"a::first-line"}},
      {"unknown media without width",
       R"(<p data-node-id="n">)",
       "@media (min-width: 600px) { p { color: red } }",
       std::nullopt,
       {},
       {},
       {},
       {"p"}},
      {"false media is silent",
       R"(<p data-node-id="n">)",
       "@media (min-width: 600px) { p { color: red } }",
       400,
       {},
       {},
       {},
       {}},
      {"true media applies",
       R"(<p data-node-id="n">)",
       "@media (min-width: 600px) { p { color: red } }",
       600,
       {{"color", "red", false}},
       {},
       {},
       {}},
      {"each text once, in order",
       R"(<p data-node-id="n">)",
       "a:visited { color: red } p:hover { x: y } a:visited { color: blue }",
       std::nullopt,
       {},
       {},
       {},
       {"a:visited", "p:hover"}},
      {"one unparsable member of a list",
       R"(<p data-node-id="n">)",
       "a:visited, p { color: red }",
       std::nullopt,
       {{"color", "red", false}},
       {},
       {},
       {"a:visited"}},
      {"supports is undecided",
       R"(<p data-node-id="n">)",
       "@supports (display: grid) { p { color: red } }",
       800,
       {},
       {},
       {},
       {"p"}},
      {"nested rule that matches",
       R"(<div class="a"><p data-node-id="n"></p></div>)",
       ".a { p { color: red } }",
       std::nullopt,
       {},
       {},
       {},
       {"p"}},
      {"rule nested two deep",
       R"(<div class="a"><div class="b"><p class="c" data-node-id="n">)",
       ".a { .b { & .c { color: red } } }",
       std::nullopt,
       {},
       {},
       {},
       {"& .c"}},
      {"rule nested two deep, outer parent missing",
       R"(<div><div class="b"><p class="c" data-node-id="n">)",
       ".a { .b { & .c { color: red } } }",
       std::nullopt,
       {},
       {},
       {},
       {}},
      {"nested rule that does not match",
       R"(<div><p data-node-id="n"></p></div>)",
       ".a { p { color: red } & > p { color: blue } }",
       std::nullopt,
       {},
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f = read(c.html, c.css, c.width);
    const MatchedDeclarations m = answer(f, "n");
    EXPECT_EQ(m.element, c.element);
    EXPECT_EQ(m.before, c.before);
    EXPECT_EQ(m.after, c.after);
    EXPECT_EQ(m.unresolved, c.unresolved);
  }
}

// `&` outside any rule stands for the root element: it styles that element like any other
// rule and is neither applied to nor reported for the others.
TEST(CascadeMatched, TopLevelNestingSelectorIsTheRoot) {
  const Fixture f = read(R"(<div data-node-id="root"><p data-node-id="n"></p></div>)",
                         "& { color: red } & p { margin: 0 }");
  const MatchedDeclarations root = answer(f, "root");
  EXPECT_EQ(root.element, (std::vector<Matched>{{"color", "red", false}}));
  EXPECT_TRUE(root.unresolved.empty());
  const MatchedDeclarations p = answer(f, "n");
  EXPECT_EQ(p.element, (std::vector<Matched>{{"margin", "0", false}}));
  EXPECT_TRUE(p.unresolved.empty());
}

TEST(CascadeMatched, BoardViewWrappers) {
  const Fixture f =
      read(R"(<section data-artboard data-node-id="k3"></section><p data-node-id="n"></p>)",
           "nolda-item > section { color: red } section + p { color: blue }"
           " nolda-item + p { margin: 0 }");
  EXPECT_EQ(answer(f, "k3").element, (std::vector<Matched>{{"color", "red", false}}));
  EXPECT_EQ(answer(f, "n").element, (std::vector<Matched>{{"margin", "0", false}}));
}

TEST(CascadeStrongest, KeepsTheLastOfEachPropertyPerTarget) {
  const auto ranked = [](std::string name, std::string value, PseudoTarget target) {
    return Ranked{std::move(name), std::move(value), false, {}, target};
  };
  const std::vector<Ranked> sorted = {
      ranked("color", "red", PseudoTarget::Element),
      ranked("margin", "0", PseudoTarget::Element),
      ranked("content", "x", PseudoTarget::Before),
      ranked("color", "blue", PseudoTarget::Element),
  };
  EXPECT_EQ(strongest(sorted, PseudoTarget::Element),
            (std::vector<Matched>{{"margin", "0", false}, {"color", "blue", false}}));
  EXPECT_EQ(strongest(sorted, PseudoTarget::Before),
            (std::vector<Matched>{{"content", "x", false}}));
  EXPECT_TRUE(strongest(sorted, PseudoTarget::After).empty());
}

}  // namespace
}  // namespace nolda::cascade::matched
