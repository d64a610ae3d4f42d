#include "nolda/cascade/provenance.hpp"

#include <utility>

#include "nolda/cascade/conditions.hpp"
#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/decl_scanner.hpp"
#include "nolda/page/artboard.hpp"
#include "nolda/page/design_space.hpp"

namespace nolda::cascade::provenance {
namespace {

// Which of the two context reasons explains a rule that matches the element only in the
// page tree as written.
UnresolvedReason context_reason(const tree::Document& document, tree::NodeIndex node) {
  if (page::design_space::containing_item(document, node))
    return UnresolvedReason::DesignSpaceContext;
  if (!page::design_space::first_template(document)) return UnresolvedReason::ArtboardContext;
  for (std::optional<tree::NodeIndex> at = node; at && *at < document.size();
       at = document.nodes[*at].parent) {
    if (page::artboard::is_top_level_artboard(document, *at))
      return UnresolvedReason::ArtboardContext;
  }
  return UnresolvedReason::DesignSpaceContext;
}

struct Candidate {
  Provenance answer;
  candidate::RankKey key;
};

void offer(std::optional<Candidate>& best, Provenance answer, const candidate::RankKey& key) {
  // Equal keys: the later candidate wins.
  if (!best || !(key < best->key)) best = Candidate{std::move(answer), key};
}

// The element as the canvas shows it and as the page tree is written; the second view
// counts only when the page shows boards.
struct Views {
  select::element::ElementRef on_canvas;
  select::element::ElementRef as_written;
  bool boards = false;
};

// Where rule `index` matches the element: on the canvas, or only in the page tree as written.
// Worked out once per element and rule and kept in `facts`.
candidate::MatchFlags match_flags(const cascade::Rule& rule, std::uint32_t index,
                                  const Views& views, candidate::NodeFacts& facts) {
  if (const auto known = facts.matches.find(index); known != facts.matches.end())
    return known->second;
  const auto* parsed = std::get_if<Parsed>(&rule.selector);
  // A `&` is matched like any other selector: at the top level it stands for the root
  // element, in a nested rule for the parent's selectors.
  const auto test = [&](const select::element::ElementRef& e) {
    if (parsed == nullptr) return true;
    if (parsed->state_pseudo_class || parsed->pseudo_element)
      return selectors::structural_part_matches(rule, e);
    return select::element::matches(*parsed->parsed, e);
  };
  candidate::MatchFlags flags;
  flags.on_canvas = test(views.on_canvas);
  flags.off_canvas_only = !flags.on_canvas && views.boards && test(views.as_written);
  facts.matches.emplace(index, flags);
  return flags;
}

// Why a rule that matches the element and whose conditions hold cannot be ranked for
// `property`; nothing when it can.
std::optional<Unresolved> refusal(const cascade::Rule& rule, candidate::MatchFlags flags,
                                  const Views& views, std::string_view property) {
  const auto* parsed = std::get_if<Parsed>(&rule.selector);
  if (parsed == nullptr)
    return Unresolved{UnresolvedReason::UnparsableSelector, selector_text(rule)};
  if (flags.off_canvas_only) {
    return Unresolved{context_reason(*views.as_written.document, views.as_written.node),
                      parsed->text};
  }
  if (views.boards && names_reserved_wrapper(parsed->text))
    return Unresolved{UnresolvedReason::ReservedWrapperName, parsed->text};
  if (parsed->state_pseudo_class)
    return Unresolved{UnresolvedReason::StatePseudoClass, parsed->text};
  if (parsed->pseudo_element) return Unresolved{UnresolvedReason::PseudoElement, parsed->text};
  for (const RuleDeclaration& d : rule.declarations) {
    if (auto name = candidate::competes(d.name, property))
      return Unresolved{UnresolvedReason::ShorthandCompetition, std::move(*name)};
  }
  return std::nullopt;
}

// Offers the rule's last declaration of `property`, if it has one, ranked with the layer
// its conditions put it in.
void offer_rule(std::optional<Candidate>& best, const Cascade& cascade, const cascade::Rule& rule,
                const conditions::Applies& applies, std::string_view property) {
  const RuleDeclaration* last = nullptr;
  for (const RuleDeclaration& d : rule.declarations)
    if (d.name == property) last = &d;
  if (last == nullptr) return;
  const Parsed& parsed = std::get<Parsed>(rule.selector);
  const std::optional<std::string_view> layer =
      applies.layer ? std::optional<std::string_view>(*applies.layer) : std::nullopt;
  offer(best,
        Rule{cascade.file(), Span{last->start, last->end}, last->line, parsed.text,
             parsed.specificity, last->value, last->important, applies.layer, applies.media},
        candidate::RankKey{last->important,
                           candidate::layer_rank(last->important, layer, cascade.layers()), false,
                           parsed.specificity, last->index});
}

// Offers the element's own `style` declaration of `property`, if it has one; refuses when a
// declaration there competes with it.
std::optional<Unresolved> offer_inline(std::optional<Candidate>& best, const Cascade& cascade,
                                       const tree::page::Page& page, tree::NodeIndex node,
                                       std::string_view property, candidate::NodeFacts& facts) {
  if (!facts.inline_) facts.inline_ = candidate::read_inline(page.source, page.document, node);
  const candidate::InlineDeclaration* last_inline = nullptr;
  for (const candidate::InlineDeclaration& d : *facts.inline_) {
    if (auto name = candidate::competes(d.name, property))
      return Unresolved{UnresolvedReason::ShorthandCompetition, std::move(*name)};
    if (d.name == property) last_inline = &d;
  }
  if (last_inline != nullptr) {
    offer(best,
          Inline{std::string(candidate::trimmed_text(page.source, last_inline->value)),
                 last_inline->span, last_inline->important},
          candidate::inline_key(last_inline->important, cascade.layers().size()));
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_wire(UnresolvedReason reason) {
  switch (reason) {
    case UnresolvedReason::ConditionalRule:
      return "conditional-rule";
    case UnresolvedReason::StatePseudoClass:
      return "state-pseudo-class";
    case UnresolvedReason::PseudoElement:
      return "pseudo-element";
    case UnresolvedReason::ShorthandCompetition:
      return "shorthand-competition";
    case UnresolvedReason::UnparsableSelector:
      return "unparsable-selector";
    case UnresolvedReason::UnparsableStylesheet:
      return "unparsable-stylesheet";
    case UnresolvedReason::ReservedWrapperName:
      return "reserved-wrapper-name";
    case UnresolvedReason::ArtboardContext:
      return "artboard-context";
    case UnresolvedReason::DesignSpaceContext:
      return "design-space-context";
  }
  return "unparsable-stylesheet";
}

std::string_view word_of(const Provenance& provenance) {
  struct Word {
    std::string_view operator()(const Inline&) const { return "inline"; }
    std::string_view operator()(const Rule&) const { return "rule"; }
    std::string_view operator()(const None&) const { return "none"; }
    std::string_view operator()(const Unresolved&) const { return "unresolved"; }
  };
  return std::visit(Word{}, provenance);
}

bool page_has_boards(const tree::Document& document) {
  if (page::design_space::first_template(document)) return true;
  if (document.content_root >= document.size()) return false;
  for (const tree::NodeRef child : document.node(document.content_root).children())
    if (page::artboard::is_top_level_artboard(document, child.index())) return true;
  return false;
}

bool names_reserved_wrapper(std::string_view selector) {
  const std::string text = ascii::lower(selector);
  if (text.find(select::element::NoldaSelectors::kWrapperName) != std::string::npos) return true;
  if (text.find(select::element::NoldaSelectors::kDesignSpaceName) != std::string::npos)
    return true;
  constexpr std::string_view kOpen = "[data-node";
  for (std::size_t at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at + 1)) {
    std::size_t i = at + kOpen.size();
    while (i < text.size() && css::decl_scanner::is_css_space(text[i])) ++i;
    if (i < text.size() && std::string_view("$*=]^|~").find(text[i]) != std::string_view::npos)
      return true;
  }
  return false;
}

Provenance provenance_at(const Cascade& cascade, const tree::page::Page& page, tree::NodeIndex node,
                         std::string_view property, candidate::NodeFacts& facts) {
  const std::string p = ascii::lower(property);
  if (!cascade.sheet().clean) return Unresolved{UnresolvedReason::UnparsableStylesheet, {}};

  const tree::Document& document = page.document;
  if (!facts.boards) facts.boards = page_has_boards(document);
  const Views views{{&document, node, page.source, true, false},
                    {&document, node, page.source, false, false},
                    *facts.boards};
  const std::shared_ptr<const Candidates> candidates = cascade.candidates(p);
  if (!facts.reachable) facts.reachable = cascade.reachable_rules(page.source, document, node);

  std::optional<Candidate> best;
  for (const std::uint32_t index : *facts.reachable) {
    if (!candidates->contains(index)) continue;
    const cascade::Rule& rule = cascade.rules()[index];
    const candidate::MatchFlags flags = match_flags(rule, index, views, facts);
    if (!flags.on_canvas && !flags.off_canvas_only) continue;

    const conditions::Conditions verdict =
        conditions::resolve_conditions(rule.conditions, cascade.viewport_width(), cascade.layers());
    if (std::holds_alternative<conditions::NotApplies>(verdict)) continue;
    if (const auto* unknown = std::get_if<conditions::Unknown>(&verdict))
      return Unresolved{UnresolvedReason::ConditionalRule, unknown->label};

    if (std::optional<Unresolved> refused = refusal(rule, flags, views, p)) return *refused;
    offer_rule(best, cascade, rule, std::get<conditions::Applies>(verdict), p);
  }
  if (std::optional<Unresolved> refused = offer_inline(best, cascade, page, node, p, facts))
    return *refused;
  if (!best) return None{};
  return std::move(best->answer);
}

std::optional<Provenance> provenance_matching(const Cascade& cascade, const tree::page::Page& page,
                                              std::string_view node_id, std::string_view property,
                                              candidate::NodeFacts& facts) {
  const std::optional<tree::NodeIndex> node = page.document.node_by_id(node_id);
  if (!node || *node >= page.document.size() || !page.document.nodes[*node].is_element())
    return std::nullopt;
  return provenance_at(cascade, page, *node, property, facts);
}

std::map<std::string, Provenance> provenance_of(const Cascade& cascade,
                                                const tree::page::Page& page,
                                                std::string_view node_id,
                                                const std::vector<std::string>& properties) {
  std::map<std::string, Provenance> out;
  candidate::NodeFacts facts;
  for (const std::string& property : properties) {
    if (std::optional<Provenance> answer =
            provenance_matching(cascade, page, node_id, property, facts))
      out.insert_or_assign(property, std::move(*answer));
  }
  return out;
}

}  // namespace nolda::cascade::provenance
