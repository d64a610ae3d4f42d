// The conditions a style rule stands under: the at-rules around it and its nesting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/text/span.hpp"

namespace nolda::cascade::rules {

// Inside `@media`: the query list as written after `@media`, trimmed, case kept.
struct Media {
  std::string query;
  bool operator==(const Media&) const = default;
};

// Inside `@layer` with an undotted name; no name for an anonymous layer.
struct Layer {
  std::optional<std::string> name;
  bool operator==(const Layer&) const = default;
};

// A condition the cascade cannot decide, by label: "@container", "@supports", "@scope",
// "@layer" (dotted names, layers inside layers), "nesting", or "@" and the lower-cased
// at-rule name for any other at-rule.
struct Unsupported {
  std::string label;
  bool operator==(const Unsupported&) const = default;
};

using Condition = std::variant<Media, Layer, Unsupported>;

inline constexpr std::string_view kNestingLabel = "nesting";
inline constexpr std::string_view kLayerLabel = "@layer";

// The condition an at-rule with this prelude puts on the rules inside it.
Condition condition_of(std::string_view prelude);

// The index of the innermost style block (selector text not beginning with `@`; an empty
// selector counts as a style rule) whose braces strictly enclose `range`: the one whose
// body begins last, the later in the list among equal starts. None when there is none.
std::optional<std::size_t> innermost_style_rule(std::string_view source,
                                                std::span<const css::model::Block> blocks,
                                                Span range);

// An at-rule block nested in a style rule, whose body holds that rule's declarations.
struct NestedAtRule {
  Span body;                 // its braces, `{` through `}`
  std::string_view prelude;  // e.g. `@media (min-width: 600px)`
};

// The condition the at-rule `rule` of `sheet` puts on the rules inside it, when its block is
// closed; nothing otherwise (an unclosed block runs to the end of the text together with the
// blocks inside it, so its enclosure cannot be told from spans).
std::optional<Condition> condition_of(const css::model::Stylesheet& sheet,
                                      const css::model::AtRule& rule);

// The conditions of the style block `sheet.blocks[rule]` (or, when `at_rule` is given, of
// the declarations written directly inside that at-rule nested in it), outermost first,
// from the closed at-rule blocks of the sheet that strictly enclose it. Two or more layer
// conditions all become `Unsupported` "@layer": the layer of a layer inside a layer is a
// dotted name the cascade does not order. An out-of-range `rule` gives no conditions.
std::vector<Condition> conditions_of(const css::model::Stylesheet& sheet, std::size_t rule,
                                     const std::optional<NestedAtRule>& at_rule = std::nullopt);

// The answers of `innermost_style_rule` and `conditions_of` for every block of one
// stylesheet, read from the at-rules the model lists around each block and from one sweep
// over the blocks in order, instead of a scan of every block for each question, so a
// cascade over a large sheet is built in time that grows with the sheet rather than with
// its square. Brace blocks nest (each lies inside another or apart from it), which is what
// lets the sweep keep the open blocks on a stack. The sheet must outlive the index.
class ConditionIndex {
 public:
  explicit ConditionIndex(const css::model::Stylesheet& sheet);

  // `innermost_style_rule(sheet.source, sheet.blocks, sheet.blocks[block].body)`.
  std::optional<std::size_t> innermost_style_rule(std::size_t block) const;
  // `conditions_of(sheet, rule)`.
  std::vector<Condition> conditions_of(std::size_t rule) const;
  // `conditions_of(sheet, rule, NestedAtRule{sheet.blocks[at_rule].body, prelude})`: the
  // declarations written directly in the at-rule block `at_rule`.
  std::vector<Condition> conditions_of(std::size_t rule, std::size_t at_rule,
                                       std::string_view prelude) const;

 private:
  // The conditions of the at-rules around `block`, keyed by where their blocks begin.
  std::vector<std::pair<std::uint64_t, Condition>> around(std::size_t block) const;

  const css::model::Stylesheet& sheet_;
  // Per at-rule of the sheet: the condition it puts, when its block is closed.
  std::vector<std::optional<Condition>> at_rule_conditions_;
  // Per block: the innermost enclosing style block.
  std::vector<std::optional<std::size_t>> style_parent_;
};

}  // namespace nolda::cascade::rules
