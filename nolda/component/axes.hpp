// Variant axes: the axes text of a variant such as "size=small, tone=dark", read, checked
// and written. Pure functions of their text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"

namespace nolda::component::axes {

// One (axis, value) pair of a variant.
struct AxisPair {
  std::string axis;
  std::string value;

  bool operator==(const AxisPair&) const = default;
};

// The most characters (code points, not bytes) an axis name or value may have.
inline constexpr std::size_t kMaxNameCharacters = 40;

// Reads an axes text: pieces split at every comma, each `axis=value` split at its first
// "=" with both sides trimmed of white space and not empty. The pairs come sorted by axis
// and then value, comparing bytes; repeats are kept. The first unreadable piece fails
// with `data-nolda-variant "{whole text}" is not axis=value, axis=value`.
Outcome<std::vector<AxisPair>> parse_axes(std::string_view text);

// The pairs written as `axis=value` joined with ", ", in the given order.
std::string axes_text(std::span<const AxisPair> pairs);

// The pairs ordered by the position of their axis in `order` (axes not in it after all
// the others, the given order kept among pairs of the same position), then written as
// `axes_text` writes them.
std::string write_axes(std::span<const std::string> order, std::span<const AxisPair> pairs);

// Checks an axis name or value and gives it trimmed of white space. `noun` names the text
// in the sentences ("a property name", "a value"):
//   "{noun} can't be empty", "{noun} can't contain , or =",
//   "{noun} is longer than 40 characters".
Outcome<std::string> check_name(std::string_view noun, std::string_view text);

}  // namespace nolda::component::axes
