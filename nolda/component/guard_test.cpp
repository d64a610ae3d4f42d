#include "nolda/component/guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::component::guard {
namespace {

using mutate::Anchor;
using mutate::NodeAddress;

tree::page::Page read(std::string_view source) { return *tree::page::Page::parse(source).value; }

std::string sentence(std::string_view name) {
  return "Structure belongs to " + std::string(name) +
         "'s main: edit the main component or detach this instance";
}

TEST(ComponentGuardTest, RefusalNamesTheComponent) {
  struct Case {
    std::string_view source;
    std::string_view name;
  };
  const std::vector<Case> cases = {
      {R"(<div data-nolda-instance="default/button">)", "Button"},
      {R"(<div data-nolda-instance="acme/chip-group">)", "Chip-group"},
      {R"(<div data-nolda-instance="card">)", "Card"},
      {R"(<div data-nolda-instance='a/b/deep'>)", "Deep"},
      {R"(<div data-nolda-instance=acme/already-Big>)", "Already-Big"},
      // Full case mapping of the first character only; the rest stays as written.
      {R"(<div data-nolda-instance="acme/ßtraße">)", "SStraße"},
      {R"(<div data-nolda-instance="acme/élan">)", "Élan"},
      {R"(<div data-nolda-instance="acme/9lives">)", "9lives"},
      // The raw value: character references are not decoded.
      {R"(<div data-nolda-instance="acme/&#98;ox">)", "&#98;ox"},
      {R"(<div data-nolda-instance="acme/">)", ""},
      {R"(<div data-nolda-instance="">)", ""},
      {R"(<div data-nolda-instance>)", ""},
      {R"(<div class="no-marker">)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source));
    const tree::page::Page page = read(c.source);
    EXPECT_EQ(refusal(page.source, page.document.nodes, 1), sentence(c.name));
  }
  const tree::page::Page page = read("<p>");
  EXPECT_EQ(refusal(page.source, page.document.nodes, 77), sentence(""));
  EXPECT_EQ(refusal("", {}, 0), sentence(""));
}

// Ids: p = the page's own section, i = an instance root, l = a layer of it, n = a nested
// instance root, m = a layer of the nested instance.
constexpr std::string_view kPage = R"(<body>
<section data-node-id="p">
  <div data-nolda-instance="default/card" data-node-id="i">
    <div data-node-id="l"><span data-node-id="l2">x</span></div>
    <a data-nolda-instance="default/button" data-node-id="n"><b data-node-id="m">Go</b></a>
  </div>
</section>
</body>)";

TEST(ComponentGuardTest, AnchorsInsideAndOutsideInstances) {
  const tree::page::Page page = read(kPage);
  struct Case {
    Anchor anchor;
    AllowedSet allowed;
    std::optional<std::string> refusal;
    std::string_view what;
  };
  const std::string card = sentence("Card");
  const std::string button = sentence("Button");
  const std::vector<Case> cases = {
      {Anchor::document_start(), {}, std::nullopt, "document start"},
      {Anchor::document_end(), {}, std::nullopt, "document end"},
      {Anchor::first_child_of(NodeAddress::id("p")), {}, std::nullopt, "outside any instance"},
      {Anchor::after(NodeAddress::id("p")), {}, std::nullopt, "after an outside node"},
      {Anchor::first_child_of(NodeAddress::id("i")), {}, card, "first child of an instance root"},
      {Anchor::last_child_of(NodeAddress::id("i")), {}, card, "last child of an instance root"},
      {Anchor::before(NodeAddress::id("i")), {}, std::nullopt, "before an instance root"},
      {Anchor::after(NodeAddress::id("i")), {}, std::nullopt, "after an instance root"},
      {Anchor::before(NodeAddress::id("l")), {}, card, "before a layer"},
      {Anchor::last_child_of(NodeAddress::id("l")), {}, card, "inside a layer"},
      {Anchor::last_child_of(NodeAddress::id("l")), {"l"}, std::nullopt, "inside an allowed layer"},
      {Anchor::after(NodeAddress::id("l")), {"l"}, card, "after an allowed layer"},
      {Anchor::after(NodeAddress::id("l2")), {"l"}, std::nullopt, "parent allowed"},
      {Anchor::first_child_of(NodeAddress::id("l2")), {"l"}, std::nullopt, "ancestor allowed"},
      // The nearest instance decides the name.
      {Anchor::first_child_of(NodeAddress::id("m")), {}, button, "inside a nested layer"},
      {Anchor::first_child_of(NodeAddress::id("n")), {}, button, "first child of a nested root"},
      {Anchor::after(NodeAddress::id("n")), {}, card, "beside a nested root"},
      // On the way up the marker is looked at before the set ...
      {Anchor::after(NodeAddress::id("m")), {"n"}, button, "allowed ancestor that is a root"},
      {Anchor::after(NodeAddress::id("l")), {"i"}, card, "allowed instance root above"},
      // ... but for the node a child anchor names, the set comes first.
      {Anchor::first_child_of(NodeAddress::id("i")), {"i"}, std::nullopt, "allowed root itself"},
      {Anchor::last_child_of(NodeAddress::id("n")), {"n"}, std::nullopt, "allowed nested root"},
      // An allowed node outside the instance does not help inside it.
      {Anchor::last_child_of(NodeAddress::id("l")), {"p"}, card, "allowed above the instance"},
      // Unresolvable anchors are allowed.
      {Anchor::first_child_of(NodeAddress::id("missing")), {}, std::nullopt, "unknown id"},
      {Anchor::before(NodeAddress::index(9999)), {}, std::nullopt, "index past the end"},
      {Anchor::first_child_of(NodeAddress::index(0)), {}, std::nullopt, "the document node"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what));
    EXPECT_EQ(structure_refusal_for_anchor(page, c.allowed, c.anchor), c.refusal);
  }
}

TEST(ComponentGuardTest, IndexAddresses) {
  const tree::page::Page page = read(kPage);
  const tree::NodeIndex layer = *page.document.node_by_id("l");
  const tree::NodeIndex root = *page.document.node_by_id("i");
  EXPECT_EQ(structure_refusal_for_anchor(page, {}, Anchor::before(NodeAddress::index(layer))),
            sentence("Card"));
  EXPECT_EQ(structure_refusal_for_anchor(page, {}, Anchor::before(NodeAddress::index(root))),
            std::nullopt);
}

}  // namespace
}  // namespace nolda::component::guard
