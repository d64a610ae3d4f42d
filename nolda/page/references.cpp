#include "nolda/page/references.hpp"

#include <cstddef>

#include "nolda/core/utf8.hpp"

namespace nolda::page::references {
namespace {

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The non-empty `/`-separated segments of `path`, as slices of it.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) out.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return out;
}

// Calls `piece` with each maximal run of `text` that holds no Unicode white space.
template <class F>
void for_each_word(std::string_view text, F&& piece) {
  std::size_t at = 0;
  std::size_t word_start = std::string_view::npos;
  while (at < text.size()) {
    const utf8::Decoded d = utf8::decode_at(text, at);
    const bool space = utf8::is_unicode_whitespace(d.code_point);
    if (space && word_start != std::string_view::npos) {
      piece(text.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = at;
    }
    at += d.length;
  }
  if (word_start != std::string_view::npos) piece(text.substr(word_start));
}

}  // namespace

bool is_relative_url(std::string_view reference) {
  const std::string_view text = utf8::trim_unicode_whitespace(reference);
  if (text.empty()) return false;
  if (text.front() == '/' || text.front() == '#') return false;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return true;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(text[i])) return true;
  }
  return false;
}

std::optional<std::string> relative_path(std::string_view from_folder, std::string_view to_folder,
                                         std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  const std::string_view path = cut == std::string_view::npos ? url : url.substr(0, cut);
  const std::string_view suffix =
      cut == std::string_view::npos ? std::string_view{} : url.substr(cut);

  std::vector<std::string_view> stack = segments(from_folder);
  for (std::string_view segment : segments(path)) {
    if (segment == ".") continue;
    if (segment == "..") {
      if (stack.empty()) return std::nullopt;
      stack.pop_back();
      continue;
    }
    stack.push_back(segment);
  }

  const std::vector<std::string_view> to = segments(to_folder);
  std::size_t shared = 0;
  while (shared < to.size() && shared < stack.size() && to[shared] == stack[shared]) ++shared;

  std::string out;
  for (std::size_t i = shared; i < to.size(); ++i) {
    if (!out.empty()) out += '/';
    out += "..";
  }
  for (std::size_t i = shared; i < stack.size(); ++i) {
    if (!out.empty()) out += '/';
    out += stack[i];
  }
  if (out.empty()) out = ".";
  out += suffix;
  return out;
}

std::vector<std::string_view> split_multi_url(std::string_view attribute_name,
                                              std::string_view value) {
  std::vector<std::string_view> pieces;
  if (attribute_name == "srcset" || attribute_name == "imagesrcset") {
    std::size_t at = 0;
    while (at <= value.size()) {
      std::size_t comma = value.find(',', at);
      if (comma == std::string_view::npos) comma = value.size();
      bool taken = false;
      for_each_word(value.substr(at, comma - at), [&](std::string_view word) {
        if (!taken) pieces.push_back(word);
        taken = true;
      });
      at = comma + 1;
    }
  } else if (attribute_name == "ping" || attribute_name == "archive") {
    for_each_word(value, [&](std::string_view word) { pieces.push_back(word); });
  } else {
    pieces.push_back(utf8::trim_unicode_whitespace(value));
  }
  return pieces;
}

}  // namespace nolda::page::references
