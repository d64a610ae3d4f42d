#include "nolda/css/scan/custom_properties.hpp"

#include <gtest/gtest.h>

#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::scan {
namespace {

namespace syn = nolda::css::syntax;

using Names = std::vector<std::string>;
using NameSet = std::set<std::string>;

TEST(ScanCustomProperties, Referenced) {
  struct Case {
    const char* text;
    Names expected;
  };
  const Case cases[] = {
      {"", {}},
      // Upper-case letters sort before lower-case ones.
      {R"(a { color: var(--B) } b { margin: var(--a, var(--c)) })", {"--B", "--a", "--c"}},
      // A dashed identifier in a fallback is a reference; duplicates collapse.
      {R"(a { x: var(--a, --b); y: var(--a) })", {"--a", "--b"}},
      // Escapes decoded; the function name in any case.
      {R"(a { x: VAR(--\41 b) })", {"--Ab"}},
      // Declarations alone and other functions reference nothing.
      {R"(:root { --x: 1 } a { x: env(--y); z: --w })", {}},
      // The bare `--` is a two-byte dashed identifier and counts like any other name.
      {R"(a { z: var(--) })", {"--"}},
      // Anywhere: inside calc, at-rule preludes, nested rules, style values.
      {R"(@media (width > 1px) { .a { .b { w: calc(var(--w) * 2) } } })", {"--w"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(referenced_custom_properties(c.text), c.expected);
  }
}

TEST(ScanCustomProperties, Projection) {
  struct Case {
    const char* text;
    NameSet reachable;
    NameSet consumed;
  };
  const Case cases[] = {
      {"", {}, {}},
      {R"(:root { --img: var(--base); --base: "a.png" } .x { background: image(var(--img)) })",
       {"--base", "--img"},
       {}},
      // A cycle ends.
      {R"(:root { --a: var(--b); --b: var(--a) } .x { background: image(var(--a)) })",
       {"--a", "--b"},
       {}},
      // Texts an ordinary property shows.
      {R"(.a { content: var(--label); width: calc(var(--w) * 2); color: var(--a, var(--b)) })",
       {},
       {"--a", "--b", "--label", "--w"}},
      {R"(.a { --x: var(--y); background: image-set(var(--img) 1x) })", {"--img"}, {}},
      // url() and image functions stop the climb; a custom property passes its value on.
      {R"(.a { background: url(var(--u)), cross-fade(var(--c), red) })", {"--c"}, {}},
      // A quoted url() is a url() node too.
      {R"(.a { background: url("a" var(--q)) })", {}, {}},
      // The outer var() is shown as text and holds both names; the inner one, inside an
      // image function, reaches a fetch.
      {R"(.a { content: var(--a, image(var(--b))) })", {"--b"}, {"--a", "--b"}},
      // Every declaration of the same name contributes.
      {R"(.a { --i: var(--p) } .b { --i: var(--q) } .c { mask: -webkit-image-set(var(--i) 1x) })",
       {"--i", "--p", "--q"},
       {}},
      // Inside an `@property` rule, `initial-value` belongs to the registered property.
      {R"(@property --c { syntax: "<color>"; inherits: false; initial-value: var(--d) }
          .x { background: image(var(--c)) })",
       {"--c", "--d"},
       {}},
      // Outside one, `initial-value` is an ordinary property name.
      {R"(.x { initial-value: var(--e) })", {}, {"--e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = reachable_custom_properties(c.text);
    EXPECT_EQ(got.reachable, c.reachable);
    EXPECT_EQ(got.consumed_as_text, c.consumed);
  }
}

TEST(ScanCustomProperties, SeedsAreKeptAndFollowed) {
  const syn::Tree tree = syn::parse_stylesheet(
      R"(@property --c { syntax: "<color>"; inherits: false; initial-value: var(--d) }
         :root { --d: var(--e) })");
  EXPECT_EQ(custom_properties_reachable_from_a_fetch(tree, {"--c", "--never"}),
            (NameSet{"--c", "--d", "--e", "--never"}));
  EXPECT_EQ(custom_properties_reachable_from_a_fetch(tree, {}), NameSet{});
  EXPECT_EQ(custom_properties_consumed_as_text(tree), NameSet{});
}

TEST(ScanCustomProperties, DeclaredName) {
  struct Case {
    const char* text;
    std::vector<std::optional<std::string>> names;  // one per Property node
  };
  const Case cases[] = {
      {R"(a { color: red; --X: 1; \63 olor: blue })", {"color", "--X", "color"}},
      {R"(@property --brand { initial-value: red; INITIAL-VALUE: blue })", {"--brand", "--brand"}},
      {R"(@property { initial-value: red })", {"initial-value"}},
      {R"(a { initial-value: red })", {"initial-value"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const syn::Tree tree = syn::parse_stylesheet(c.text);
    std::vector<std::optional<std::string>> got;
    for (syn::NodeId id = 0; id < tree.nodes.size(); ++id)
      if (tree.node(id).kind == syn::NodeKind::Property)
        got.push_back(declared_custom_property_name(tree, id));
    EXPECT_EQ(got, c.names);
  }
}

TEST(ScanCustomProperties, NamesInsideRepeatNestedVars) {
  const syn::Tree tree = syn::parse_stylesheet(R"(a { x: var(--a, var(--b)) })");
  Names got;
  custom_property_names_inside(tree, 0, got);
  // The outer var() sees both names, the inner one sees `--b` again.
  EXPECT_EQ(got, (Names{"--a", "--b", "--b"}));
}

TEST(ScanCustomProperties, SetAndListOfNamesAgree) {
  const char* texts[] = {
      R"(a { x: var(--a, var(--b, var(--a))) var(--c); --d: image(var(--e, --f)) })",
      R"(@media (x) { b { y: calc(var(--g) + var(--h, 1px)) } } c { z: var(--\69) })",
      R"(d { w: var(--) fn(var(--i)) })",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const syn::Tree tree = syn::parse_stylesheet(text);
    Names list;
    NameSet set;
    custom_property_names_inside(tree, 0, list);
    custom_property_names_inside(tree, 0, set);
    EXPECT_EQ(NameSet(list.begin(), list.end()), set);
    EXPECT_FALSE(set.empty());
  }
}

}  // namespace
}  // namespace nolda::css::scan
