#include "nolda/cascade/rules.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/preludes.hpp"

namespace nolda::cascade::rules {

Condition condition_of(std::string_view prelude) {
  const css::syntax::preludes::AtRuleParts parts = css::syntax::preludes::at_rule_parts(prelude);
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

namespace {

// Orders the keyed conditions by where their at-rule or rule begins (stable, so equal keys
// keep the order they were listed in) and turns two or more layers into "@layer".
std::vector<Condition> ordered(std::vector<std::pair<std::uint64_t, Condition>> keyed) {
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

bool is_style_block(std::string_view source, const css::model::Block& b) {
  const std::string_view selector =
      utf8::trim_unicode_whitespace(css::model::Stylesheet::text_at(source, b.selector));
  return !selector.starts_with('@');
}

bool strictly_inside(Span inner, std::uint64_t start, std::uint64_t end) {
  return start < inner.start && inner.end < end;
}

}  // namespace

std::optional<Condition> condition_of(const css::model::Stylesheet& sheet,
                                      const css::model::AtRule& rule) {
  if (!rule.closed) return std::nullopt;
  const std::optional<std::string> head = css::model::head_text(sheet, rule);
  if (!head) return std::nullopt;
  return condition_of(*head);
}

std::vector<Condition> conditions_of(const css::model::Stylesheet& sheet, std::size_t rule,
                                     const std::optional<NestedAtRule>& at_rule) {
  const auto& blocks = sheet.blocks;
  if (rule >= blocks.size()) return {};
  const Span rule_body = blocks[rule].body;
  const Span x = at_rule ? at_rule->body : rule_body;

  std::vector<std::pair<std::uint64_t, Condition>> keyed;
  for (const css::model::AtRule& a : sheet.at_rules) {
    if (!strictly_inside(x, a.block.start, a.block.end)) continue;
    if (std::optional<Condition> c = condition_of(sheet, a)) keyed.emplace_back(a.block.start, *c);
  }
  if (const auto outer = innermost_style_rule(sheet.source, blocks, rule_body)) {
    keyed.emplace_back(blocks[*outer].body.start, Unsupported{std::string(kNestingLabel)});
  }
  if (at_rule) keyed.emplace_back(at_rule->body.start, condition_of(at_rule->prelude));
  return ordered(std::move(keyed));
}

ConditionIndex::ConditionIndex(const css::model::Stylesheet& sheet)
    : sheet_(sheet), style_parent_(sheet.blocks.size()) {
  at_rule_conditions_.reserve(sheet.at_rules.size());
  for (const css::model::AtRule& a : sheet.at_rules)
    at_rule_conditions_.push_back(condition_of(sheet, a));

  // Blocks are in order of where their bodies begin. A block still on the stack when a later
  // one begins either encloses it or ends exactly where it ends (an unclosed block runs to
  // the end of the text): containment is tested strictly, as the single questions do.
  const auto& blocks = sheet.blocks;
  std::vector<std::size_t> open_blocks;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Span body = blocks[b].body;
    while (!open_blocks.empty() && blocks[open_blocks.back()].body.end <= body.start)
      open_blocks.pop_back();
    for (auto it = open_blocks.rbegin(); it != open_blocks.rend(); ++it) {
      const Span outer = blocks[*it].body;
      if (strictly_inside(body, outer.start, outer.end) &&
          is_style_block(sheet.source, blocks[*it])) {
        style_parent_[b] = *it;
        break;
      }
    }
    open_blocks.push_back(b);
  }
}

std::vector<std::pair<std::uint64_t, Condition>> ConditionIndex::around(std::size_t block) const {
  std::vector<std::pair<std::uint64_t, Condition>> keyed;
  for (const std::uint32_t a : sheet_.blocks[block].at_rules) {
    if (a < at_rule_conditions_.size() && at_rule_conditions_[a])
      keyed.emplace_back(sheet_.at_rules[a].block.start, *at_rule_conditions_[a]);
  }
  return keyed;
}

std::optional<std::size_t> ConditionIndex::innermost_style_rule(std::size_t block) const {
  return block < style_parent_.size() ? style_parent_[block] : std::nullopt;
}

std::vector<Condition> ConditionIndex::conditions_of(std::size_t rule) const {
  if (rule >= sheet_.blocks.size()) return {};
  std::vector<std::pair<std::uint64_t, Condition>> keyed = around(rule);
  if (const auto outer = style_parent_[rule])
    keyed.emplace_back(sheet_.blocks[*outer].body.start, Unsupported{std::string(kNestingLabel)});
  return ordered(std::move(keyed));
}

std::vector<Condition> ConditionIndex::conditions_of(std::size_t rule, std::size_t at_rule,
                                                     std::string_view prelude) const {
  if (rule >= sheet_.blocks.size() || at_rule >= sheet_.blocks.size()) return {};
  std::vector<std::pair<std::uint64_t, Condition>> keyed = around(at_rule);
  if (const auto outer = style_parent_[rule])
    keyed.emplace_back(sheet_.blocks[*outer].body.start, Unsupported{std::string(kNestingLabel)});
  keyed.emplace_back(sheet_.blocks[at_rule].body.start, condition_of(prelude));
  return ordered(std::move(keyed));
}

}  // namespace nolda::cascade::rules
