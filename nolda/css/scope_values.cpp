#include "nolda/css/scope_values.hpp"

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/variables.hpp"

namespace nolda::css::scope_values {

namespace syn = nolda::css::syntax;
using model::Stylesheet;
using variables::decoded_custom_property_name;
using variables::whole_alias;

namespace {

std::string_view trimmed_at(const Stylesheet& sheet, Span span) {
  return utf8::trim_unicode_whitespace(sheet.text_at(span));
}

bool selected(const std::optional<Marks>& marks, std::optional<std::string_view> system) {
  if (!marks) return false;
  if (!system) return marks->empty();
  return !marks->empty() && marks->front() == *system;
}

ValueMap values_of(const Stylesheet& sheet, std::optional<std::string_view> system) {
  ValueMap out;
  for (auto& [name, decl] : winners(sheet, system))
    out.emplace(name, std::string(trimmed_at(sheet, decl.value)));
  return out;
}

}  // namespace

std::optional<Marks> marks_of_block(std::string_view source, const model::Block& block) {
  if (block.nested) return std::nullopt;
  const std::string_view selector =
      utf8::trim_unicode_whitespace(Stylesheet::text_at(source, block.selector));
  if (selector == ":root") return Marks{};
  if (auto name = variables::design_system_scope(selector)) return Marks{std::move(*name)};
  return std::nullopt;
}

Winners winners(const Stylesheet& sheet, std::optional<std::string_view> system) {
  Winners out;
  std::map<std::string, bool, std::less<>> important_of;
  for (const auto& block : sheet.blocks) {
    if (!selected(marks_of_block(sheet.source, block), system)) continue;
    for (const auto& decl : block.declarations) {
      auto name = decoded_custom_property_name(trimmed_at(sheet, decl.name));
      if (!name) continue;
      const bool important = variables::is_important(sheet.source, decl.span.end, decl.value.end);
      const auto it = important_of.find(*name);
      if (it != important_of.end() && it->second && !important) continue;
      important_of.insert_or_assign(*name, important);
      out.insert_or_assign(std::move(*name), decl);
    }
  }
  return out;
}

Values Values::of(const Stylesheet& sheet, std::optional<std::string_view> system) {
  Values v;
  v.own_values = values_of(sheet, system);
  if (system) v.root_values = values_of(sheet, std::nullopt);
  return v;
}

std::optional<std::string> Values::get(std::string_view name) const {
  if (const auto it = own_values.find(name); it != own_values.end()) return it->second;
  if (root_values)
    if (const auto it = root_values->find(name); it != root_values->end()) return it->second;
  return std::nullopt;
}

std::optional<std::string> Values::resolved(std::string_view name) const {
  std::string current(name);
  int aliases = 0;
  for (;;) {
    const auto value = get(current);
    if (!value) break;
    auto target = whole_alias(*value);
    if (!target) break;
    if (++aliases >= kAliasLimit) return std::nullopt;
    current = std::move(*target);
  }
  return get(current);
}

std::optional<std::string> Values::points_at(std::string_view name) const {
  const auto value = get(name);
  if (!value) return std::nullopt;
  return whole_alias(*value);
}

bool Values::gives_the_same(const Values& other) const { return own_values == other.own_values; }

Declared declared(const Stylesheet& sheet) {
  Declared out;
  for (const auto& block : sheet.blocks) {
    auto marks = marks_of_block(sheet.source, block);
    if (!marks) continue;
    auto& list = out[std::move(*marks)];
    for (const auto& decl : block.declarations)
      list.emplace_back(std::string(sheet.text_at(decl.name)),
                        std::string(sheet.text_at(decl.value)));
  }
  return out;
}

void collect_uses(std::string_view source, const std::vector<syn::Token>& tokens, std::size_t from,
                  std::size_t to, std::vector<VarUse>& out) {
  // Entering a block and walking its contents in order visits the same tokens as one pass
  // over the list, so the walk is a loop: each `var(` records its use where it stands, and
  // the uses inside its fallback follow it.
  for (std::size_t i = from; i < to && tokens[i].kind != syn::TokenKind::Eof; ++i) {
    const syn::Token& t = tokens[i];
    if (t.kind != syn::TokenKind::Function || !ascii::equals_ci(syn::token_name(source, t), "var"))
      continue;
    if (i + 1 >= to || tokens[i + 1].kind != syn::TokenKind::Ident) continue;
    VarUse use{syn::token_name(source, tokens[i + 1]), false};
    if (i + 2 < to) {
      const syn::TokenKind next = tokens[i + 2].kind;
      use.has_fallback = next != syn::TokenKind::RightParen && next != syn::TokenKind::Eof;
    }
    out.push_back(std::move(use));
  }
}

std::vector<VarUse> var_uses(std::string_view value) {
  const auto tokens = syn::tokenize(value).tokens;
  std::vector<VarUse> out;
  collect_uses(value, tokens, 0, tokens.size(), out);
  return out;
}

std::set<std::string> used_variables(std::string_view value) {
  std::set<std::string> out;
  if (value.find('(') == std::string_view::npos) return out;
  for (auto& use : var_uses(value)) out.insert(std::move(use.name));
  return out;
}

}  // namespace nolda::css::scope_values
