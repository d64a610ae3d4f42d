#include "nolda/css/scope/keyframes.hpp"

#include <array>
#include <cstdint>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/cursor.hpp"

namespace nolda::css::scope::keyframes {
namespace {

bool is_ident_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_animation_property(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kNames = {
      "animation", "animation-name", "-webkit-animation", "-webkit-animation-name"};
  const std::string lower = ascii::lower(name);
  for (const std::string_view n : kNames) {
    if (n == lower) return true;
  }
  return false;
}

// A declaration's value knows comments, strings and parentheses; a backslash is an ordinary
// character to the renaming.
constexpr syntax::cursor::Syntax kValueSyntax{.escapes = false, .square_brackets = false};

// The end of the run of identifier characters that starts at `from`.
std::size_t ident_end(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && is_ident_char(text[end])) ++end;
  return end;
}

// Copies the value that starts at `from` into `out`, renaming names, and returns where
// it ends: at the first `;` or `}` outside strings, comments and parentheses, or the end.
std::size_t rename_value(std::string_view text, std::size_t from,
                         const std::map<std::string, std::string>& names, std::string& out) {
  syntax::cursor::Cursor cursor(text, kValueSyntax, from);
  while (!cursor.done()) {
    const std::size_t i = cursor.at();
    const char c = text[i];
    if (cursor.depth() == 0 && (c == ';' || c == '}')) break;
    if (is_ident_char(c)) {
      const std::size_t end = ident_end(text, i);
      const std::string_view run = text.substr(i, end - i);
      const auto found = cursor.depth() == 0 ? names.find(std::string(run)) : names.end();
      out.append(found != names.end() ? std::string_view(found->second) : run);
      cursor.skip_to(end);
      continue;
    }
    const syntax::cursor::Step s = cursor.next();
    out.append(text.substr(s.start, s.end - s.start));
  }
  return cursor.at();
}

}  // namespace

std::string rename_animation_names(std::string_view text,
                                   const std::map<std::string, std::string>& names) {
  if (names.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool at_declaration_start = true;
  syntax::cursor::Cursor cursor(text, kValueSyntax);
  while (!cursor.done()) {
    const std::size_t i = cursor.at();
    if (at_declaration_start && is_ident_char(text[i])) {
      const std::size_t end = ident_end(text, i);
      const std::string_view ident = text.substr(i, end - i);
      std::size_t colon = end;
      while (colon < text.size() && is_space(text[colon])) ++colon;
      if (colon < text.size() && text[colon] == ':' && is_animation_property(ident)) {
        out.append(text.substr(i, colon + 1 - i));
        cursor.skip_to(rename_value(text, colon + 1, names, out));
      } else {
        out.append(ident);
        cursor.skip_to(end);
      }
      at_declaration_start = false;
      continue;
    }
    const syntax::cursor::Step s = cursor.next();
    out.append(text.substr(s.start, s.end - s.start));
    if (s.kind == syntax::cursor::Kind::Comment) continue;
    const char c = text[s.start];
    if (s.kind != syntax::cursor::Kind::String && (c == '{' || c == '}' || c == ';')) {
      at_declaration_start = true;
    } else if (s.kind == syntax::cursor::Kind::String || !is_space(c)) {
      at_declaration_start = false;
    }
  }
  return out;
}

}  // namespace nolda::css::scope::keyframes
