#include "nolda/cascade/conditions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nolda/css/model.hpp"

namespace nolda::cascade::conditions {
namespace {

using rules::Condition;
using rules::Layer;
using rules::Media;
using rules::Unsupported;

TEST(CascadeResolveConditions, Verdicts) {
  const std::vector<std::string> layers = {"base", "theme"};
  struct Case {
    std::string_view name;
    std::vector<Condition> conditions;
    std::optional<std::uint32_t> width;
    Conditions verdict;
  };
  const Case cases[] = {
      {"no conditions", {}, std::nullopt, Applies{}},
      {"print", {Media{"print"}}, 800u, NotApplies{}},
      {"print at zero", {Media{"print"}}, 0u, NotApplies{}},
      {"min-width holds",
       {Media{"screen and (min-width: 600px)"}},
       600u,
       Applies{std::nullopt, "screen and (min-width: 600px)"}},
      {"min-width fails", {Media{"screen and (min-width: 600px)"}}, 599u, NotApplies{}},
      {"no width", {Media{"screen"}}, std::nullopt, Unknown{"@media"}},
      {"undecidable media", {Media{"(width >= 40em)"}}, 800u, Unknown{"@media"}},
      {"empty media", {Media{""}}, 800u, Unknown{"@media"}},
      {"innermost media text",
       {Media{"screen"}, Media{"(min-width: 1px)"}},
       800u,
       Applies{std::nullopt, "(min-width: 1px)"}},
      {"known layer", {Layer{"theme"}}, std::nullopt, Applies{"theme", std::nullopt}},
      {"layer names are case-sensitive", {Layer{"Theme"}}, 800u, Unknown{"@layer"}},
      {"unknown layer", {Layer{"other"}}, 800u, Unknown{"@layer"}},
      {"anonymous layer", {Layer{std::nullopt}}, 800u, Unknown{"@layer"}},
      {"layer and media", {Layer{"base"}, Media{"screen"}}, 800u, Applies{"base", "screen"}},
      {"supports", {Unsupported{"@supports"}}, 800u, Unknown{"@supports"}},
      {"false media wins over an earlier unknown",
       {Unsupported{"@supports"}, Media{"print"}},
       800u,
       NotApplies{}},
      {"false media wins over a later unknown",
       {Media{"print"}, Unsupported{"nesting"}},
       800u,
       NotApplies{}},
      {"false media wins while another media is undecided",
       {Media{"screen"}, Media{"tv"}, Media{"print"}},
       800u,
       NotApplies{}},
      {"first unknown label is kept",
       {Unsupported{"nesting"}, Unsupported{"@scope"}},
       800u,
       Unknown{"nesting"}},
      {"unknown media before supports",
       {Media{"tv"}, Unsupported{"@supports"}},
       800u,
       Unknown{"@media"}},
      {"no width and supports",
       {Unsupported{"@container"}, Media{"print"}},
       std::nullopt,
       Unknown{"@container"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve_conditions(c.conditions, c.width, layers), c.verdict);
  }
}

TEST(CascadeResolveConditions, EmptyLayerListKnowsNoLayer) {
  const std::vector<Condition> conditions = {Layer{"base"}};
  EXPECT_EQ(resolve_conditions(conditions, 800u, {}), Conditions(Unknown{"@layer"}));
}

TEST(CascadeResolveConditions, LayerFromTheStylesheetsOwnOrder) {
  const std::string_view css = "@layer base, theme; @layer theme { .a { color: red } }";
  const css::model::Stylesheet sheet = *css::model::Stylesheet::parse(css).value;
  const std::vector<std::string> layers = css::model::layer_order(sheet);
  const std::optional<Condition> layer = rules::condition_of(sheet, sheet.at_rules.back());
  ASSERT_TRUE(layer.has_value());
  const std::vector<Condition> conditions = {*layer};
  EXPECT_EQ(resolve_conditions(conditions, std::nullopt, layers),
            Conditions(Applies{"theme", std::nullopt}));
}

}  // namespace
}  // namespace nolda::cascade::conditions
