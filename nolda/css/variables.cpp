#include "nolda/css/variables.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/scan/custom_properties.hpp"

namespace nolda::css::variables {

namespace syn = nolda::css::syntax;
using model::Stylesheet;

namespace {

syn::TokenKind closer_of(syn::TokenKind open) {
  switch (open) {
    case syn::TokenKind::LeftBracket:
      return syn::TokenKind::RightBracket;
    case syn::TokenKind::LeftBrace:
      return syn::TokenKind::RightBrace;
    default:
      return syn::TokenKind::RightParen;
  }
}

std::string_view trimmed(std::string_view text) { return utf8::trim_unicode_whitespace(text); }

std::string_view trimmed_at(const Stylesheet& sheet, Span span) {
  return trimmed(sheet.text_at(span));
}

bool is_custom_name(std::string_view name) { return name.size() >= 2 && name.starts_with("--"); }

bool is_delim(std::string_view source, const syn::Token& t, char c) {
  return t.kind == syn::TokenKind::Delim && t.end == t.start + 1 && source[t.start] == c;
}

// Whether the source holds a top-level `@import` (any letter case); block contents are
// skipped, so an `@import` written inside a rule does not count.
bool has_top_level_import(std::string_view source) {
  const auto tokens = syn::tokenize(source).tokens;
  std::size_t i = 0;
  while (i < tokens.size() && tokens[i].kind != syn::TokenKind::Eof) {
    const syn::Token& t = tokens[i];
    if (opens_block(t.kind)) {
      i = block_end(tokens, i);
      continue;
    }
    if (t.kind == syn::TokenKind::AtKeyword &&
        ascii::equals_ci(syn::token_name(source, t), "import"))
      return true;
    ++i;
  }
  return false;
}

// The property an `@property` prelude registers, decoded; nothing for any other prelude.
std::optional<std::string> registered_name(std::string_view selector) {
  const auto tokens = syn::tokenize(selector).tokens;
  if (tokens.size() < 3) return std::nullopt;
  if (tokens[0].kind != syn::TokenKind::AtKeyword ||
      !ascii::equals_ci(syn::token_name(selector, tokens[0]), "property"))
    return std::nullopt;
  if (tokens[1].kind != syn::TokenKind::Ident) return std::nullopt;
  return syn::token_name(selector, tokens[1]);
}

bool is_css_wide_keyword(std::string_view value) {
  for (std::string_view k : {"unset", "revert", "initial", "inherit", "revert-layer"})
    if (ascii::equals_ci(value, k)) return true;
  return false;
}

}  // namespace

std::string cycle_reason(std::string_view name) { return fmt::format("Cycle through {}", name); }
std::string context_dependent_reason(std::string_view name) {
  return fmt::format("Context-dependent reference: {}", name);
}
std::string missing_reference_reason(std::string_view name) {
  return fmt::format("Missing reference: {}", name);
}

bool opens_block(syn::TokenKind kind) {
  return kind == syn::TokenKind::Function || kind == syn::TokenKind::LeftParen ||
         kind == syn::TokenKind::LeftBracket || kind == syn::TokenKind::LeftBrace;
}

std::size_t block_end(const std::vector<syn::Token>& tokens, std::size_t open) {
  // Inside a block only its own closer ends it; a stray closer of another kind is an
  // ordinary token there. A stack keeps this iterative however deep the nesting.
  std::vector<syn::TokenKind> expected{closer_of(tokens[open].kind)};
  for (std::size_t i = open + 1; i < tokens.size(); ++i) {
    const syn::TokenKind k = tokens[i].kind;
    if (k == syn::TokenKind::Eof) return i;
    if (opens_block(k)) {
      expected.push_back(closer_of(k));
    } else if (k == expected.back()) {
      expected.pop_back();
      if (expected.empty()) return i + 1;
    }
  }
  return tokens.size() - 1;
}

std::optional<std::string> whole_alias(std::string_view value) {
  const auto tokens = syn::tokenize(value).tokens;
  // var( ident ) eof
  if (tokens.size() != 4) return std::nullopt;
  if (tokens[0].kind != syn::TokenKind::Function ||
      !ascii::equals_ci(syn::token_name(value, tokens[0]), "var"))
    return std::nullopt;
  if (tokens[1].kind != syn::TokenKind::Ident || tokens[2].kind != syn::TokenKind::RightParen ||
      tokens[3].kind != syn::TokenKind::Eof)
    return std::nullopt;
  std::string name = syn::token_name(value, tokens[1]);
  if (!is_custom_name(name)) return std::nullopt;
  return name;
}

std::optional<std::string> decoded_custom_property_name(std::string_view text) {
  const auto tokens = syn::tokenize(text).tokens;
  if (tokens.size() != 2 || tokens[0].kind != syn::TokenKind::Ident) return std::nullopt;
  std::string name = syn::token_name(text, tokens[0]);
  if (!is_custom_name(name)) return std::nullopt;
  return name;
}

bool is_important(std::string_view source, std::uint32_t declaration_end, std::uint32_t value_end) {
  if (declaration_end < value_end || !utf8::is_char_boundary(source, value_end) ||
      !utf8::is_char_boundary(source, declaration_end))
    return false;
  const std::string_view tail = source.substr(value_end, declaration_end - value_end);
  const auto tokens = syn::tokenize(tail).tokens;
  if (tokens.size() < 3) return false;
  return is_delim(tail, tokens[0], '!') && tokens[1].kind == syn::TokenKind::Ident &&
         ascii::equals_ci(syn::token_name(tail, tokens[1]), "important");
}

std::optional<std::string> design_system_scope(std::string_view selector) {
  constexpr std::string_view kOpen = "[data-design-system=\"";
  constexpr std::string_view kClose = "\"]";
  const std::string_view t = trimmed(selector);
  if (t.size() <= kOpen.size() + kClose.size() || !t.starts_with(kOpen) || !t.ends_with(kClose))
    return std::nullopt;
  const std::string_view name = t.substr(kOpen.size(), t.size() - kOpen.size() - kClose.size());
  for (char c : name)
    if (!(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return std::nullopt;
  return std::string(name);
}

std::vector<bool> enclosed_blocks(const Stylesheet& sheet) {
  // Every brace block of the sheet, by where it starts: the blocks' bodies and the at-rules'
  // blocks. A body is enclosed when a brace block starting before it ends after it.
  std::vector<Span> braces;
  braces.reserve(sheet.blocks.size() + sheet.at_rules.size());
  for (const auto& block : sheet.blocks) braces.push_back(block.body);
  for (const auto& rule : sheet.at_rules)
    if (!rule.block.empty()) braces.push_back(rule.block);
  std::sort(braces.begin(), braces.end(),
            [](const Span& a, const Span& b) { return a.start < b.start; });
  // The furthest end reached by any block starting at or before each one.
  std::vector<std::uint32_t> furthest(braces.size());
  std::uint32_t reach = 0;
  for (std::size_t i = 0; i < braces.size(); ++i) {
    reach = std::max(reach, braces[i].end);
    furthest[i] = reach;
  }
  std::vector<bool> out;
  out.reserve(sheet.blocks.size());
  for (const auto& block : sheet.blocks) {
    const auto before =
        std::lower_bound(braces.begin(), braces.end(), block.body.start,
                         [](const Span& b, std::uint32_t at) { return b.start < at; });
    const std::size_t n = static_cast<std::size_t>(before - braces.begin());
    out.push_back(n > 0 && furthest[n - 1] > block.body.end);
  }
  return out;
}

Result<std::string, Error> resolve(const Tables& tables, std::string_view name,
                                   const std::optional<std::string>& system,
                                   std::vector<std::string>& chain) {
  if (std::find(chain.begin(), chain.end(), name) != chain.end())
    return fail(Error(cycle_reason(name)));
  if (chain.size() >= kAliasChainLimit) return fail(Error(std::string(kAliasLimitReason)));

  std::optional<std::size_t> entry;
  if (system) {
    const auto it = tables.scoped_winners.find(std::make_pair(*system, std::string(name)));
    if (it != tables.scoped_winners.end()) entry = it->second;
  }
  if (!entry) {
    if (tables.context_bound.contains(name)) return fail(Error(context_dependent_reason(name)));
    const auto it = tables.root_winners.find(name);
    if (it == tables.root_winners.end()) return fail(Error(missing_reference_reason(name)));
    entry = it->second.second;
  }

  const std::string& value = tables.entries[*entry].value;
  if (is_css_wide_keyword(value)) return fail(Error(std::string(kCssWideReason)));
  const std::string probe = fmt::format(":root{{--nolda-catalog:{0}; color:{0};}}", value);
  if (scan::referenced_custom_properties(probe).empty()) return value;
  if (const auto target = whole_alias(value)) {
    chain.emplace_back(name);
    auto outcome = resolve(tables, *target, system, chain);
    chain.pop_back();
    return outcome;
  }
  return fail(Error(std::string(kCompoundReason)));
}

namespace {

// Every custom-property declaration of the sheet as an entry, with the tables that say which
// entries win in the plain root and in each design-system scope. Entries that cannot win
// anywhere already carry their reason.
Tables collect_entries(const Stylesheet& sheet) {
  const std::vector<bool> enclosed = enclosed_blocks(sheet);
  const bool imported = has_top_level_import(sheet.source);

  Tables tables;
  for (const auto& block : sheet.blocks)
    if (auto name = registered_name(sheet.text_at(block.selector)))
      tables.context_bound.insert(std::move(*name));

  const std::string_view note = imported ? kImportedNote : kContextNote;
  for (std::size_t b = 0; b < sheet.blocks.size(); ++b) {
    const model::Block& block = sheet.blocks[b];
    const bool nested = enclosed[b];
    const std::string_view selector = trimmed_at(sheet, block.selector);
    const bool plain_root = selector == ":root" && !nested && !imported;
    const std::optional<std::string> scope = nested ? std::nullopt : design_system_scope(selector);

    for (std::size_t d = 0; d < block.declarations.size(); ++d) {
      const model::Declaration& decl = block.declarations[d];
      const std::string_view written = trimmed_at(sheet, decl.name);
      std::string decoded = decoded_custom_property_name(written).value_or(std::string(written));
      if (!is_custom_name(decoded)) continue;

      const std::size_t k = tables.entries.size();
      tables.entries.push_back(ThemeVariable{
          .name = std::string(written),
          .value = std::string(trimmed_at(sheet, decl.value)),
          .resolved_value = std::nullopt,
          .reason = std::nullopt,
          .scope = scope,
          .block_index = b,
          .declaration_index = d,
      });
      tables.decoded.push_back(decoded);
      ThemeVariable& entry = tables.entries.back();

      if (scope && !imported) {
        // Inside a design-system block the last declaration wins, important or not.
        tables.scoped_winners.insert_or_assign(std::make_pair(*scope, decoded), k);
      } else if (plain_root) {
        if (tables.context_bound.contains(decoded)) {
          entry.reason = std::string(note);
          continue;
        }
        const bool important = is_important(sheet.source, decl.span.end, decl.value.end);
        const auto it = tables.root_winners.find(decoded);
        if (it != tables.root_winners.end() && it->second.first && !important) continue;
        tables.root_winners.insert_or_assign(decoded, std::make_pair(important, k));
      } else {
        tables.context_bound.insert(decoded);
        entry.reason = std::string(note);
      }
    }
  }
  return tables;
}

// Resolves each winning entry's value, and gives every other entry the reason it does not
// resolve.
void resolve_entries(Tables& tables) {
  std::vector<std::string> chain;
  for (std::size_t k = 0; k < tables.entries.size(); ++k) {
    if (tables.entries[k].reason) continue;
    const std::string& decoded = tables.decoded[k];
    const std::optional<std::string>& scope = tables.entries[k].scope;
    std::optional<Result<std::string, Error>> outcome;
    if (!scope) {
      if (tables.context_bound.contains(decoded)) {
        tables.entries[k].reason = std::string(kCompetingReason);
        continue;
      }
      const auto it = tables.root_winners.find(decoded);
      if (it != tables.root_winners.end() && it->second.second == k)
        outcome = resolve(tables, decoded, std::nullopt, chain);
    } else {
      const auto it = tables.scoped_winners.find(std::make_pair(*scope, decoded));
      if (it != tables.scoped_winners.end() && it->second == k)
        outcome = resolve(tables, decoded, scope, chain);
    }
    if (!outcome) {
      tables.entries[k].reason = std::string(kOverriddenReason);
    } else if (*outcome) {
      tables.entries[k].resolved_value = std::move(**outcome);
    } else {
      tables.entries[k].reason = std::move(outcome->error().message);
    }
  }
}

}  // namespace

std::vector<ThemeVariable> theme_variables(const Stylesheet& sheet) {
  if (!sheet.clean) return {};
  Tables tables = collect_entries(sheet);
  resolve_entries(tables);
  return std::move(tables.entries);
}

}  // namespace nolda::css::variables
