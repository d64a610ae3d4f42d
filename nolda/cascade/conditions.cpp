#include "nolda/cascade/conditions.hpp"

#include <algorithm>

#include "nolda/cascade/media.hpp"

namespace nolda::cascade::conditions {

Conditions resolve_conditions(std::span<const rules::Condition> conditions,
                              std::optional<std::uint32_t> width,
                              std::span<const std::string> layers) {
  std::optional<std::string> layer;
  std::optional<std::string> media_text;
  std::optional<std::string> unknown;
  auto note = [&](std::string_view label) {
    if (!unknown) unknown = std::string(label);
  };
  for (const rules::Condition& condition : conditions) {
    if (const auto* m = std::get_if<rules::Media>(&condition)) {
      if (!width) {
        note(kMediaLabel);
        continue;
      }
      const Outcome<bool> holds = media::evaluate(m->query, *width);
      if (!holds) {
        note(kMediaLabel);
      } else if (!*holds) {
        return NotApplies{};
      } else {
        media_text = m->query;
      }
    } else if (const auto* l = std::get_if<rules::Layer>(&condition)) {
      if (l->name && std::find(layers.begin(), layers.end(), *l->name) != layers.end()) {
        layer = *l->name;
      } else {
        note(rules::kLayerLabel);
      }
    } else {
      note(std::get<rules::Unsupported>(condition).label);
    }
  }
  if (unknown) return Unknown{std::move(*unknown)};
  return Applies{std::move(layer), std::move(media_text)};
}

}  // namespace nolda::cascade::conditions
