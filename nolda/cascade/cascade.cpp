#include "nolda/cascade/cascade.hpp"

#include <algorithm>
#include <utility>

#include "nolda/cascade/candidate.hpp"
#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/decl_scanner.hpp"
#include "nolda/css/syntax/preludes.hpp"

namespace nolda::cascade {
namespace {

using css::model::Block;
using css::model::Stylesheet;

std::string_view trim(std::string_view s) {
  while (!s.empty() && css::decl_scanner::is_css_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && css::decl_scanner::is_css_space(s.back())) s.remove_suffix(1);
  return s;
}

std::uint32_t line_of(const std::vector<std::uint32_t>& line_feeds, std::uint32_t offset) {
  const auto below = std::lower_bound(line_feeds.begin(), line_feeds.end(), offset);
  const std::uint64_t line = static_cast<std::uint64_t>(below - line_feeds.begin()) + 1;
  return line > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(line);
}

// Parses one selector of a list: at the top level, or against the parsed selectors of the
// style rule it is nested in.
RuleSelector parse_one(std::string_view text,
                       const std::optional<std::vector<select::element::SharedSelector>>& parents) {
  Result<select::element::SharedSelector, std::string> parsed =
      parents ? select::element::parse_selector(text, *parents)
              : select::element::parse_selector(text);
  if (!parsed) return Unparsed{std::string(text), std::move(parsed.error())};
  const select::element::Selector& s = **parsed;
  Parsed out;
  out.text = std::string(text);
  out.specificity = select::element::specificity(s);
  out.which = select::element::pseudo_element(s);
  out.state_pseudo_class = select::element::has_state(s);
  out.pseudo_element = out.which != select::element::PseudoElement::None;
  out.uses_nesting_selector = select::element::has_nesting(s);
  if (out.state_pseudo_class || out.pseudo_element) {
    const std::string reduced = select::element::strip_pseudos(text);
    const std::string_view structure = trim(reduced);
    if (!structure.empty()) {
      Result<select::element::SharedSelector, std::string> again =
          parents ? select::element::parse_selector(structure, *parents)
                  : select::element::parse_selector(structure);
      if (again) out.structural = std::move(*again);
    }
  } else {
    out.structural = *parsed;
  }
  out.parsed = std::move(*parsed);
  return out;
}

}  // namespace

const std::string& selector_text(const Rule& rule) {
  if (const auto* p = std::get_if<Parsed>(&rule.selector)) return p->text;
  return std::get<Unparsed>(rule.selector).text;
}

Cascade Cascade::make(Stylesheet sheet, std::string file) {
  return make(std::make_shared<const Stylesheet>(std::move(sheet)), std::move(file));
}

Cascade Cascade::make(std::shared_ptr<const Stylesheet> sheet, std::string file) {
  Cascade c;
  c.file_ = std::move(file);
  c.sheet_ = sheet ? std::move(sheet) : std::make_shared<const Stylesheet>();
  const Stylesheet& s = *c.sheet_;
  const std::string_view source = s.source;

  std::vector<std::uint32_t> line_feeds;
  for (std::size_t i = 0; i < source.size(); ++i)
    if (source[i] == '\n') line_feeds.push_back(text::span::saturate(i));
  c.layers_ = css::model::layer_order(s);
  const rules::ConditionIndex index(s);

  // The parsed selectors of every style block, kept as the parents of the rules nested in
  // it. Blocks come outer before inner, so a parent is always done before its children.
  std::vector<std::vector<RuleSelector>> selectors_of(s.blocks.size());
  std::vector<std::optional<std::vector<select::element::SharedSelector>>> parents_of(
      s.blocks.size());

  std::uint64_t counter = 0;
  for (std::size_t b = 0; b < s.blocks.size(); ++b) {
    const Block& block = s.blocks[b];
    const std::string_view selector = trim(s.text_at(block.selector));

    std::optional<std::size_t> style_block;
    std::vector<rules::Condition> conditions;
    if (selector.starts_with('@')) {
      style_block = index.innermost_style_rule(b);
      if (style_block) conditions = index.conditions_of(*style_block, b, selector);
    } else {
      style_block = b;
      conditions = index.conditions_of(b);
      // A style rule inside another style rule is read against that rule's selectors.
      std::optional<std::vector<select::element::SharedSelector>> parents;
      if (block.nested) {
        if (const auto outer = index.innermost_style_rule(b)) {
          parents.emplace();
          for (const RuleSelector& r : selectors_of[*outer])
            if (const auto* p = std::get_if<Parsed>(&r)) parents->push_back(p->parsed);
        }
      }
      for (std::string_view text : css::syntax::preludes::split_selector_list(selector))
        selectors_of[b].push_back(parse_one(text, parents));
    }

    std::vector<RuleDeclaration> declarations;
    declarations.reserve(block.declarations.size());
    for (const css::model::Declaration& d : block.declarations) {
      declarations.push_back(RuleDeclaration{ascii::lower(trim(s.text_at(d.name))),
                                             std::string(trim(s.text_at(d.value))), d.span.start,
                                             d.span.end, counter, line_of(line_feeds, d.span.start),
                                             d.value.end < d.span.end});
      ++counter;
    }
    if (!style_block) continue;

    for (const RuleSelector& r : selectors_of[*style_block]) {
      c.rules_.push_back(Rule{conditions, declarations, r});
      c.file_rule(static_cast<std::uint32_t>(c.rules_.size() - 1));
    }
  }
  return c;
}

void Cascade::file_rule(std::uint32_t index) {
  const auto* parsed = std::get_if<Parsed>(&rules_[index].selector);
  if (parsed == nullptr || parsed->structural == nullptr) {
    universal_.push_back(index);
    return;
  }
  select::element::RightmostKeys keys = select::element::rightmost_keys(*parsed->structural);
  if (keys.id) {
    by_id_[std::move(*keys.id)].push_back(index);
  } else if (!keys.classes.empty()) {
    by_class_[std::move(keys.classes.front())].push_back(index);
  } else if (keys.type) {
    by_type_[std::move(*keys.type)].push_back(index);
  } else {
    universal_.push_back(index);
  }
}

std::shared_ptr<const Candidates> Cascade::candidates(std::string_view property) const {
  {
    auto map = candidates_.map.lock();
    if (const auto it = map->find(property); it != map->end()) return it->second;
  }
  auto found = std::make_shared<Candidates>();
  found->bits.assign((rules_.size() + 63) / 64, 0);
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    for (const RuleDeclaration& d : rules_[i].declarations) {
      if (d.name == property || candidate::competes(d.name, property)) {
        found->rules.push_back(static_cast<std::uint32_t>(i));
        found->bits[i / 64] |= std::uint64_t{1} << (i % 64);
        break;
      }
    }
  }
  std::shared_ptr<const Candidates> list = std::move(found);
  auto map = candidates_.map.lock();
  // Another thread may have worked out the same list meanwhile; both are equal, keep one.
  return map->try_emplace(std::string(property), std::move(list)).first->second;
}

