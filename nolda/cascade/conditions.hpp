// The verdict on a rule's conditions for one viewport width.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "nolda/cascade/rules.hpp"

namespace nolda::cascade::conditions {

// Every condition holds. `layer` is the rule's layer, `media` the text of the innermost
// `@media` condition (both absent when there is none).
struct Applies {
  std::optional<std::string> layer;
  std::optional<std::string> media;
  bool operator==(const Applies&) const = default;
};

// Some `@media` condition is false for the viewport width.
struct NotApplies {
  bool operator==(const NotApplies&) const = default;
};

// The rule may or may not apply; `label` names the first condition that was undecided.
struct Unknown {
  std::string label;
  bool operator==(const Unknown&) const = default;
};

using Conditions = std::variant<Applies, NotApplies, Unknown>;

inline constexpr std::string_view kMediaLabel = "@media";

// Decides `conditions` (outermost first) at `width` CSS pixels against the stylesheet's
// layer order. A false `@media` wins over any undecided condition, before or after it;
// without a width every `@media` condition is undecided.
Conditions resolve_conditions(std::span<const rules::Condition> conditions,
                              std::optional<std::uint32_t> width,
                              std::span<const std::string> layers);

}  // namespace nolda::cascade::conditions
