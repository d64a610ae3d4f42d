#include "nolda/cascade/rules.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "nolda/core/utf8.hpp"

namespace nolda::cascade::rules {

Condition condition_of(std::string_view prelude) {
  const source::AtRuleParts parts = source::at_rule_parts(prelude);
  if (parts.name == "media") return Media{std::string(parts.rest)};
  if (parts.name == "layer") {
    if (parts.rest.find('.') != std::string_view::npos) {
      return Unsupported{std::string(kLayerLabel)};
    }
    if (parts.rest.empty()) return Layer{std::nullopt};
    return Layer{std::string(parts.rest)};
  }
  return Unsupported{"@" + parts.name};
}

std::optional<std::size_t> innermost_style_rule(std::string_view source,
                                                std::span<const css::model::Block> blocks,
                                                Span range) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const css::model::Block& b = blocks[i];
    if (!(b.body.start < range.start && b.body.end > range.end)) continue;
    const std::string_view selector =
        utf8::trim_unicode_whitespace(css::model::Stylesheet::text_at(source, b.selector));
    if (selector.starts_with('@')) continue;
    if (!best || b.body.start >= blocks[*best].body.start) best = i;
  }
  return best;
}

std::vector<Condition> conditions_of(std::string_view source,
                                     std::span<const css::model::Block> blocks,
                                     std::span<const source::ScannedBlock> scanned,
                                     std::size_t rule, const std::optional<NestedAtRule>& at_rule) {
  if (rule >= blocks.size()) return {};
  const Span rule_body = blocks[rule].body;
  const Span x = at_rule ? at_rule->body : rule_body;

  std::vector<std::pair<std::uint64_t, Condition>> keyed;
  for (const source::ScannedBlock& s : scanned) {
    if (!s.prelude.starts_with('@')) continue;
    if (s.start < x.start && x.end < s.end) keyed.emplace_back(s.start, condition_of(s.prelude));
  }
  if (const auto outer = innermost_style_rule(source, blocks, rule_body)) {
    keyed.emplace_back(blocks[*outer].body.start, Unsupported{std::string(kNestingLabel)});
  }
  if (at_rule) keyed.emplace_back(at_rule->body.start, condition_of(at_rule->prelude));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<Condition> conditions;
  conditions.reserve(keyed.size());
  std::size_t layers = 0;
  for (auto& [key, condition] : keyed) {
    if (std::holds_alternative<Layer>(condition)) ++layers;
    conditions.push_back(std::move(condition));
  }
  if (layers > 1) {
    for (Condition& c : conditions) {
      if (std::holds_alternative<Layer>(c)) c = Unsupported{std::string(kLayerLabel)};
    }
  }
  return conditions;
}

}  // namespace nolda::cascade::rules
