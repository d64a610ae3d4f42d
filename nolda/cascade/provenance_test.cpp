#include "nolda/cascade/provenance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "nolda/tree/page.hpp"

namespace nolda::cascade::provenance {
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

std::optional<Provenance> ask(const Fixture& f, std::string_view id, std::string_view property) {
  candidate::NodeFacts facts;
  return provenance_matching(f.cascade, f.page, id, property, facts);
}

Unresolved unresolved(UnresolvedReason reason, std::string detail) {
  return Unresolved{reason, std::move(detail)};
}

TEST(CascadeProvenance, RuleAnswerNamesTheDeclaration) {
  //                               0         1         2         3         4
  //                               01234567890123456789012345678901234567890123456789
  const std::string_view css =
      "@layer base;\n@media screen {\n@layer base {\n"
      "  .x p { margin-top: 1px; margin-top: 2px !important }\n}}";
  const Fixture f = read(R"(<div class="x"><p data-node-id="n"></p></div>)", css, 800);
  const std::optional<Provenance> got = ask(f, "n", "Margin-Top");
  ASSERT_TRUE(got.has_value());
  ASSERT_TRUE(std::holds_alternative<Rule>(*got)) << word_of(*got);
  const Rule& r = std::get<Rule>(*got);
  EXPECT_EQ(r.file, "theme.css");
  EXPECT_EQ(f.cascade.sheet().text_at(r.span), "margin-top: 2px !important");
  EXPECT_EQ(r.line, 4u);
  EXPECT_EQ(r.selector, ".x p");
  EXPECT_EQ(r.specificity, (select::element::Specificity{0, 1, 1}));
  EXPECT_EQ(r.declared, "2px");
  EXPECT_TRUE(r.important);
  EXPECT_EQ(r.layer, "base");
  EXPECT_EQ(r.media, "screen");
  EXPECT_EQ(word_of(*got), "rule");
}

TEST(CascadeProvenance, Answers) {
  struct Case {
    std::string_view name;
    std::string_view html;
    std::string_view css;
    std::string_view property;
    std::optional<std::uint32_t> width;
    Provenance expected;
  };
  const Case cases[] = {
      {"inline beats rule", R"(<p data-node-id="n" style="color: blue">)", "p { color: red }",
       "color", std::nullopt, Inline{"blue", Span{27, 38}, false}},
      {"important layered beats important inline",
       R"(<p data-node-id="n" style="color: blue !important">)",
       "@layer base { p { color: red !important } }", "color", std::nullopt,
       Rule{"theme.css", Span{18, 39}, 1, "p", {0, 0, 1}, "red", true, "base", std::nullopt}},
      {"nothing declares it", R"(<p data-node-id="n" style="color: blue">)", "p { color: red }",
       "background", std::nullopt, None{}},
      {"rule shorthand", R"(<p class="x" data-node-id="n">)", ".x { margin: 0 }", "margin-top",
       std::nullopt, unresolved(UnresolvedReason::ShorthandCompetition, "margin")},
      {"inline shorthand", R"(<p data-node-id="n" style="margin: 0">)", "", "margin-top",
       std::nullopt, unresolved(UnresolvedReason::ShorthandCompetition, "margin")},
      {"shorthand and longhand in one rule", R"(<p class="x" data-node-id="n">)",
       ".x { margin-top: 1px; margin: 0 }", "margin-top", std::nullopt,
       unresolved(UnresolvedReason::ShorthandCompetition, "margin")},
      {"longhand asked of a shorthand", R"(<p class="x" data-node-id="n">)",
       ".x { border-top-color: red }", "border", std::nullopt,
       unresolved(UnresolvedReason::ShorthandCompetition, "border-top-color")},
      {"state pseudo-class", R"(<a data-node-id="n" style="color: blue">)",
       "a:hover { color: red }", "color", std::nullopt,
       unresolved(UnresolvedReason::StatePseudoClass, "a:hover")},
      {"state pseudo-class, other property", R"(<a data-node-id="n">)",
       "a:hover { color: red } a { background: none }", "background", std::nullopt,
       Rule{"theme.css",
            Span{27, 43},
            1,
            "a",
            {0, 0, 1},
            "none",
            false,
            std::nullopt,
            std::nullopt}},
      {"pseudo-element", R"(<p class="x" data-node-id="n">)", ".x::after { color: red }", "color",
       std::nullopt, unresolved(UnresolvedReason::PseudoElement, ".x::after")},
      {"unparsable selector", R"(<div data-node-id="n">)", "a:visited { color: red }", "color",
       std::nullopt, unresolved(UnresolvedReason::UnparsableSelector, "a:visited")},
      {"media without width", R"(<p class="x" data-node-id="n">)",
       "@media (min-width: 600px) { .x { color: red } }", "color", std::nullopt,
       unresolved(UnresolvedReason::ConditionalRule, "@media")},
      {"false media plays no part", R"(<p class="x" data-node-id="n">)",
       "@media (min-width: 600px) { .x { color: red } }", "color", 400, None{}},
      {"true media", R"(<p class="x" data-node-id="n">)",
       "@media (min-width: 600px) { .x { color: red } }", "color", 600,
       Rule{"theme.css",
            Span{33, 43},
            1,
            ".x",
            {0, 1, 0},
            "red",
            false,
            std::nullopt,
            "(min-width: 600px)"}},
      {"media nested in a style rule", R"(<p class="card" data-node-id="n">)",
       ".card { @media (min-width: 600px) { color: red } }", "color", 800,
       Rule{"theme.css",
            Span{36, 46},
            1,
            ".card",
            {0, 1, 0},
            "red",
            false,
            std::nullopt,
            "(min-width: 600px)"}},
      {"supports", R"(<p data-node-id="n">)", "@supports (display: grid) { p { color: red } }",
       "color", 800, unresolved(UnresolvedReason::ConditionalRule, "@supports")},
      {"layer inside layer", R"(<p data-node-id="n">)",
       "@layer a { @layer b { p { color: red } } }", "color", 800,
       unresolved(UnresolvedReason::ConditionalRule, "@layer")},
      {"nested rule that matches", R"(<div class="a"><p data-node-id="n"></p></div>)",
       ".a { & > p { color: red } }", "color", std::nullopt,
       unresolved(UnresolvedReason::ConditionalRule, "nesting")},
      {"nested rule that does not match", R"(<div><p data-node-id="n"></p></div>)",
       ".a { & > p { color: red } p { color: red } }", "color", std::nullopt, None{}},
      {"the first undecided rule names the reason", R"(<p class="x" data-node-id="n">)",
       "p:hover { color: red } .x::before { color: red }", "color", std::nullopt,
       unresolved(UnresolvedReason::StatePseudoClass, "p:hover")},
      {"undecided ends the query whatever came before", R"(<p class="x" data-node-id="n">)",
       ".x { color: red } @media (min-width: 1px) { p { color: blue } }", "color", std::nullopt,
       unresolved(UnresolvedReason::ConditionalRule, "@media")},
      {"invalid inline declaration hides nothing",
       R"(<p class="x" data-node-id="n" style="color">)", ".x { color: red }", "color",
       std::nullopt,
       Rule{
           "theme.css", Span{5, 15}, 1, ".x", {0, 1, 0}, "red", false, std::nullopt, std::nullopt}},
      {"specificity", R"(<p id="a" class="x" data-node-id="n">)",
       "#a { color: red } .x { color: blue }", "color", std::nullopt,
       Rule{
           "theme.css", Span{5, 15}, 1, "#a", {1, 0, 0}, "red", false, std::nullopt, std::nullopt}},
      {"equal keys: later wins", R"(<p class="x y" data-node-id="n">)",
       ".x { color: red } .y { color: blue }", "color", std::nullopt,
       Rule{"theme.css",
            Span{23, 34},
            1,
            ".y",
            {0, 1, 0},
            "blue",
            false,
            std::nullopt,
            std::nullopt}},
      {"unlayered beats layered", R"(<p data-node-id="n">)",
       "@layer l { #x, p { color: red } } p { color: blue }", "color", std::nullopt,
       Rule{"theme.css",
            Span{38, 49},
            1,
            "p",
            {0, 0, 1},
            "blue",
            false,
            std::nullopt,
            std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f = read(c.html, c.css, c.width);
    const std::optional<Provenance> got = ask(f, "n", c.property);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected) << word_of(*got);
  }
}

TEST(CascadeProvenance, UnparsableStylesheetEvenForInlineProperties) {
  const Fixture f = read(R"(<p data-node-id="n" style="color: blue">)", "p { color: red }}}{");
  ASSERT_FALSE(f.cascade.sheet().clean);
  EXPECT_EQ(ask(f, "n", "color"),
            std::optional<Provenance>(unresolved(UnresolvedReason::UnparsableStylesheet, "")));
  EXPECT_EQ(ask(f, "missing", "color"), std::nullopt);
}

TEST(CascadeProvenance, UnknownIdsAnswerNothing) {
  const Fixture with_ids = read(R"(<p data-node-id="n">)", "p { color: red }");
  EXPECT_EQ(ask(with_ids, "m", "color"), std::nullopt);
  EXPECT_TRUE(provenance_of(with_ids.cascade, with_ids.page, "m", {"color"}).empty());
  const Fixture without_ids = read(R"(<p id="n">)", "p { color: red }");
  EXPECT_EQ(ask(without_ids, "n", "color"), std::nullopt);
}

TEST(CascadeProvenanceOf, KeysByNamesAsWritten) {
  const Fixture f = read(R"(<p data-node-id="n" style="color: blue">)", "p { margin: 0 }");
  const std::map<std::string, Provenance> got =
      provenance_of(f.cascade, f.page, "n", {"margin-top", "COLOR", "color", "width", "COLOR"});
  ASSERT_EQ(got.size(), 4u);
  auto it = got.begin();
  EXPECT_EQ(it->first, "COLOR");
  EXPECT_EQ(word_of(it->second), "inline");
  EXPECT_EQ((++it)->first, "color");
  EXPECT_EQ(it->second, got.at("COLOR"));
  EXPECT_EQ((++it)->first, "margin-top");
  EXPECT_EQ(it->second, Provenance(unresolved(UnresolvedReason::ShorthandCompetition, "margin")));
  EXPECT_EQ((++it)->first, "width");
  EXPECT_EQ(it->second, Provenance(None{}));
}

// `&` outside any rule means the root element, in provenance as in matched declarations:
// it is the source of the root's value and of no other element's.
TEST(CascadeProvenance, TopLevelNestingSelectorIsTheRoot) {
  const Fixture f = read(R"(<div data-node-id="root"><p data-node-id="n"></p></div>)",
                         "& { color: red } &:hover { background: none } & > p { margin: 0 }");
  EXPECT_EQ(
      ask(f, "root", "color"),
      std::optional<Provenance>(Rule{
          "theme.css", Span{4, 14}, 1, "&", {0, 0, 0}, "red", false, std::nullopt, std::nullopt}))
      << word_of(*ask(f, "root", "color"));
  EXPECT_EQ(ask(f, "n", "color"), std::optional<Provenance>(None{}));
  EXPECT_EQ(ask(f, "root", "background"),
            std::optional<Provenance>(unresolved(UnresolvedReason::StatePseudoClass, "&:hover")));
  EXPECT_EQ(ask(f, "n", "background"), std::optional<Provenance>(None{}));
  EXPECT_EQ(word_of(*ask(f, "n", "margin")), "rule");
  EXPECT_EQ(ask(f, "root", "margin"), std::optional<Provenance>(None{}));
}

TEST(CascadeProvenance, BoardContexts) {
  const std::string_view artboard_page = R"(<body>
<section data-artboard data-node-id="k3"><p data-node-id="inner"></p></section>
<p data-node-id="loose"></p>
</body>)";
  const std::string_view space_page = R"(<body>
<template data-nolda-design-space><div data-node-id="item"><p data-node-id="deep"></p></div></template>
<section data-artboard data-node-id="k3"><p data-node-id="inner"></p></section>
<p data-node-id="loose"></p>
</body>)";
  struct Case {
    std::string_view name;
    std::string_view html;
    std::string_view css;
    std::string_view id;
    Provenance expected;
  };
  const Case cases[] = {
      {"artboard matched only as written", artboard_page, "body > section { color: red }", "k3",
       unresolved(UnresolvedReason::ArtboardContext, "body > section")},
      {"inside an artboard", artboard_page, "body > section > p { color: red }", "inner",
       unresolved(UnresolvedReason::ArtboardContext, "body > section > p")},
      {"wrapper named by tag", artboard_page, "nolda-item > * { color: red }", "k3",
       unresolved(UnresolvedReason::ReservedWrapperName, "nolda-item > *")},
      {"wrapper named by attribute", artboard_page, "[data-node] > * { color: red }", "k3",
       unresolved(UnresolvedReason::ReservedWrapperName, "[data-node] > *")},
      {"node-id attribute is no wrapper name", artboard_page, "[data-node-id] { color: red }", "k3",
       Rule{"theme.css",
            Span{17, 27},
            1,
            "[data-node-id]",
            {0, 1, 0},
            "red",
            false,
            std::nullopt,
            std::nullopt}},
      {"design-space item", space_page, "template > div { color: red }", "item",
       unresolved(UnresolvedReason::DesignSpaceContext, "template > div")},
      {"inside a design-space item", space_page, "template p { color: red }", "deep",
       unresolved(UnresolvedReason::DesignSpaceContext, "template p")},
      {"artboard on a page with a design space", space_page, "body > section { color: red }", "k3",
       unresolved(UnresolvedReason::ArtboardContext, "body > section")},
      {"loose element on a page with a design space", space_page, "section + p { color: red }",
       "loose", unresolved(UnresolvedReason::DesignSpaceContext, "section + p")},
      {"board view match is decided", space_page,
       "nolda-design-space > nolda-item > div { color: red }", "item",
       unresolved(UnresolvedReason::ReservedWrapperName, "nolda-design-space > nolda-item > div")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Fixture f = read(c.html, c.css);
    const std::optional<Provenance> got = ask(f, c.id, "color");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected) << word_of(*got);
  }
  // On a plain page the page tree as written is the only view.
  const Fixture plain = read(R"(<body><section data-node-id="s"></section></body>)",
                             "body > section { color: red } nolda-item { color: blue }");
  EXPECT_EQ(word_of(*ask(plain, "s", "color")), "rule");
}

