#include "nolda/css/scope/verify.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "nolda/core/utf8.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/scan/keyframes.hpp"
#include "nolda/css/syntax/at_rules.hpp"
#include "nolda/css/syntax/cursor.hpp"
#include "nolda/css/syntax/preludes.hpp"

namespace nolda::css::scope::verify {
namespace {

using model::Stylesheet;

bool is_combinator_char(char c) { return c == '+' || c == '>' || c == '~'; }

// The white space (ASCII or Unicode) starting at `i`, in bytes; 0 when there is none.
std::size_t whitespace_at(std::string_view text, std::size_t i) {
  const utf8::Decoded d = utf8::decode_at(text, i);
  return (d.length > 0 && utf8::is_unicode_whitespace(d.code_point)) ? d.length : 0;
}

std::size_t skip_whitespace(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    const std::size_t n = whitespace_at(text, i);
    if (n == 0) break;
    i += n;
  }
  return i;
}

// An at-rule block's prelude, beginning with `@`.
bool at_rule_passes(std::string_view prelude) {
  std::size_t i = 1;
  while (i < prelude.size()) {
    const char c = prelude[i];
    if (c == '(' || c == '{') break;
    const std::size_t ws = whitespace_at(prelude, i);
    if (ws > 0) break;
    i += utf8::decode_at(prelude, i).length;
  }
  const std::string_view name = prelude.substr(1, i - 1);
  if (name.empty()) return false;
  return syntax::at_rules::find(name).in_scoped_sheet;
}

// Selectors know strings, escapes and brackets but no comments.
constexpr syntax::cursor::Syntax kSelectorSyntax{.comments = false};

// Whether `scope` occurs in `compound` at a place outside strings and brackets that is
// not an escaped character, wholly inside the compound.
bool compound_holds_scope(std::string_view compound, std::string_view scope) {
  if (scope.empty()) return false;
  syntax::cursor::Cursor cursor(compound, kSelectorSyntax);
  while (!cursor.done()) {
    if (cursor.depth() == 0 && compound.substr(cursor.at()).starts_with(scope)) return true;
    cursor.next();
  }
  return false;
}

bool is_sibling(Combinator c) {
  return c == Combinator::NextSibling || c == Combinator::LaterSibling;
}

// A selector of a style rule that no other style rule encloses.
bool strict_selector_passes(std::string_view selector, std::string_view scope) {
  const FirstCompound first = first_compound(utf8::trim_unicode_whitespace(selector));
  if (first.compound.empty()) return false;
  if (!compound_holds_scope(first.compound, scope)) return false;
  return !is_sibling(first.combinator);
}

// A selector of a style rule written inside another style rule.
bool nested_selector_passes(std::string_view selector) {
  std::string_view rest = utf8::trim_unicode_whitespace(selector);
  if (rest.starts_with('+') || rest.starts_with('~')) return false;
  while (true) {
    const FirstCompound first = first_compound(rest);
    if (first.compound.find('&') != std::string_view::npos && is_sibling(first.combinator)) {
      return false;
    }
    if (first.combinator == Combinator::None) return true;
    std::size_t i = skip_whitespace(rest, first.compound.size());
    if (i < rest.size() && is_combinator_char(rest[i])) ++i;
    i = skip_whitespace(rest, i);
    if (i == 0) return true;  // nothing consumed: the walk would not end
    rest = rest.substr(i);
  }
}

}  // namespace

FirstCompound first_compound(std::string_view selector) {
  std::size_t i = selector.size();
  syntax::cursor::Cursor cursor(selector, kSelectorSyntax);
  while (!cursor.done()) {
    const syntax::cursor::Step s = cursor.next();
    if (s.kind != syntax::cursor::Kind::Byte || s.depth != 0) continue;
    if (is_combinator_char(selector[s.start]) || whitespace_at(selector, s.start) > 0) {
      i = s.start;
      break;
    }
  }
  if (i >= selector.size()) return FirstCompound{selector, Combinator::None};
  const std::string_view compound = selector.substr(0, i);
  const std::size_t next = skip_whitespace(selector, i);
  if (next >= selector.size()) return FirstCompound{compound, Combinator::None};
  switch (selector[next]) {
    case '+':
      return FirstCompound{compound, Combinator::NextSibling};
    case '>':
      return FirstCompound{compound, Combinator::Child};
    case '~':
      return FirstCompound{compound, Combinator::LaterSibling};
    default:
      return FirstCompound{compound, Combinator::Descendant};
  }
}

bool is_scoped(std::string_view text, std::string_view scope_selector) {
  const Stylesheet sheet = std::move(Stylesheet::parse(text).value).value();
  if (!sheet.clean) return false;
  const std::vector<scan::KeyframesRule> keyframes = scan::keyframes_rules(text);

  std::vector<std::uint32_t> enclosing;  // body ends of the style rules around a block
  for (const model::Block& block : sheet.blocks) {
    const std::uint32_t start = block.body.start;
    while (!enclosing.empty() && enclosing.back() <= start) enclosing.pop_back();
    const std::string_view prelude = utf8::trim_unicode_whitespace(sheet.text_at(block.selector));

    bool in_keyframes = false;
    for (const scan::KeyframesRule& k : keyframes) {
      if (k.span.start <= start && start < k.span.end) {
        in_keyframes = true;
        break;
      }
    }
    if (in_keyframes) continue;

    if (prelude.starts_with('@')) {
      if (!at_rule_passes(prelude)) return false;
      continue;
    }
    const std::vector<std::string_view> selectors =
        css::syntax::preludes::split_selector_list(prelude);
    // A rule without any selector cannot be shown to stay inside the scope.
    if (selectors.empty()) return false;
    const bool nested = !enclosing.empty();
    for (const std::string_view s : selectors) {
      const bool ok =
          nested ? nested_selector_passes(s) : strict_selector_passes(s, scope_selector);
      if (!ok) return false;
    }
    enclosing.push_back(block.body.end);
  }
  return true;
}

}  // namespace nolda::css::scope::verify
