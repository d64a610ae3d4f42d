#include "nolda/cascade/media.hpp"

#include <string>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::cascade::media {

namespace {

constexpr bool is_media_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Non-empty parts of `text` split at white space outside parentheses.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool at_end = i == text.size();
    const char c = at_end ? ' ' : text[i];
    if (!at_end && c == '(') ++depth;
    if (!at_end && c == ')' && depth > 0) --depth;
    if (is_media_space(c) && (depth == 0 || at_end)) {
      if (i > from) words.push_back(text.substr(from, i - from));
      from = i + 1;
    }
  }
  return words;
}

Outcome<bool> evaluate_feature(std::string_view part, std::uint32_t width) {
  if (part.size() < 2 || part.front() != '(' || part.back() != ')') {
    return fail_with(fmt::format("`{}` is not a media feature", part));
  }
  const std::string_view inside = utf8::trim_unicode_whitespace(part.substr(1, part.size() - 2));
  if (inside.starts_with("not ") || inside.starts_with("(")) {
    return fail_with(fmt::format("nested or negated feature `{}`", part));
  }
  if (const std::size_t colon = inside.find(':'); colon != std::string_view::npos) {
    const std::string_view name = utf8::trim_unicode_whitespace(inside.substr(0, colon));
    const std::uint32_t value =
        NOLDA_TRY(parse_px(utf8::trim_unicode_whitespace(inside.substr(colon + 1))));
    if (name == "min-width") return width >= value;
    if (name == "max-width") return width <= value;
    if (name == "width") return width == value;
    return fail_with(fmt::format("unsupported media feature `{}`", name));
  }
  std::vector<std::string_view> words;
  for (std::string_view w : split_words(inside)) words.push_back(w);
  if (words.size() == 3) return compare(words[0], words[1], words[2], width);
  if (words.size() == 5 && words[2] == "width") {
    const bool low = NOLDA_TRY(compare(words[0], words[1], words[2], width));
    if (!low) return false;
    return compare(words[2], words[3], words[4], width);
  }
  return fail_with(fmt::format("unsupported media range `{}`", part));
}

Outcome<bool> evaluate_query(std::string_view query, std::uint32_t width) {
  std::vector<std::string_view> parts = split_words(query);
  if (parts.empty()) return fail_with("empty media query");
  std::size_t i = 0;
  bool negate = false;
  if (parts[0] == "not") {
    negate = true;
    ++i;
  } else if (parts[0] == "only") {
    ++i;
  }
  if (i == parts.size()) return fail_with("media query without a type or feature");
  bool result = true;
  const std::string_view first = parts[i];
  if (first.starts_with("(")) {
    result = NOLDA_TRY(evaluate_feature(first, width));
  } else if (first == "all" || first == "screen") {
    result = true;
  } else if (first == "print") {
    result = false;
  } else {
    return fail_with(fmt::format("unsupported media type `{}`", first));
  }
  for (++i; i < parts.size(); i += 2) {
    if (parts[i] != "and") return fail_with(fmt::format("expected `and`, found `{}`", parts[i]));
    if (i + 1 == parts.size()) return fail_with("`and` ends the media query");
    const bool feature = NOLDA_TRY(evaluate_feature(parts[i + 1], width));
    result = result && feature;
  }
  return negate ? !result : result;
}

}  // namespace

std::vector<std::string_view> split_top_level(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == separator && depth == 0) {
      parts.push_back(utf8::trim_unicode_whitespace(text.substr(from, i - from)));
      from = i + 1;
    }
  }
  parts.push_back(utf8::trim_unicode_whitespace(text.substr(from)));
  return parts;
}

Outcome<std::uint32_t> parse_px(std::string_view length) {
  if (length == "0") return 0u;
  if (!length.ends_with("px")) return fail_with(fmt::format("`{}` is not a pixel length", length));
  std::string_view number = utf8::trim_unicode_whitespace(length.substr(0, length.size() - 2));
  if (number.starts_with("+")) number.remove_prefix(1);
  if (number.empty()) return fail_with(fmt::format("`{}` has no number", length));
  std::uint64_t value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') {
      return fail_with(fmt::format("`{}` is not a whole number of pixels", length));
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return fail_with(fmt::format("`{}` is too large", length));
  }
  return static_cast<std::uint32_t>(value);
}

Outcome<bool> compare(std::string_view left, std::string_view op, std::string_view right,
                      std::uint32_t width) {
  std::uint64_t lhs = 0;
  std::uint64_t rhs = 0;
  if (left == "width") {
    lhs = width;
    rhs = NOLDA_TRY(parse_px(right));
  } else if (right == "width") {
    lhs = NOLDA_TRY(parse_px(left));
    rhs = width;
  } else {
    return fail_with(fmt::format("`{} {} {}` does not compare the width", left, op, right));
  }
  if (op == "<") return lhs < rhs;
  if (op == ">") return lhs > rhs;
  if (op == "<=") return lhs <= rhs;
  if (op == ">=") return lhs >= rhs;
  return fail_with(fmt::format("unsupported comparison `{}`", op));
}

Outcome<bool> evaluate(std::string_view text, std::uint32_t width) {
  const std::string_view trimmed = utf8::trim_unicode_whitespace(text);
  if (trimmed.empty()) return fail_with("empty media query list");
  const std::string lower = ascii::lower(trimmed);
  bool any = false;
  for (std::string_view query : split_top_level(lower, ',')) {
    const bool holds = NOLDA_TRY(evaluate_query(query, width));
    any = any || holds;
  }
  return any;
}

}  // namespace nolda::cascade::media
