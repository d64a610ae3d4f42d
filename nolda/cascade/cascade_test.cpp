#include "nolda/cascade/cascade.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nolda/tree/page.hpp"

namespace nolda::cascade {
namespace {

using css::model::Stylesheet;

Cascade build(std::string_view css, std::string file = "theme.css") {
  return Cascade::make(*Stylesheet::parse(css).value, std::move(file));
}

const Parsed& parsed(const Rule& rule) { return std::get<Parsed>(rule.selector); }

TEST(CascadeNew, StylesheetWithoutBlocksStillHasLayers) {
  const Cascade c = build("@layer a, b;\n@layer c;");
  EXPECT_TRUE(c.rules().empty());
  EXPECT_EQ(c.layers(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(c.viewport_width(), std::nullopt);
  EXPECT_EQ(c.file(), "theme.css");
}

TEST(CascadeNew, OneRulePerSelectorWithSharedDeclarations) {
  //                              0         1         2
  //                              0123456789012345678901234567
  const Cascade c = build("h1, .title { COLOR: Red }");
  ASSERT_EQ(c.rules().size(), 2u);
  const Rule& h1 = c.rules()[0];
  const Rule& title = c.rules()[1];
  EXPECT_EQ(selector_text(h1), "h1");
  EXPECT_EQ(selector_text(title), ".title");
  EXPECT_EQ(parsed(h1).specificity, (select::element::Specificity{0, 0, 1}));
  EXPECT_EQ(parsed(title).specificity, (select::element::Specificity{0, 1, 0}));
  const RuleDeclaration expected{"color", "Red", 13, 23, 0, 1, false};
  EXPECT_EQ(h1.declarations, std::vector<RuleDeclaration>{expected});
  EXPECT_EQ(title.declarations, h1.declarations);
  EXPECT_TRUE(h1.conditions.empty());
}

TEST(CascadeNew, SelectorFlags) {
  struct Case {
    std::string_view css;
    bool parses;
    bool state, pseudo, nesting;
  };
  const Case cases[] = {
      {"a:visited { color: red }", false, false, false, false},
      {"button:hover { color: red }", true, true, false, false},
      {".x:not(:focus-visible) { color: red }", true, true, false, false},
      {".x::before { content: '' }", true, false, true, false},
      {".x:after { content: '' }", true, false, true, false},
      {"& .x { color: red }", true, false, false, true},
      {".x { color: red }", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const Cascade cascade = build(c.css);
    ASSERT_EQ(cascade.rules().size(), 1u);
    const Rule& rule = cascade.rules()[0];
    ASSERT_EQ(rule.declarations.size(), 1u);  // kept whether the selector parses or not
    if (!c.parses) {
      const auto* u = std::get_if<Unparsed>(&rule.selector);
      ASSERT_NE(u, nullptr);
      EXPECT_EQ(u->text, "a:visited");
      EXPECT_FALSE(u->error.empty());
      continue;
    }
    const Parsed& p = parsed(rule);
    EXPECT_EQ(p.state_pseudo_class, c.state);
    EXPECT_EQ(p.pseudo_element, c.pseudo);
    EXPECT_EQ(p.uses_nesting_selector, c.nesting);
  }
}

TEST(CascadeNew, ConditionsOfRules) {
  struct Case {
    std::string_view css;
    std::string_view selector;  // of the one rule expected
    std::vector<rules::Condition> conditions;
  };
  const Case cases[] = {
      {".card { @media (min-width: 600px) { color: red } }",
       ".card",
       {rules::Media{"(min-width: 600px)"}}},
      {"@media print { .a { color: red } }", ".a", {rules::Media{"print"}}},
      {"@layer base { @media screen { .a { color: red } } }",
       ".a",
       {rules::Layer{"base"}, rules::Media{"screen"}}},
      {"@supports (display: grid) { .a { color: red } }", ".a", {rules::Unsupported{"@supports"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const Cascade cascade = build(c.css);
    std::vector<const Rule*> with_declarations;
    for (const Rule& r : cascade.rules())
      if (!r.declarations.empty()) with_declarations.push_back(&r);
    ASSERT_EQ(with_declarations.size(), 1u);
    EXPECT_EQ(selector_text(*with_declarations[0]), c.selector);
    EXPECT_EQ(with_declarations[0]->conditions, c.conditions);
  }
  const Cascade card = build(".card { @media (min-width: 600px) { color: red } }");
  ASSERT_EQ(card.rules().size(), 2u);  // the style block (no declarations) and its @media
  EXPECT_EQ(card.rules()[1].declarations[0].name, "color");
  EXPECT_EQ(card.rules()[1].declarations[0].value, "red");
}

TEST(CascadeNew, NestedRulesCarryNestingAndTheirWrittenSelector) {
  const Cascade c = build(".a { .b { color: red } & > .c { color: blue } }");
  ASSERT_EQ(c.rules().size(), 3u);
  EXPECT_EQ(selector_text(c.rules()[1]), ".b");
  EXPECT_EQ(selector_text(c.rules()[2]), "& > .c");
  for (std::size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(c.rules()[i].conditions.empty());
    EXPECT_EQ(c.rules()[i].conditions.back(), rules::Condition(rules::Unsupported{"nesting"}));
  }
  EXPECT_TRUE(parsed(c.rules()[2]).uses_nesting_selector);
  EXPECT_FALSE(parsed(c.rules()[1]).uses_nesting_selector);  // only a written `&` counts
}

TEST(CascadeNew, DeclarationIndexesLinesAndImportance) {
  const Cascade c = build(
      "@font-face { font-family: X }\n"
      ".a { color: red !important;\n\n"
      "  margin: 0 }\r\n"
      ".b { color: blue }");
  ASSERT_EQ(c.rules().size(), 2u);  // @font-face yields no rule
  const auto& a = c.rules()[0].declarations;
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].index, 1u);  // the @font-face declaration took index 0
  EXPECT_EQ(a[0].line, 2u);
  EXPECT_EQ(a[0].value, "red");
  EXPECT_TRUE(a[0].important);
  EXPECT_EQ(a[1].index, 2u);
  EXPECT_EQ(a[1].line, 4u);
  EXPECT_FALSE(a[1].important);
  EXPECT_EQ(c.rules()[1].declarations[0].index, 3u);
  EXPECT_EQ(c.rules()[1].declarations[0].line, 5u);
  EXPECT_EQ(c.sheet().text_at(Span{a[0].start, a[0].end}), "color: red !important");
}

TEST(CascadeNew, SharesItsStylesheet) {
  auto sheet = std::make_shared<const Stylesheet>(*Stylesheet::parse(".a { color: red }").value);
  Cascade c = Cascade::make(sheet, "page");
  EXPECT_EQ(&c.sheet(), sheet.get());
  sheet.reset();  // the cascade keeps it alive
  EXPECT_EQ(c.sheet().source, ".a { color: red }");
  const Cascade moved = std::move(c);
  EXPECT_EQ(moved.rules().size(), 1u);
  EXPECT_EQ(moved.file(), "page");
}

TEST(CascadeCandidates, RulesDeclaringThePropertyOrACompetitor) {
  const Cascade c = build(
      ".a { color: red }"             // 0
      ".b { margin: 0 }"              // 1
      ".c { margin-top: 1px }"        // 2
      ".d { padding: 0 }"             // 3
      ".e { MARGIN-TOP: 2px; x: y }"  // 4
      "a:visited { margin-left: 0 }"  // 5: unparsed rules count too
  );
  struct Case {
    std::string_view property;
    std::vector<std::uint32_t> rules;
  };
  const Case cases[] = {
      {"color", {0}},          {"margin-top", {1, 2, 4}}, {"margin", {1, 2, 4, 5}},
      {"margin-left", {1, 5}}, {"background", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.property);
    const auto found = c.candidates(k.property);
    EXPECT_EQ(found->rules, k.rules);
    for (std::uint32_t i = 0; i < c.rules().size(); ++i) {
      const bool listed = std::find(k.rules.begin(), k.rules.end(), i) != k.rules.end();
      EXPECT_EQ(found->contains(i), listed) << i;
    }
    EXPECT_EQ(c.candidates(k.property), found);  // the list is kept and shared
  }
}

TEST(CascadeStructuralMatch, StripsStatesAndPseudoElements) {
  const tree::page::Page page =
      *tree::page::Page::parse(R"(<div class="card"></div><div></div>)").value;
  const Cascade c = build(
      ".card:hover { color: red } a:visited { color: red }"
      " .card::before { content: '' } :hover { color: red }");
  ASSERT_EQ(c.rules().size(), 4u);
  const tree::NodeIndex card = *page.document.nodes[0].first_child;
  const tree::NodeIndex other = *page.document.nodes[card].next_sibling;
  struct Case {
    std::size_t rule;
    bool on_card, on_other;
  };
  const Case cases[] = {{0, true, false}, {1, true, true}, {2, true, false}, {3, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rule);
    const Rule& rule = c.rules()[k.rule];
    EXPECT_EQ(selectors::structural_part_matches(rule, {&page.document, card, page.source, true}),
              k.on_card);
    EXPECT_EQ(selectors::structural_part_matches(rule, {&page.document, other, page.source, true}),
              k.on_other);
  }
}

// The rule index never leaves out a rule that matches an element in either view, itself
// or by its structure.
TEST(CascadeReachableRules, NeverMissAMatchingRule) {
  const tree::page::Page page = *tree::page::Page::parse(R"(
<section data-artboard data-node-id="k3" id="main" class="big  card">
  <p class="card lead" id="x">t</p><a href="#">l</a><span class="Card"></span>
</section>
<template data-nolda-design-space><div class="item"><em>e</em></div></template>
<p>after</p>)")
                                     .value;
  const Cascade c = build(R"(
#main { color: red } #x { color: red } #X { color: red }
.card { color: red } .card.lead { color: red } .Card { color: red } .lead:hover { color: red }
p { color: red } section > p { color: red } nolda-item > section { color: red }
nolda-design-space > nolda-item > div { color: red } template > div { color: red }
* { color: red } [data-node-id] { color: red } :root { color: red } & { color: red }
a:visited { color: red } .card::before { content: '' } :is(.card, p) { color: red }
em:first-child { color: red } section + p { color: red } nolda-item + p { color: red }
div:has(em) { color: red } .item :hover { color: red } nolda-design-space { color: red }
)");
  std::size_t matched = 0;
  for (tree::NodeIndex n = 0; n < page.document.size(); ++n) {
    if (!page.document.nodes[n].is_element()) continue;
    const std::vector<std::uint32_t> reachable = c.reachable_rules(page.source, page.document, n);
    EXPECT_TRUE(std::is_sorted(reachable.begin(), reachable.end()));
    const std::set<std::uint32_t> in(reachable.begin(), reachable.end());
    EXPECT_EQ(in.size(), reachable.size());
    for (std::uint32_t i = 0; i < c.rules().size(); ++i) {
      const Rule& rule = c.rules()[i];
      bool hits = false;
      for (const bool boards : {true, false}) {
        const select::element::ElementRef e{&page.document, n, page.source, boards};
        hits = hits || selectors::structural_part_matches(rule, e);
        if (const auto* p = std::get_if<Parsed>(&rule.selector))
          hits = hits || select::element::matches(*p->parsed, e);
      }
      if (!hits) continue;
      ++matched;
      EXPECT_TRUE(in.contains(i)) << "element " << page.document.nodes[n].name << " rule "
                                  << selector_text(rule);
    }
  }
  EXPECT_GT(matched, 20u);
}

// One cascade, queried from several threads at once: the candidate cache is the only
// shared state that changes.
TEST(CascadeCandidates, SeveralThreadsShareOneCascade) {
  std::string css;
  for (int i = 0; i < 200; ++i)
    css += ".c" + std::to_string(i) + " { color: red; margin-top: 1px; padding: 0 }\n";
  const Cascade c = build(css);
  const std::vector<std::string> properties = {"color",        "margin-top", "margin",
                                               "padding-left", "display",    "padding"};
  std::vector<std::vector<std::size_t>> seen(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < 50; ++round)
          for (const std::string& p : properties) seen[t].push_back(c.candidates(p)->rules.size());
      });
    }
  }
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_EQ(c.candidates("color")->rules.size(), 200u);
  EXPECT_EQ(c.candidates("display")->rules.size(), 0u);
}

}  // namespace
}  // namespace nolda::cascade