TEST(CascadeReservedWrapperName, Texts) {
  struct Case {
    std::string_view selector;
    bool reserved;
  };
  const Case cases[] = {
      {"nolda-item > *", true},
      {"NOLDA-ITEM", true},
      {"nolda-design-space div", true},
      {"[data-node]", true},
      {"[data-node = 'k3']", true},
      {"[data-node^=k]", true},
      {"[data-node|=k]", true},
      {"[data-node-id]", false},
      {"[data-node-id] [data-node~=x]", true},
      {"[data-nodes]", false},
      {".item", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(names_reserved_wrapper(c.selector), c.reserved);
  }
}

TEST(CascadeProvenance, FactsRememberMatchesPerElement) {
  const Fixture f = read(R"(<p class="x" data-node-id="n" style="color: blue">)",
                         ".x { color: red; margin: 0 } p { padding: 0 }");
  candidate::NodeFacts facts;
  EXPECT_EQ(word_of(*provenance_matching(f.cascade, f.page, "n", "color", facts)), "inline");
  EXPECT_TRUE(facts.inline_.has_value());
  EXPECT_EQ(facts.matches.size(), 1u);
  EXPECT_EQ(word_of(*provenance_matching(f.cascade, f.page, "n", "padding-top", facts)),
            "unresolved");
  EXPECT_EQ(facts.matches.size(), 2u);
  EXPECT_EQ(facts.matches.at(0), (candidate::MatchFlags{true, false}));
}

// Provenance for every element of a page from several threads sharing one cascade gives
// the answers one thread gives.
TEST(CascadeProvenance, SeveralThreadsShareOneCascade) {
  std::string html = "<body>";
  std::string css;
  for (int i = 0; i < 60; ++i) {
    html += "<div class=\"c" + std::to_string(i % 7) + "\" data-node-id=\"d" + std::to_string(i) +
            "\"><p data-node-id=\"p" + std::to_string(i) + "\" style=\"padding: 0\"></p></div>";
  }
  html += "</body>";
  for (int i = 0; i < 7; ++i) {
    css += ".c" + std::to_string(i) + " > p { color: red; margin-top: " + std::to_string(i) +
           "px }\n.c" + std::to_string(i) + " { display: block }\n";
  }
  css += "@media (min-width: 10px) { p { border: 0 } }";
  Fixture f = read(html, css, 800);
  const std::vector<std::string> properties = {
      "color", "margin-top", "display", "padding", "padding-left", "border-top-color", "margin"};
  const auto run = [&] {
    std::vector<std::map<std::string, Provenance>> out;
    for (int i = 0; i < 60; ++i) {
      out.push_back(provenance_of(f.cascade, f.page, "d" + std::to_string(i), properties));
      out.push_back(provenance_of(f.cascade, f.page, "p" + std::to_string(i), properties));
    }
    return out;
  };
  const Cascade fresh = Cascade::make(f.cascade.shared_sheet(), f.cascade.file());
  std::vector<std::vector<std::map<std::string, Provenance>>> results(6);
  {
    std::vector<std::jthread> threads;
    for (auto& r : results) threads.emplace_back([&r, &run] { r = run(); });
  }
  const auto expected = run();
  ASSERT_EQ(expected.size(), 120u);
  EXPECT_EQ(word_of(expected[1].at("color")), "rule");
  EXPECT_EQ(word_of(expected[1].at("padding")), "inline");
  EXPECT_EQ(word_of(expected[0].at("display")), "rule");
  for (const auto& r : results) EXPECT_EQ(r, expected);
  EXPECT_EQ(fresh.rules().size(), f.cascade.rules().size());
}

}  // namespace
}  // namespace nolda::cascade::provenance
