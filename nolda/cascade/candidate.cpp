#include "nolda/cascade/candidate.hpp"

#include <algorithm>

#include "nolda/cascade/shorthands.hpp"
#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/decl_scanner.hpp"
#include "nolda/css/model.hpp"

namespace nolda::cascade::candidate {
namespace {

bool contains(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::uint64_t layer_rank(bool important, std::optional<std::string_view> layer,
                         std::span<const std::string> layers) {
  const std::uint64_t n = layers.size();
  std::optional<std::uint64_t> position;
  if (layer) {
    const auto it = std::find(layers.begin(), layers.end(), *layer);
    if (it != layers.end()) position = static_cast<std::uint64_t>(it - layers.begin());
  }
  if (important) return position ? n - *position : 0;
  return position ? *position : n;
}

RankKey inline_key(bool important, std::size_t layer_count) {
  return RankKey{important, important ? 0 : static_cast<std::uint64_t>(layer_count), true,
                 select::element::Specificity{}, kInlineOrder};
}

std::optional<std::string> competes(std::string_view a, std::string_view b) {
  if (a == b) return std::nullopt;
  const auto of_a = shorthands::longhands_of(a);
  const auto of_b = shorthands::longhands_of(b);
  bool overlap = contains(of_a, b) || contains(of_b, a);
  for (std::size_t i = 0; !overlap && i < of_a.size(); ++i) overlap = contains(of_b, of_a[i]);
  if (!overlap) return std::nullopt;
  return std::string(a);
}

std::string_view trimmed_text(std::string_view source, Span span) {
  std::string_view text = css::model::Stylesheet::text_at(source, span);
  while (!text.empty() && css::decl_scanner::is_css_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && css::decl_scanner::is_css_space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<InlineDeclaration> read_inline(std::string_view source, const tree::Document& document,
                                           tree::NodeIndex node) {
  std::vector<InlineDeclaration> out;
  if (node >= document.size()) return out;
  const std::optional<tree::Attribute> style = document.node(node).attribute("style");
  if (!style || !style->value_span) return out;
  const Span at = *style->value_span;
  const std::string_view text = css::model::Stylesheet::text_at(source, at);
  if (text.empty()) return out;
  for (const css::decl_scanner::Declaration& d :
       css::decl_scanner::scan_declarations(text, at.start)) {
    // A declaration without a colon, or with nothing but `!important` after it, is invalid
    // and dropped by every browser: it must not hide a rule's value. A custom property may
    // be empty.
    const bool has_colon = d.name != d.span;
    const std::string_view name = trimmed_text(source, d.name);
    if (!has_colon || (d.value.empty() && !name.starts_with("--"))) continue;
    out.push_back(InlineDeclaration{ascii::lower(name), d.value, d.span, d.span.end > d.value.end});
  }
  return out;
}

}  // namespace nolda::cascade::candidate
