// Where a theme variable is used: the declarations of one stylesheet whose values reference
// a custom property, and whether a stylesheet imports another (whose uses it cannot see).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/css/model.hpp"

namespace nolda::session::theme::theme_references {

// One use of a theme variable, as the host sees it (`path`, `nodeId`, `blockIndex`,
// `declarationIndex`, `authoredValue`).
struct ThemeReference {
  std::string path;                        // project-relative path of the file
  std::optional<std::string> node_id;      // the element whose style attribute or <style> holds it
  std::optional<std::size_t> block_index;  // rule index; absent for a style attribute
  std::optional<std::size_t> declaration_index;
  std::string authored_value;  // the declaration's value as written
  bool operator==(const ThemeReference&) const = default;
};

// True when the text holds an `@import` rule: such a sheet brings in another whose uses
// cannot be searched.
bool has_import(std::string_view css);

// Appends to `out` one reference per declaration of `sheet` whose value references
// `variable` (a decoded custom-property name, compared byte for byte), in rule order and
// then declaration order. `skip`, when given, is the (rule, declaration) left out: the
// declaration that defines the variable. A value whose span does not fall on character
// boundaries counts as empty.
void collect_stylesheet_references(const css::model::Stylesheet& sheet, std::string_view path,
                                   const std::optional<std::string>& node_id,
                                   std::string_view variable,
                                   std::optional<std::pair<std::size_t, std::size_t>> skip,
                                   std::vector<ThemeReference>& out);

}  // namespace nolda::session::theme::theme_references
