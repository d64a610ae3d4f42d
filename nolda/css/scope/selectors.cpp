#include "nolda/css/scope/selectors.hpp"

#include <array>
#include <cstdint>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/cursor.hpp"

namespace nolda::css::scope::selectors {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Selectors know strings, escapes and brackets but no comments.
constexpr syntax::cursor::Syntax kSelectorSyntax{.comments = false};

std::size_t whitespace_at(std::string_view text, std::size_t i) {
  const utf8::Decoded d = utf8::decode_at(text, i);
  return (d.length > 0 && utf8::is_unicode_whitespace(d.code_point)) ? d.length : 0;
}

// A selector cut into compounds and the separators between them.
struct Cut {
  std::vector<std::string> compounds;
  std::vector<std::string_view> separators;
};

Cut cut(std::string_view selector) {
  Cut out;
  std::string compound;
  char pending = 0;  // 0: none; ' ', '>', '+', '~': a separator not yet written
  auto store = [&] {
    if (compound.empty()) return;
    out.compounds.push_back(std::move(compound));
    compound.clear();
    pending = ' ';
  };
  auto flush_pending = [&] {
    if (pending == 0) return;
    out.separators.push_back(flush(pending));
    pending = 0;
  };
  syntax::cursor::Cursor cursor(selector, kSelectorSyntax);
  while (!cursor.done()) {
    const std::size_t i = cursor.at();
    if (cursor.depth() == 0) {
      if (const std::size_t ws = whitespace_at(selector, i); ws > 0) {
        store();
        cursor.skip_to(i + ws);
        continue;
      }
      const char c = selector[i];
      if (c == '+' || c == '>' || c == '~') {
        store();
        pending = c;
        cursor.skip_to(i + 1);
        continue;
      }
    }
    flush_pending();
    const syntax::cursor::Step s = cursor.next();
    compound.append(selector.substr(s.start, s.end - s.start));
  }
  store();
  return out;
}

// Where the pseudo-element of a compound begins: the first `::`, or a legacy one-colon
// pseudo-element, outside brackets, strings and escapes; the compound's length when none.
std::size_t pseudo_element_start(std::string_view compound) {
  static constexpr std::array<std::string_view, 4> kLegacy = {":before", ":after", ":first-line",
                                                              ":first-letter"};
  syntax::cursor::Cursor cursor(compound, kSelectorSyntax);
  while (!cursor.done()) {
    const syntax::cursor::Step s = cursor.next();
    if (s.kind != syntax::cursor::Kind::Byte || s.depth != 0 || compound[s.start] != ':') continue;
    const std::string_view rest = compound.substr(s.start);
    if (rest.starts_with("::")) return s.start;
    for (const std::string_view legacy : kLegacy) {
      if (!ascii::starts_with_ci(rest, legacy)) continue;
      const std::size_t after = legacy.size();
      if (after < rest.size() && (is_ascii_alnum(rest[after]) || rest[after] == '-')) continue;
      return s.start;
    }
  }
  return compound.size();
}

bool is_sibling_separator(std::string_view s) { return s == " + " || s == " ~ "; }

}  // namespace

std::string_view flush(char pending) {
  switch (pending) {
    case '>':
      return " > ";
    case '+':
      return " + ";
    case '~':
      return " ~ ";
    default:
      return " ";
  }
}

void push_rest(std::string& out, const std::vector<std::string>& compounds,
               const std::vector<std::string_view>& separators, std::size_t first) {
  for (std::size_t i = first; i < compounds.size(); ++i) {
    out += (i >= 1 && i - 1 < separators.size()) ? separators[i - 1] : std::string_view(" ");
    out += compounds[i];
  }
}

std::optional<std::string_view> shell_extras(std::string_view compound) {
  static constexpr std::array<std::string_view, 3> kShells = {"html", "body", ":root"};
  for (const std::string_view word : kShells) {
    if (!ascii::starts_with_ci(compound, word)) continue;
    const std::string_view rest = compound.substr(word.size());
    if (!rest.empty() && (is_ascii_alnum(rest[0]) || rest[0] == '-' || rest[0] == '_')) continue;
    return rest;
  }
  return std::nullopt;
}

std::vector<std::string> scope_selector(std::string_view selector, std::string_view scope) {
  const std::string_view trimmed = utf8::trim_unicode_whitespace(selector);
  if (trimmed.empty()) return {std::string(scope)};
  const Cut parts = cut(trimmed);
  if (parts.compounds.empty()) return {std::string(scope)};

  std::size_t shells = 0;
  std::string extras;
  while (shells < parts.compounds.size()) {
    const auto rest = shell_extras(parts.compounds[shells]);
    if (!rest) break;
    extras += *rest;
    ++shells;
  }
  if (shells > 0) {
    std::string out(scope);
    out += extras;
    push_rest(out, parts.compounds, parts.separators, shells);
    return {std::move(out)};
  }

  std::string descendant(scope);
  descendant += ' ';
  descendant += trimmed;
  if (!parts.separators.empty() && is_sibling_separator(parts.separators[0])) {
    return {std::move(descendant)};
  }
  const std::string_view head = parts.compounds[0];
  const std::size_t pseudo = pseudo_element_start(head);
  std::string attached(head.substr(0, pseudo));
  attached += scope;
  attached += head.substr(pseudo);
  push_rest(attached, parts.compounds, parts.separators, 1);
  return {std::move(descendant), std::move(attached)};
}

}  // namespace nolda::css::scope::selectors
