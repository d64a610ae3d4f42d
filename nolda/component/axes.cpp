#include "nolda/component/axes.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "nolda/core/utf8.hpp"

namespace nolda::component::axes {
namespace {

// Characters of a text: each well-formed sequence counts once and so does each byte that
// is not part of one.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += utf8::decode_at(text, at).length;
  return count;
}

}  // namespace

Outcome<std::vector<AxisPair>> parse_axes(std::string_view text) {
  std::vector<AxisPair> pairs;
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    const std::size_t equals = piece.find('=');
    const std::string_view axis = equals == std::string_view::npos
                                      ? std::string_view()
                                      : utf8::trim_unicode_whitespace(piece.substr(0, equals));
    const std::string_view value = equals == std::string_view::npos
                                       ? std::string_view()
                                       : utf8::trim_unicode_whitespace(piece.substr(equals + 1));
    if (axis.empty() || value.empty())
      return fail_with(
          fmt::format("data-nolda-variant \"{}\" is not axis=value, axis=value", text));
    pairs.push_back(AxisPair{std::string(axis), std::string(value)});
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // std::string compares through char_traits<char>, which orders bytes as unsigned.
  std::stable_sort(pairs.begin(), pairs.end(), [](const AxisPair& a, const AxisPair& b) {
    if (a.axis != b.axis) return a.axis < b.axis;
    return a.value < b.value;
  });
  return pairs;
}

std::string axes_text(std::span<const AxisPair> pairs) {
  std::string out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += ", ";
    out += pairs[i].axis;
    out += '=';
    out += pairs[i].value;
  }
  return out;
}

std::string write_axes(std::span<const std::string> order, std::span<const AxisPair> pairs) {
  auto position = [&](const AxisPair& pair) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), pair.axis) -
                                    order.begin());
  };
  std::vector<AxisPair> sorted(pairs.begin(), pairs.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const AxisPair& a, const AxisPair& b) { return position(a) < position(b); });
  return axes_text(sorted);
}

Outcome<std::string> check_name(std::string_view noun, std::string_view text) {
  const std::string_view trimmed = utf8::trim_unicode_whitespace(text);
  if (trimmed.empty()) return fail_with(fmt::format("{} can't be empty", noun));
  if (trimmed.find_first_of(",=") != std::string_view::npos)
    return fail_with(fmt::format("{} can't contain , or =", noun));
  if (character_count(trimmed) > kMaxNameCharacters)
    return fail_with(fmt::format("{} is longer than {} characters", noun, kMaxNameCharacters));
  return std::string(trimmed);
}

}  // namespace nolda::component::axes
