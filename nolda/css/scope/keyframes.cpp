#include "nolda/css/scope/keyframes.hpp"

#include <array>
#include <cstdint>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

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

// The end of the comment that opens at `open` ("/*"): after its "*/", or the text's end.
std::size_t comment_end(std::string_view text, std::size_t open) {
  const std::size_t close = text.find("*/", open + 2);
  return close == std::string_view::npos ? text.size() : close + 2;
}

// Copies the value that starts at `from` into `out`, renaming names, and returns where
// it ends: at the first `;` or `}` outside strings, comments and parentheses, or the end.
std::size_t rename_value(std::string_view text, std::size_t from,
                         const std::map<std::string, std::string>& names, std::string& out) {
  std::uint32_t depth = 0;
  std::size_t i = from;
  while (i < text.size()) {
    const char c = text[i];
    if (depth == 0 && (c == ';' || c == '}')) break;
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = comment_end(text, i);
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '"' || c == '\'') {
      const std::size_t end = string_end(text, i);
      out.append(text.substr(i, end - i));
      i = end;
    } else if (is_ident_char(c)) {
      std::size_t end = i;
      while (end < text.size() && is_ident_char(text[end])) ++end;
      const std::string_view run = text.substr(i, end - i);
      const auto found = depth == 0 ? names.find(std::string(run)) : names.end();
      out.append(found != names.end() ? std::string_view(found->second) : run);
      i = end;
    } else {
      if (c == '(') {
        ++depth;
      } else if (c == ')' && depth > 0) {
        --depth;
      }
      out.push_back(c);
      ++i;
    }
  }
  return i;
}

}  // namespace

std::size_t string_end(std::string_view text, std::size_t open) {
  const char quote = text[open];
  std::size_t i = open + 1;
  while (i < text.size()) {
    if (text[i] == '\\') {
      i += 2;
      continue;
    }
    if (text[i] == quote) return i + 1;
    ++i;
  }
  return text.size();
}

std::string rename_animation_names(std::string_view text,
                                   const std::map<std::string, std::string>& names) {
  if (names.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  bool at_declaration_start = true;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = comment_end(text, i);
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::size_t end = string_end(text, i);
      out.append(text.substr(i, end - i));
      i = end;
      at_declaration_start = false;
      continue;
    }
    if (c == '{' || c == '}' || c == ';') {
      out.push_back(c);
      ++i;
      at_declaration_start = true;
      continue;
    }
    if (is_space(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (at_declaration_start && is_ident_char(c)) {
      std::size_t end = i;
      while (end < text.size() && is_ident_char(text[end])) ++end;
      const std::string_view ident = text.substr(i, end - i);
      std::size_t colon = end;
      while (colon < text.size() && is_space(text[colon])) ++colon;
      if (colon < text.size() && text[colon] == ':' && is_animation_property(ident)) {
        out.append(text.substr(i, colon + 1 - i));
        i = rename_value(text, colon + 1, names, out);
      } else {
        out.append(ident);
        i = end;
      }
      at_declaration_start = false;
      continue;
    }
    out.push_back(c);
    ++i;
    at_declaration_start = false;
  }
  return out;
}

}  // namespace nolda::css::scope::keyframes
