// What the two cascade queries share when they weigh declarations against each
// other: the rank key, the rank of a cascade layer, the overlap of two properties through
// shorthands, and the reading of an element's `style` attribute.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/select/element.hpp"
#include "nolda/text/span.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::cascade::candidate {

// How strong a declaration is; the greater key wins. Members compare in order, false
// before true.
struct RankKey {
  bool important = false;
  std::uint64_t layer_rank = 0;
  bool inline_ = false;  // from the element's `style` attribute
  select::element::Specificity specificity;
  std::uint64_t order = 0;  // the declaration's index in the stylesheet; the largest for inline

  bool operator==(const RankKey&) const = default;
  auto operator<=>(const RankKey&) const = default;
};

inline constexpr std::uint64_t kInlineOrder = 0xFFFFFFFFFFFFFFFFull;

// The rank of a declaration's layer among the stylesheet's `layers` (n of them, the one at
// position i found): normal ranks i, or n outside a listed layer, so unlayered wins over
// layered and later layers over earlier ones; important ranks n - i, or 0 outside a listed
// layer, turning that order round.
std::uint64_t layer_rank(bool important, std::optional<std::string_view> layer,
                         std::span<const std::string> layers);

// The key of an inline declaration: the rank of an unlayered one, no specificity, last in
// order.
RankKey inline_key(bool important, std::size_t layer_count);

// Whether a declaration of `a` and one of `b` may set the same property through the
// shorthand table: a copy of `a` when `b` is a longhand of `a`, `a` a longhand of `b`, or
// both are shorthands that share a longhand; nothing when the names are equal or unrelated.
// Names are compared exactly (callers pass lower case).
std::optional<std::string> competes(std::string_view a, std::string_view b);

// One declaration of an element's `style` attribute.
struct InlineDeclaration {
  std::string name;  // trimmed, ASCII lower case; empty when the name's span is unusable
  Span value;        // the value's bytes in the page source, without `!important`
  Span span;         // the whole declaration's bytes in the page source
  bool important = false;

  bool operator==(const InlineDeclaration&) const = default;
};

// The declarations of the first attribute of `node` named "style", in order. No such
// attribute, one without a value, or an index outside the document gives none. Invalid
// declarations, which a browser drops (no colon; no value, unless a custom property), are
// left out.
std::vector<InlineDeclaration> read_inline(std::string_view source, const tree::Document& document,
                                           tree::NodeIndex node);

// The text of `span` in `source` trimmed of CSS white space; the empty text when the span
// runs backwards, reaches past the end or splits a character.
std::string_view trimmed_text(std::string_view source, Span span);

// Whether a rule matches one element: in the board view, and only in the page tree as
// written (tested only when the first is false and the page has boards).
struct MatchFlags {
  bool on_canvas = false;
  bool off_canvas_only = false;
  bool operator==(const MatchFlags&) const = default;
};

// What the provenance queries learn about one element, kept between the questions asked
// about it. Start with an empty one and pass the same one for every property of the same
// element of the same page and cascade; never reuse it for another element.
struct NodeFacts {
  std::optional<std::vector<InlineDeclaration>> inline_;  // read on first need
  std::map<std::uint32_t, MatchFlags> matches;            // rule index -> flags, once tested
  // The rules that may match the element at all, by the keys of their rightmost compound;
  // ascending. Worked out on first need.
  std::optional<std::vector<std::uint32_t>> reachable;
  std::optional<bool> boards;  // whether the page shows boards; worked out on first need
};

}  // namespace nolda::cascade::candidate
