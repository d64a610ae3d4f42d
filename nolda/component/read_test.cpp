#include "nolda/component/read.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::component::read {
namespace {

tree::page::Page read(std::string_view source) { return *tree::page::Page::parse(source).value; }

ComponentRead read_set(std::string_view source, std::string_view name = "button") {
  const tree::page::Page page = read(source);
  return read_component_set(page, name);
}

std::optional<std::string> id(const char* text) { return std::string(text); }

TEST(ComponentReadTest, ReadsAWholeSet) {
  const ComponentRead result = read_set(R"(<!doctype html>
<html><head><link rel="stylesheet" href="../theme.css"></head>
<body>
  <!-- the button -->
  <div data-nolda-component-set="button" data-node-id="root">
    <button data-nolda-variant="tone=dark, size=s" data-node-id="v1"><span data-nolda-text="label" data-node-id="l1">Go</span></button>
    <button data-nolda-variant="size=m,tone=dark" data-node-id="v2"><span data-nolda-text="label">Go</span><i data-nolda-show="icon" data-node-id="i2"></i></button>
    <button data-nolda-variant="size=s, tone=light"><span data-nolda-text="label" data-node-id="l3">Go</span></button>
  </div>
</body></html>)");
  ASSERT_TRUE(std::holds_alternative<Set>(result)) << std::get<Broken>(result).reason;
  const ComponentSet& set = std::get<Set>(result).set;
  EXPECT_EQ(set.name, "button");
  EXPECT_EQ(set.node_id, id("root"));
  const std::vector<ComponentVariant> variants = {
      {{{"size", "s"}, {"tone", "dark"}}, id("v1")},
      {{{"size", "m"}, {"tone", "dark"}}, id("v2")},
      {{{"size", "s"}, {"tone", "light"}}, std::nullopt},
  };
  EXPECT_EQ(set.variants, variants);
  // Axes in written order of first appearance, not sorted.
  const std::vector<props::SetAxis> axes = {{"tone", {"dark", "light"}}, {"size", {"s", "m"}}};
  EXPECT_EQ(set.axes, axes);
  const std::vector<props::ComponentProp> props = {
      {"label",
       {{id("v1"), id("l1"), true}, {id("v2"), std::nullopt, true}, {std::nullopt, id("l3"), true}},
       props::PropKind::Text},
      {"icon", {{id("v2"), id("i2"), true}}, props::PropKind::Show},
  };
  EXPECT_EQ(set.props, props);
}

TEST(ComponentReadTest, SingleVariantSets) {
  struct Case {
    std::string_view source;
    std::vector<ComponentVariant> variants;
  };
  const std::vector<Case> cases = {
      {R"(<div data-nolda-component-set="button"><b data-node-id="only">x</b></div>)",
       {{{}, id("only")}}},
      {R"(<div data-nolda-component-set="button"><b data-nolda-variant>x</b></div>)",
       {{{}, std::nullopt}}},
      {R"(<div data-nolda-component-set="button"><b data-nolda-variant="">x</b></div>)",
       {{{}, std::nullopt}}},
      {R"(<div data-nolda-component-set="button"> text <!-- c --> <b data-nolda-variant="k=v">x</b></div>)",
       {{{{"k", "v"}}, std::nullopt}}},
      // Variants without a value have no axes, so they are never duplicates.
      {R"(<div data-nolda-component-set="button"><b data-nolda-variant></b><b data-nolda-variant=""></b></div>)",
       {{{}, std::nullopt}, {{}, std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const ComponentRead result = read_set(c.source);
    ASSERT_TRUE(std::holds_alternative<Set>(result)) << std::get<Broken>(result).reason;
    EXPECT_EQ(std::get<Set>(result).set.variants, c.variants);
    EXPECT_TRUE(std::get<Set>(result).set.axes.size() <= 1);
  }
}

TEST(ComponentReadTest, NameIsComparedDecoded) {
  for (std::string_view source : {R"(<div data-nolda-component-set="b&#117;tton"><p></p></div>)",
                                  R"(<div data-nolda-component-set='bu&#x74;ton'><p></p></div>)",
                                  R"(<div DATA-NOLDA-COMPONENT-SET=button><p></p></div>)"}) {
    SCOPED_TRACE(std::string(source));
    const ComponentRead result = read_set(source);
    ASSERT_TRUE(std::holds_alternative<Set>(result)) << std::get<Broken>(result).reason;
    EXPECT_EQ(std::get<Set>(result).set.name, "button");
  }
}

TEST(ComponentReadTest, BrokenFiles) {
  struct Case {
    std::string_view source;
    std::string_view reason;
  };
  const std::vector<Case> cases = {
      {"", "a component file has exactly one root element"},
      {"<!-- nothing -->  text", "a component file has exactly one root element"},
      {R"(<div data-nolda-component-set="button"><p></p></div><div></div>)",
       "a component file has exactly one root element"},
      {R"(<html><body><div data-nolda-component-set="button"><p></p></div><p></p></body></html>)",
       "a component file has exactly one root element"},
      {R"(<div data-nolda-component-set="button"><p><script>x()</script></p></div>)",
       "a component is static: no <script> and no event handlers"},
      {R"h(<div data-nolda-component-set="button"><p ONclick="x()"></p></div>)h",
       "a component is static: no <script> and no event handlers"},
      {R"(<div data-nolda-component-set="button" on></div>)",
       "a component is static: no <script> and no event handlers"},
      // The static check comes before the root's shape.
      {R"(<section onload=x></section>)",
       "a component is static: no <script> and no event handlers"},
      {R"(<section data-nolda-component-set="button"><p></p></section>)",
       R"(the root must be <div data-nolda-component-set="button">)"},
      {R"(<div data-nolda-component-set><p></p></div>)",
       R"(the root must be <div data-nolda-component-set="button">)"},
      {R"(<div data-nolda-component-set=""><p></p></div>)",
       R"(the root must be <div data-nolda-component-set="button">)"},
      {R"(<div data-nolda-component-set="Button"><p></p></div>)",
       "the set is named Button but the file is button.html"},
      {R"(<div data-nolda-component-set="a&amp;b"><p></p></div>)",
       "the set is named a&b but the file is button.html"},
      {R"(<div data-nolda-component-set="button"></div>)",
       "either every variant carries data-nolda-variant or the set has exactly one variant"},
      {R"(<div data-nolda-component-set="button"><p data-nolda-variant="a=b"></p><p></p></div>)",
       "either every variant carries data-nolda-variant or the set has exactly one variant"},
      {R"(<div data-nolda-component-set="button"><p></p><p></p></div>)",
       "either every variant carries data-nolda-variant or the set has exactly one variant"},
      {R"(<div data-nolda-component-set="button"><p data-nolda-variant="size=s,"></p></div>)",
       R"(data-nolda-variant "size=s," is not axis=value, axis=value)"},
      {R"(<div data-nolda-component-set="button"><p data-nolda-variant="a=1"></p><p data-nolda-variant="size=&lt;"></p><p data-nolda-variant="bad"></p></div>)",
       R"(data-nolda-variant "bad" is not axis=value, axis=value)"},
      {R"(<div data-nolda-component-set="button"><p data-nolda-variant="size=s, tone=dark"></p><p data-nolda-variant="tone=dark, size=s"></p></div>)",
       "two variants are size=s, tone=dark"},
      {R"(<div data-nolda-component-set="button"><p data-nolda-variant="a=1"></p><p data-nolda-variant="a=2"></p><p data-nolda-variant=" a = 1"></p></div>)",
       "two variants are a=1"},
      // Axes are checked for every variant before any prop.
      {R"(<div data-nolda-component-set="button"><p data-nolda-variant="a=1" data-nolda-show="x"></p><p data-nolda-variant="a=1"></p></div>)",
       "two variants are a=1"},
      {R"(<div data-nolda-component-set="button"><p data-nolda-show="x"></p></div>)",
       "a variant cannot be a show prop; mark a layer inside it"},
      {R"(<div data-nolda-component-set="button"><p><b data-nolda-text="Label">x</b></p></div>)",
       R"(data-nolda-text "Label" is not a prop name)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const ComponentRead result = read_set(c.source);
    ASSERT_TRUE(std::holds_alternative<Broken>(result));
    EXPECT_EQ(std::get<Broken>(result).reason, c.reason);
  }
}

// A page whose reading reported an error may hide scripts from the tree, so it is never
// taken for a static component.
TEST(ComponentReadTest, UncleanFilesAreBroken) {
  for (std::string_view source :
       {R"(<div data-nolda-component-set="button"><p style="color:"></p></div>)",
        R"(<div data-nolda-component-set="button"><p a="b" ! <script>x()</script></p></div>)",
        R"(<div data-nolda-component-set="button"><p title="x></p></div>)"}) {
    SCOPED_TRACE(std::string(source));
    const tree::page::Page page = read(source);
    ASSERT_FALSE(page.clean);
    const ComponentRead result = read_component_set(page, "button");
    ASSERT_TRUE(std::holds_alternative<Broken>(result));
    EXPECT_EQ(std::get<Broken>(result).reason, "a component file must read cleanly");
  }
}

TEST(ComponentReadTest, ComponentPathParts) {
  using Parts = std::optional<std::pair<std::string, std::string>>;
  const std::vector<std::pair<std::string_view, Parts>> cases = {
      {"design-systems/acme/components/primary-button.html",
       std::pair<std::string, std::string>{"acme", "primary-button"}},
      {"design-systems/v2/components/0.html", std::pair<std::string, std::string>{"v2", "0"}},
      {"design-systems/acme/components/Button.html", std::nullopt},
      {"design-systems/Acme/components/button.html", std::nullopt},
      {"design-systems/acme/components/.html", std::nullopt},
      {"design-systems//components/button.html", std::nullopt},
      {"design-systems/acme/components/x/y.html", std::nullopt},
      {"design-systems/acme/button.html", std::nullopt},
      {"/design-systems/acme/components/button.html", std::nullopt},
      {"design-systems/acme/components/button.htm", std::nullopt},
      {"design-systems/acme/components/button.HTML", std::nullopt},
      {"design-systems/acme/components/my_button.html", std::nullopt},
      {"design-systems/acme/component/button.html", std::nullopt},
      {"design-system/acme/components/button.html", std::nullopt},
      {"design-systems/acme/components/button.html/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, parts] : cases) {
    SCOPED_TRACE(std::string(path));
    EXPECT_EQ(component_path_parts(path), parts);
  }
}

}  // namespace
}  // namespace nolda::component::read
