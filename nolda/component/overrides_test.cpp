#include "nolda/component/overrides.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::component::overrides {
namespace {

tree::page::Page read(std::string_view source) { return *tree::page::Page::parse(source).value; }

// The first element carrying `data-test` with the given value.
tree::NodeRef marked(const tree::page::Page& page, std::string_view mark) {
  for (tree::NodeRef n : page.document.node_refs()) {
    const std::optional<tree::Attribute> a = n.attribute("data-test");
    if (a.has_value() && a->raw_value(page.source) == mark) return n;
  }
  ADD_FAILURE() << "no element marked " << mark;
  return {};
}

std::vector<std::string> marks(const tree::page::Page& page,
                               const std::vector<tree::NodeRef>& nodes) {
  std::vector<std::string> out;
  for (tree::NodeRef n : nodes) {
    const std::optional<tree::Attribute> a = n.attribute("data-test");
    out.push_back(a.has_value() ? std::string(a->raw_value(page.source).value_or(""))
                                : std::string(n.name()));
  }
  return out;
}

// Overrides of the element marked "x" in `instance` against the one marked "x" in `main`.
LayerOverrides overrides_of(std::string_view instance, std::string_view main) {
  const tree::page::Page a = read(instance);
  const tree::page::Page b = read(main);
  return layer_overrides(a.source, marked(a, "x"), b.source, marked(b, "x"));
}

TEST(ComponentOverridesTest, InstancesAndTheirLayers) {
  const tree::page::Page page = read(R"(<body>
<p data-test="before"></p>
<div data-nolda-instance="default/card" data-test="A">
  <h2 data-test="a1">Title</h2>
  <div data-test="a2">
    <span data-nolda-instance="default/button" data-test="B"><b data-test="b1"><i data-test="b2"></i></b></span>
    <em data-test="a3"></em>
  </div>
  <img data-test="a4">
</div>
<section data-test="between"><a data-nolda-instance data-test="C"><u data-test="c1"></u></a></section>
<div data-nolda-instance="x" data-test="D"></div>
</body>)");
  const std::vector<tree::NodeRef> instances = outermost_instances(page);
  EXPECT_EQ(marks(page, instances), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(marks(page, owned_layers(marked(page, "A"))),
            (std::vector<std::string>{"a1", "a2", "B", "a3", "a4"}));
  EXPECT_EQ(marks(page, owned_layers(marked(page, "B"))), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(marks(page, owned_layers(marked(page, "C"))), (std::vector<std::string>{"c1"}));
  EXPECT_TRUE(owned_layers(marked(page, "D")).empty());
  EXPECT_TRUE(owned_layers(page.document.node(9999)).empty());
  EXPECT_TRUE(outermost_instances(read("<p>no instances</p>")).empty());
}

TEST(ComponentOverridesTest, RawText) {
  struct Case {
    std::string_view source;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {R"(<p data-test="x">Hi <b>there</b> &amp; more</p>)", "Hi <b>there</b> &amp; more"},
      {R"(<p data-test="x">Hi</p>)", "Hi"},
      {R"(<p data-test="x"></p>)", ""},
      {R"(<p data-test="x"/>)", ""},
      {R"(<img data-test="x">)", ""},
      {R"(<ul><li data-test="x">open<li>next</ul>)", ""},
      {R"(<div data-test="x"><!-- c --></div>)", "<!-- c -->"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const tree::page::Page page = read(c.source);
    EXPECT_EQ(raw_text(page.source, marked(page, "x")), c.text);
  }
  EXPECT_EQ(raw_text("", tree::NodeRef()), "");
}

TEST(ComponentOverridesTest, InlineDeclarations) {
  struct Case {
    std::string_view source;
    std::vector<InlineDeclaration> declarations;
  };
  const std::vector<Case> cases = {
      {R"(<p data-test="x" style=" Color : Red ;width:4px;; margin:">)",
       {{"Color", "Red"}, {"width", "4px"}, {"margin", ""}}},
      {R"(<p data-test="x" style="content: '&amp;;'; top: 1px !important">)",
       {{"content", "'&amp;;'"}, {"top", "1px !important"}}},
      {R"(<p data-test="x" style="">)", {}},
      {R"(<p data-test="x" style>)", {}},
      {R"(<p data-test="x">)", {}},
      {R"(<p data-test="x" style="color: red" style="width: 1px">)", {{"color", "red"}}},
      {R"(<p data-test="x" style="stray">)", {{"stray", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const tree::page::Page page = read(c.source);
    EXPECT_EQ(inline_declarations(page.source, marked(page, "x")), c.declarations);
  }
}

TEST(ComponentOverridesTest, IdenticalLayersHaveNoOverrides) {
  const std::string_view layer =
      R"(<button data-test="x" class="b" style="color: red" hidden title='t'>Go</button>)";
  const LayerOverrides none = overrides_of(layer, layer);
  EXPECT_EQ(none, LayerOverrides{});
  EXPECT_FALSE(none.has_overrides());
}

TEST(ComponentOverridesTest, Text) {
  struct Case {
    std::string_view instance;
    std::string_view main;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {R"(<p data-test="x">Buy now</p>)", R"(<p data-test="x">Continue</p>)", "Buy now"},
      {R"(<p data-test="x">Buy &amp; go</p>)", R"(<p data-test="x">Buy &#38; go</p>)",
       "Buy &amp; go"},
      {R"(<p data-test="x"></p>)", R"(<p data-test="x">Continue</p>)", ""},
      {R"(<p data-test="x">Buy now</p>)", R"(<p data-test="x">Continue <span>!</span></p>)",
       std::nullopt},
      {R"(<p data-test="x">Buy <b>now</b></p>)", R"(<p data-test="x">Continue</p>)", std::nullopt},
      {R"(<p data-test="x">Same</p>)", R"(<p data-test="x">Same</p>)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instance));
    const LayerOverrides o = overrides_of(c.instance, c.main);
    EXPECT_EQ(o.text, c.text);
    EXPECT_EQ(o.has_overrides(), c.text.has_value());
  }
}

TEST(ComponentOverridesTest, Hidden) {
  EXPECT_EQ(overrides_of(R"(<p data-test="x" hidden>)", R"(<p data-test="x">)").hidden, true);
  EXPECT_EQ(overrides_of(R"(<p data-test="x">)", R"(<p data-test="x" HIDDEN="hidden">)").hidden,
            false);
  EXPECT_EQ(overrides_of(R"(<p data-test="x" hidden>)", R"(<p data-test="x" hidden="">)").hidden,
            std::nullopt);
  // `hidden` is never an attribute override.
  EXPECT_TRUE(
      overrides_of(R"(<p data-test="x" hidden>)", R"(<p data-test="x">)").attributes.empty());
}

TEST(ComponentOverridesTest, Declarations) {
  struct Case {
    std::string_view instance_style;
    std::string_view main_style;
    std::vector<DeclarationOverride> declarations;
  };
  const std::vector<Case> cases = {
      {"color: red; width: 4px",
       "width: 4px; margin: 0",
       {{"color", "red"}, {"margin", std::nullopt}}},
      {"width:4px  ", "  width :  4px", {}},
      {"width: 5px", "width: 4px", {{"width", "5px"}}},
      {"width: 4px !important", "width: 4px", {{"width", "4px !important"}}},
      {"COLOR: red", "color: red", {}},
      {"--Accent: red", "--accent: red", {{"--Accent", "red"}, {"--accent", std::nullopt}}},
      {"color: Red", "color: red", {{"color", "Red"}}},
      {"margin:", "margin: 0", {{"margin", ""}}},
      // The first main declaration of a name is the one compared.
      {"top: 2px", "top: 1px; top: 2px", {{"top", "2px"}}},
      {"", "a: 1; b: 2", {{"a", std::nullopt}, {"b", std::nullopt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instance_style) + " | " + std::string(c.main_style));
    const std::string instance =
        "<p data-test=\"x\" style=\"" + std::string(c.instance_style) + "\">";
    const std::string main = "<p data-test=\"x\" style=\"" + std::string(c.main_style) + "\">";
    const LayerOverrides o = overrides_of(instance, main);
    EXPECT_EQ(o.declarations, c.declarations);
    EXPECT_TRUE(o.attributes.empty());
  }
}

TEST(ComponentOverridesTest, Attributes) {
  const LayerOverrides o = overrides_of(
      R"(<a data-test="x" title="A" disabled href='&amp;' data-extra="1" class="c">)",
      R"(<a data-test="x" aria-label="Go" class=c href="&amp;" title="B" data-extra>)");
  const std::vector<AttributeOverride> expected = {
      {"title", SetTo{"A"}},
      {"disabled", PresentWithoutValue{}},
      {"data-extra", SetTo{"1"}},
      {"aria-label", Removed{}},
  };
  EXPECT_EQ(o.attributes, expected);
  EXPECT_TRUE(o.has_overrides());
  EXPECT_EQ(overrides_of(R"(<a data-test="x" data-extra>)", R"(<a data-test="x" data-extra="1">)")
                .attributes,
            (std::vector<AttributeOverride>{{"data-extra", PresentWithoutValue{}}}));
}

TEST(ComponentOverridesTest, MarkersAreNeverOverrides) {
  const LayerOverrides o = overrides_of(
      R"(<div data-test="x" data-node-id="i1" data-nolda-ref="m1" data-nolda-instance="a/b" data-nolda-variant="s=1" data-nolda-synced="ab" data-nolda-text="t">T</div>)",
      R"(<div data-test="x" data-node-id="m1" data-nolda-show="s" data-nolda-slot="l" data-nolda-swap="w" data-nolda-variant="s=2">T</div>)");
  EXPECT_EQ(o, LayerOverrides{});
}

}  // namespace
}  // namespace nolda::component::overrides
