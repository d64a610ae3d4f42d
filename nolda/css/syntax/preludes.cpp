#include "nolda/css/syntax/preludes.hpp"

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/cursor.hpp"

namespace nolda::css::syntax::preludes {
namespace {

// Preludes know strings and comments; a backslash outside strings means nothing to them.
constexpr cursor::Syntax kPreludeSyntax{.escapes = false};

}  // namespace

AtRuleParts at_rule_parts(std::string_view prelude) {
  std::size_t i = 0;
  while (i < prelude.size() && prelude[i] == '@') ++i;
  const std::size_t name_start = i;
  while (i < prelude.size()) {
    if (prelude[i] == '(') break;
    const utf8::Decoded d = utf8::decode_at(prelude, i);
    if (utf8::is_unicode_whitespace(d.code_point)) break;
    i += d.length;
  }
  return AtRuleParts{ascii::lower(prelude.substr(name_start, i - name_start)),
                     utf8::trim_unicode_whitespace(prelude.substr(i))};
}

std::vector<std::string_view> split_selector_list(std::string_view text) {
  std::vector<std::string_view> selectors;
  auto push = [&](std::size_t from, std::size_t to) {
    const std::string_view one = utf8::trim_unicode_whitespace(text.substr(from, to - from));
    if (!one.empty()) selectors.push_back(one);
  };
  std::size_t from = 0;
  cursor::Cursor at(text, cursor::Syntax{.comments = false, .escapes = false});
  while (!at.done()) {
    const cursor::Step s = at.next();
    if (s.kind == cursor::Kind::Byte && s.depth == 0 && text[s.start] == ',') {
      push(from, s.start);
      from = s.end;
    }
  }
  push(from, text.size());
  return selectors;
}

std::string comments_as_spaces(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  cursor::Cursor at(text, kPreludeSyntax);
  while (!at.done()) {
    const cursor::Step s = at.next();
    if (s.kind != cursor::Kind::Comment) continue;
    out.append(text.substr(copied, s.start - copied));
    out.push_back(' ');
    copied = s.end;
  }
  out.append(text.substr(copied));
  return std::string(utf8::trim_unicode_whitespace(out));
}

}  // namespace nolda::css::syntax::preludes
