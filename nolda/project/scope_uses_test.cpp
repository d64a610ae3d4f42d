#include "nolda/project/scope_uses.hpp"

#include <gtest/gtest.h>

namespace nolda::project::scope_uses {
namespace {

tree::page::Page parse_page(std::string_view text) {
  auto outcome = tree::page::Page::parse(text);
  EXPECT_TRUE(outcome.value.has_value());
  return std::move(*outcome.value);
}

css::model::Stylesheet parse_sheet(std::string_view text) {
  return std::move(*css::model::Stylesheet::parse(text).value);
}

// The first element named `tag`.
tree::NodeIndex element(const tree::page::Page& page, std::string_view tag) {
  for (tree::NodeIndex i = 0; i < page.document.nodes.size(); ++i) {
    if (page.document.nodes[i].is_element() && page.document.nodes[i].name == tag) return i;
  }
  ADD_FAILURE() << "no " << tag;
  return 0;
}

TEST(ScopeUses, MarksOfElements) {
  const tree::page::Page page = parse_page(
      R"(<body data-design-system="base"><section data-design-system="cards"><p>x</p></section>)"
      R"(<div data-design-system>bare</div><span data-design-system="">empty</span>)"
      R"(<i data-design-system="a&amp;b "></i></body>)");
  const tree::NodeIndex p = element(page, "p");
  EXPECT_EQ(mark_of(page.source, page.document, element(page, "section")), "cards");
  EXPECT_EQ(mark_of(page.source, page.document, p), std::nullopt);
  EXPECT_EQ(mark_of(page.source, page.document, element(page, "div")), std::nullopt);
  EXPECT_EQ(mark_of(page.source, page.document, element(page, "span")), "");
  // Raw text: references are not decoded and white space is kept.
  EXPECT_EQ(mark_of(page.source, page.document, element(page, "i")), "a&amp;b ");
  EXPECT_EQ(mark_of(page.source, page.document, 100000), std::nullopt);

  EXPECT_EQ(marks_of(page, p, {}), (MarkList{"cards", "base"}));
  EXPECT_EQ(marks_of(page, p, {"home"}), (MarkList{"cards", "base", "home"}));
  EXPECT_EQ(body_mark(page), (MarkList{"base"}));
  EXPECT_EQ(body_mark(parse_page("<p>no body mark</p>")), MarkList{});
}

TEST(ScopeUses, MarksInTakesOneElementWhenNothingIsMarked) {
  const tree::page::Page plain = parse_page("<div><p>a</p><p>b</p></div>");
  EXPECT_EQ(marks_in(plain, {"home"}), (MarkLists{{"home"}}));
  const tree::page::Page marked =
      parse_page(R"(<div><p data-design-system="a">a</p><p data-design-system="b">b</p></div>)");
  EXPECT_EQ(marks_in(marked, {}), (MarkLists{{}, {"a"}, {"b"}}));
  const tree::page::Page empty = parse_page("");
  EXPECT_EQ(marks_in(empty, {}), MarkLists{});
}

TEST(ScopeUses, HomeMarks) {
  const tree::page::Page host = parse_page(R"(<body data-design-system="base"><p>x</p></body>)");
  const struct {
    const char* path;
    const tree::page::Page* host;
    MarkList home;
  } cases[] = {
      {"design-systems/cards/examples/hero.html", nullptr, {"cards"}},
      {"design-systems/cards/components/button.html", nullptr, {"cards"}},
      {"pages/home.html", nullptr, {}},
      {"pages/home.frames/a.html", &host, {"base"}},
      {"design-systems/cards/examples/hero.html", &host, {"cards", "base"}},
      {"design-systems/Cards/examples/hero.html", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(home_of(UsesInput{c.path, nullptr, {}, c.host}), c.home);
  }
}

TEST(ScopeUses, ThemeUsesAndSystems) {
  const css::model::Stylesheet sheet = parse_sheet(R"(:root { --ink: #000; --text: var(--ink); }
[data-design-system="cards"] { --ink: var(--paper); color: red; }
[data-design-system="plain"] { color: blue; }
.card { color: var(--ink); padding: 1px; }
)");
  const std::vector<ThemeUse> uses = theme_uses(sheet);
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_EQ(uses[0], (ThemeUse{MarkList{}, "--text", {"--ink"}}));
  EXPECT_EQ(uses[1], (ThemeUse{MarkList{"cards"}, "--ink", {"--paper"}}));
  EXPECT_EQ(uses[2], (ThemeUse{std::nullopt, std::nullopt, {"--ink"}}));

  const Systems systems = Systems::of(sheet);
  EXPECT_EQ(systems.defined, (std::map<Mark, Names>{{"cards", {"--ink"}}, {"plain", {}}}));
  EXPECT_EQ(systems.giving({"cards", "base"}, "--ink"), "cards");
  EXPECT_EQ(systems.giving({"plain", "cards"}, "--ink"), "cards");
  EXPECT_EQ(systems.giving({"cards"}, "--paper"), std::nullopt);
  EXPECT_EQ(systems.giving({}, "--ink"), std::nullopt);
}

TEST(ScopeUses, GivingPrefersTheInnermostSystem) {
  const Systems systems = Systems::of(parse_sheet(R"([data-design-system="cards"] { --x: 1; }
[data-design-system="base"] { --x: 2; --y: 3; })"));
  EXPECT_EQ(systems.giving({"cards", "base"}, "--x"), "cards");
  EXPECT_EQ(systems.giving({"cards", "base"}, "--y"), "base");
  EXPECT_EQ(systems.giving({"cards", "base"}, "--z"), std::nullopt);
}

TEST(ScopeUses, MayUse) {
  const struct {
    const char* text;
    Names names;
    bool may;
  } cases[] = {
      {"color: var(--ink)", {"--ink"}, true},
      {"color: var(--ink)", {"--paper"}, false},
      {"color: var(--\\69nk)", {"--paper"}, true},
      {"a\\b", {}, true},
      {"color: red", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(may_use(c.text, c.names), c.may);
  }
}

TEST(ScopeUses, FileUsesOfAttributesAndStyles) {
  const tree::page::Page page = parse_page(R"html(<body data-design-system="base">
<section data-design-system="cards"><p style="color: var(--ink)">x</p></section>
<svg><rect fill="var(--paper)"></rect></svg>
<i title="--ink"></i>
<style>.a { color: var(--ink); background: var(--other); }</style>
</body>)html");
  const UsesInput input{"pages/home.html", &page, {}, nullptr};
  const std::vector<FileUse> uses = file_uses(input, {"--ink", "--paper"});
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_EQ(uses[0], (FileUse{{"--ink"}, {{"cards", "base"}}}));
  EXPECT_EQ(uses[1], (FileUse{{"--paper"}, {{"base"}}}));
  // Rule uses are evaluated in every context of the page, and the bare home list.
  EXPECT_EQ(uses[2], (FileUse{{"--ink"}, {{}, {"base"}, {"cards", "base"}}}));

  EXPECT_TRUE(file_uses(input, {"--absent"}).empty());
  EXPECT_TRUE(file_uses(UsesInput{"pages/home.html", nullptr, {}, nullptr}, {"--ink"}).empty());
}

TEST(ScopeUses, StyleRulesReachTheFramesPages) {
  const tree::page::Page page = parse_page(R"(<style>.a { color: var(--ink); }</style><p>x</p>)");
  const tree::page::Page frame = parse_page(R"(<div data-design-system="cards">x</div>)");
  const UsesInput input{"design-systems/kit/examples/a.html", &page, {&frame}, nullptr};
  const std::vector<FileUse> uses = file_uses(input, {"--ink"});
  ASSERT_EQ(uses.size(), 1u);
  // The page itself: nothing marked, so the first element's list (the home list). The
  // frame's elements are read with the page's body marks (none here), not its home.
  EXPECT_EQ(uses[0].scopes, (MarkLists{{"cards"}, {"kit"}}));
}

TEST(ScopeUses, StyleWithoutMarkedElementsGivesTheHomeList) {
  const tree::page::Page page =
      parse_page(R"(<div><style>.a { color: var(--ink); }</style></div>)");
  const std::vector<FileUse> uses =
      file_uses(UsesInput{"design-systems/kit/components/a.html", &page, {}, nullptr}, {"--ink"});
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(uses[0].scopes, (MarkLists{{"kit"}}));
}

}  // namespace
}  // namespace nolda::project::scope_uses