std::vector<std::uint32_t> Cascade::reachable_rules(std::string_view source,
                                                    const tree::Document& document,
                                                    tree::NodeIndex node) const {
  std::vector<std::uint32_t> out = universal_;
  if (node >= document.size() || !document.nodes[node].is_element()) return out;
  const tree::NodeRef element = document.node(node);
  const auto add = [&out](const Buckets& buckets, std::string_view key) {
    if (const auto it = buckets.find(key); it != buckets.end())
      out.insert(out.end(), it->second.begin(), it->second.end());
  };
  if (!by_id_.empty()) {
    if (const std::optional<tree::Attribute> id = element.attribute("id")) {
      add(by_id_, id->raw_value(source).value_or(std::string_view()));
    }
  }
  if (!by_class_.empty()) {
    if (const std::optional<tree::Attribute> cls = element.attribute("class")) {
      const std::string_view names = cls->raw_value(source).value_or(std::string_view());
      std::size_t i = 0;
      while (i < names.size()) {
        while (i < names.size() && css::decl_scanner::is_css_space(names[i])) ++i;
        const std::size_t start = i;
        while (i < names.size() && !css::decl_scanner::is_css_space(names[i])) ++i;
        if (i > start) add(by_class_, names.substr(start, i - start));
      }
    }
  }
  add(by_type_, element.name());
  // In the board view the page's design-space template shows another name.
  if (element.name() == "template")
    add(by_type_, select::element::NoldaSelectors::kDesignSpaceName);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

namespace selectors {

bool structural_part_matches(const Rule& rule, const select::element::ElementRef& element) {
  const auto* parsed = std::get_if<Parsed>(&rule.selector);
  if (parsed == nullptr || parsed->structural == nullptr) return true;
  return select::element::matches(*parsed->structural, element);
}

}  // namespace selectors

}  // namespace nolda::cascade
