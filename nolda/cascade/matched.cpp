#include "nolda/cascade/matched.hpp"

#include <algorithm>
#include <utility>

#include "nolda/cascade/conditions.hpp"
#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/decl_scanner.hpp"

namespace nolda::cascade::matched {
namespace {

void note(std::vector<std::string>& unresolved, std::string_view text) {
  if (std::find(unresolved.begin(), unresolved.end(), text) == unresolved.end())
    unresolved.emplace_back(text);
}

bool ends_with_ascii_ci(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         ascii::equals_ci(text.substr(text.size() - suffix.size()), suffix);
}

// `::before`/`:before` and `::after`/`:after` at the end of the selector text; anything
// else has no list of its own.
std::optional<PseudoTarget> pseudo_target(std::string_view text) {
  while (!text.empty() && css::decl_scanner::is_css_space(text.back())) text.remove_suffix(1);
  while (!text.empty() && css::decl_scanner::is_css_space(text.front())) text.remove_prefix(1);
  if (ends_with_ascii_ci(text, ":before")) return PseudoTarget::Before;
  if (ends_with_ascii_ci(text, ":after")) return PseudoTarget::After;
  return std::nullopt;
}

}  // namespace

void rank_rule(const Cascade& cascade, const Rule& rule, const select::element::ElementRef& element,
               std::vector<Ranked>& ranked, std::vector<std::string>& unresolved) {
  const auto* parsed = std::get_if<Parsed>(&rule.selector);
  if (parsed == nullptr) {
    note(unresolved, selector_text(rule));
    return;
  }
  const auto verdict = [&] {
    return conditions::resolve_conditions(rule.conditions, cascade.viewport_width(),
                                          cascade.layers());
  };
  // A rule that depends on a state, or on a pseudo-element with no list of its own, is
  // noted when its structure matches and its conditions do not rule it out.
  const auto note_undecided = [&] {
    if (!selectors::structural_part_matches(rule, element)) return;
    if (!std::holds_alternative<conditions::NotApplies>(verdict())) note(unresolved, parsed->text);
  };

  PseudoTarget target = PseudoTarget::Element;
  if (parsed->state_pseudo_class) {
    note_undecided();
    return;
  }
  if (parsed->pseudo_element) {
    const std::optional<PseudoTarget> which = pseudo_target(parsed->text);
    if (!which) {
      note_undecided();
      return;
    }
    if (!selectors::structural_part_matches(rule, element)) return;
    target = *which;
  } else if (!select::element::matches(*parsed->parsed, element)) {
    // A `&` at the top level means the root element and is matched like any other
    // selector; a nested rule is matched against its parent's selectors.
    return;
  }

  const conditions::Conditions v = verdict();
  if (std::holds_alternative<conditions::NotApplies>(v)) return;
  if (std::holds_alternative<conditions::Unknown>(v)) {
    note(unresolved, parsed->text);
    return;
  }
  const auto& applies = std::get<conditions::Applies>(v);
  const std::optional<std::string_view> layer =
      applies.layer ? std::optional<std::string_view>(*applies.layer) : std::nullopt;
  for (const RuleDeclaration& d : rule.declarations) {
    ranked.push_back(Ranked{
        d.name, d.value, d.important,
        candidate::RankKey{d.important, candidate::layer_rank(d.important, layer, cascade.layers()),
                           false, parsed->specificity, d.index},
        target});
  }
}

std::vector<Matched> strongest(const std::vector<Ranked>& ranked, PseudoTarget target) {
  std::vector<Matched> out;
  for (const Ranked& r : ranked) {
    if (r.target != target) continue;
    const auto same =
        std::find_if(out.begin(), out.end(), [&](const Matched& m) { return m.name == r.name; });
    if (same != out.end()) out.erase(same);
    out.push_back(Matched{r.name, r.value, r.important});
  }
  return out;
}

MatchedDeclarations matched_declarations(const Cascade& cascade, std::string_view source,
                                         const tree::Document& document, tree::NodeIndex node) {
  MatchedDeclarations out;
  if (!cascade.sheet().clean) {
    out.unresolved.emplace_back(kUnparsableNote);
    return out;
  }
  const select::element::ElementRef element{&document, node, source, true, false};
  std::vector<Ranked> ranked;
  for (const std::uint32_t i : cascade.reachable_rules(source, document, node))
    rank_rule(cascade, cascade.rules()[i], element, ranked, out.unresolved);

  for (const candidate::InlineDeclaration& d : candidate::read_inline(source, document, node)) {
    ranked.push_back(
        Ranked{d.name, std::string(candidate::trimmed_text(source, d.value)), d.important,
               candidate::inline_key(d.important, cascade.layers().size()), PseudoTarget::Element});
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Ranked& a, const Ranked& b) { return a.key < b.key; });
  out.element = strongest(ranked, PseudoTarget::Element);
  out.before = strongest(ranked, PseudoTarget::Before);
  out.after = strongest(ranked, PseudoTarget::After);
  return out;
}

}  // namespace nolda::cascade::matched
