#include "nolda/component/props.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nolda/tree/page.hpp"

namespace nolda::component::props {
namespace {

tree::page::Page read(std::string_view source) { return *tree::page::Page::parse(source).value; }

// The element children of the first element at the top of the page: the variants of a set.
std::vector<tree::NodeRef> variants_of(const tree::page::Page& page) {
  std::vector<tree::NodeRef> out;
  for (tree::NodeRef top : page.document.node(page.document.content_root).children()) {
    if (!top.is_element()) continue;
    for (tree::NodeRef child : top.children())
      if (child.is_element()) out.push_back(child);
    break;
  }
  return out;
}

// The first element named `name`.
tree::NodeRef element(const tree::page::Page& page, std::string_view name) {
  for (tree::NodeRef n : page.document.node_refs())
    if (n.is_element() && n.name() == name) return n;
  ADD_FAILURE() << "no element " << name;
  return {};
}

std::optional<std::string> id(const char* text) { return std::string(text); }

TEST(ComponentPropsTest, KindsAndTheirWords) {
  const std::vector<std::pair<PropKind, std::string_view>> kinds = {{PropKind::Text, "text"},
                                                                    {PropKind::Show, "show"},
                                                                    {PropKind::Slot, "slot"},
                                                                    {PropKind::Swap, "swap"}};
  for (const auto& [kind, word] : kinds) {
    SCOPED_TRACE(std::string(word));
    EXPECT_EQ(to_wire(kind), word);
    EXPECT_EQ(attribute_name(kind), "data-nolda-" + std::string(word));
    EXPECT_EQ(from_wire(word), kind);
  }
  EXPECT_EQ(from_wire("Text"), std::nullopt);
}

TEST(ComponentPropsTest, OneNameAcrossVariantsIsOneProp) {
  const tree::page::Page page = read(R"(<div data-nolda-component-set="button">
  <div data-nolda-variant="size=s" data-node-id="v1"><span data-nolda-text="title" data-node-id="t1">Go</span></div>
  <div data-nolda-variant="size=m"><span data-nolda-text="title" data-node-id="t2">Go <b>now</b></span></div>
</div>)");
  const std::vector<tree::NodeRef> variants = variants_of(page);
  ASSERT_EQ(variants.size(), 2u);
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    const auto props = collect_props(page.source, variants, strict);
    ASSERT_TRUE(props.has_value()) << props.error().message;
    const std::vector<ComponentProp> expected = {
        {"title",
         {PropBinding{id("v1"), id("t1"), true}, PropBinding{std::nullopt, id("t2"), false}},
         PropKind::Text}};
    EXPECT_EQ(*props, expected);
  }
}

TEST(ComponentPropsTest, VisitingOrderAndKinds) {
  // Variant before its layers, layers in document order, and on one element the kinds in
  // the order show, text, slot, swap. Markers without a value are passed over.
  const tree::page::Page page = read(R"(<div>
  <section data-nolda-slot="body" data-node-id="v">
    <p data-nolda-swap="icon" data-nolda-text="label" data-node-id="p"></p>
    <i data-nolda-show="badge" data-nolda-text data-nolda-slot=""></i>
    <img data-nolda-swap="icon" data-node-id="img">
  </section>
</div>)");
  const auto props = collect_props(page.source, variants_of(page), true);
  ASSERT_TRUE(props.has_value()) << props.error().message;
  const std::vector<ComponentProp> expected = {
      {"body", {PropBinding{id("v"), id("v"), false}}, PropKind::Slot},
      {"label", {PropBinding{id("v"), id("p"), true}}, PropKind::Text},
      {"icon",
       {PropBinding{id("v"), id("p"), true}, PropBinding{id("v"), id("img"), false}},
       PropKind::Swap},
      {"badge", {PropBinding{id("v"), std::nullopt, true}}, PropKind::Show},
  };
  EXPECT_EQ(*props, expected);
}

TEST(ComponentPropsTest, NamesAreDecoded) {
  const tree::page::Page page =
      read(R"(<div><div><b data-nolda-text="ti&#116;le-2">x</b></div></div>)");
  const auto props = collect_props(page.source, variants_of(page), true);
  ASSERT_TRUE(props.has_value()) << props.error().message;
  ASSERT_EQ(props->size(), 1u);
  EXPECT_EQ((*props)[0].name, "title-2");
}

TEST(ComponentPropsTest, StrictFailures) {
  struct Case {
    std::string_view source;
    std::string_view sentence;
  };
  const std::vector<Case> cases = {
      {R"(<div><div><b data-nolda-text="Title">x</b></div></div>)",
       R"(data-nolda-text "Title" is not a prop name)"},
      {R"(<div><div><b data-nolda-slot="my title">x</b></div></div>)",
       R"(data-nolda-slot "my title" is not a prop name)"},
      {R"(<div><div><b data-nolda-swap="&#32;">x</b></div></div>)",
       R"(data-nolda-swap " " is not a prop name)"},
      {R"(<div><div><b data-nolda-show="t&eacute;">x</b></div></div>)",
       R"(data-nolda-show "t&eacute;" is not a prop name)"},
      {R"(<div><div data-nolda-show="ok"><b>x</b></div></div>)",
       "a variant cannot be a show prop; mark a layer inside it"},
      {R"(<div><div><b data-nolda-text="title">x</b><i data-nolda-show="title"></i></div></div>)",
       "title is both a text prop and a show prop"},
      {R"(<div><div><i data-nolda-show="title"></i></div><div><b data-nolda-text="title">x</b></div></div>)",
       "title is both a show prop and a text prop"},
      // Show is looked at first on one element.
      {R"(<div><div><b data-nolda-text="title" data-nolda-show="title">x</b></div></div>)",
       "title is both a show prop and a text prop"},
      // The first failure in visiting order wins: the bad name comes before the clash.
      {R"(<div><div><b data-nolda-text="a">x</b><b data-nolda-slot="B"></b><b data-nolda-slot="a"></b></div></div>)",
       R"(data-nolda-slot "B" is not a prop name)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const tree::page::Page page = read(c.source);
    const auto props = collect_props(page.source, variants_of(page), true);
    ASSERT_FALSE(props.has_value());
    EXPECT_EQ(props.error().message, c.sentence);
    // The lenient form takes the same markup without complaint.
    EXPECT_TRUE(collect_props(page.source, variants_of(page), false).has_value());
  }
}

TEST(ComponentPropsTest, LenientFormKeepsKindsApart) {
  const tree::page::Page page = read(R"(<div>
  <div data-nolda-show="Whole" data-node-id="v"><b data-nolda-text="title" data-node-id="b">x</b><i data-nolda-show="title"></i></div>
  <div><b data-nolda-text="title">y</b></div>
</div>)");
  const auto props = collect_props(page.source, variants_of(page), false);
  ASSERT_TRUE(props.has_value());
  const std::vector<ComponentProp> expected = {
      {"Whole", {PropBinding{id("v"), id("v"), false}}, PropKind::Show},
      {"title",
       {PropBinding{id("v"), id("b"), true}, PropBinding{std::nullopt, std::nullopt, true}},
       PropKind::Text},
      {"title", {PropBinding{id("v"), std::nullopt, true}}, PropKind::Show},
  };
  EXPECT_EQ(*props, expected);
}

TEST(ComponentPropsTest, NoVariantsNoProps) {
  const auto props = collect_props("", {}, true);
  ASSERT_TRUE(props.has_value());
  EXPECT_TRUE(props->empty());
}

TEST(ComponentPropsTest, HoldsOnlyText) {
  struct Case {
    std::string_view source;
    std::string_view name;
    bool text_only;
  };
  const std::vector<Case> cases = {
      {"<img src=a.png>", "img", false},
      {"<span/>", "span", false},
      {"<div/>", "div", false},
      {"<title>Hi</title>", "title", false},
      {"<textarea>Hi</textarea>", "textarea", false},
      {"<style></style>", "style", false},
      {"<script>x</script>", "script", false},
      {"<p>Hi <b>there</b></p>", "p", false},
      {"<p><!-- c --></p>", "p", false},
      {"<p><b>x</b></p>", "p", false},
      {"<div></div>", "div", true},
      {"<p>Hi &amp; bye</p>", "p", true},
      {"<p>Hi", "p", true},
      {"<ul><li>a<li>b</ul>", "li", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const tree::page::Page page = read(c.source);
    EXPECT_EQ(holds_only_text(element(page, c.name)), c.text_only);
  }
  const tree::page::Page page = read("<p>x</p>");
  EXPECT_TRUE(holds_only_text(page.document.node(999)));
  EXPECT_TRUE(holds_only_text(tree::NodeRef()));
}

TEST(ComponentPropsTest, ReadAxes) {
  const tree::page::Page page = read(R"(<div>
  <div data-nolda-variant="size=s, tone=dark"></div>
  <div data-nolda-variant=" size = m ,tone=dark"></div>
  <div></div>
  <div data-nolda-variant></div>
  <div data-nolda-variant="tone=light, size=s, broken, state=a=b, st&#97;te=c"></div>
</div>)");
  const std::vector<SetAxis> expected = {
      {"size", {"s", "m"}},
      {"tone", {"dark", "light"}},
      {"state", {"a=b", "c"}},
  };
  EXPECT_EQ(read_axes(page.source, variants_of(page)), expected);
  EXPECT_TRUE(read_axes(page.source, {}).empty());
}

}  // namespace
}  // namespace nolda::component::props
