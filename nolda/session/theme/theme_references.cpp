#include "nolda/session/theme/theme_references.hpp"

#include <algorithm>

#include "nolda/css/scan/custom_properties.hpp"
#include "nolda/css/syntax/preludes.hpp"

namespace nolda::session::theme::theme_references {

bool has_import(std::string_view css) {
  const css::model::Stylesheet sheet = std::move(css::model::Stylesheet::parse(css).value).value();
  for (const css::model::AtRule& rule : sheet.at_rules) {
    const std::optional<std::string> head = css::model::head_text(sheet, rule);
    if (head && css::syntax::preludes::at_rule_parts(*head).name == "import") return true;
  }
  return false;
}

void collect_stylesheet_references(const css::model::Stylesheet& sheet, std::string_view path,
                                   const std::optional<std::string>& node_id,
                                   std::string_view variable,
                                   std::optional<std::pair<std::size_t, std::size_t>> skip,
                                   std::vector<ThemeReference>& out) {
  for (std::size_t i = 0; i < sheet.blocks.size(); ++i) {
    const auto& declarations = sheet.blocks[i].declarations;
    for (std::size_t k = 0; k < declarations.size(); ++k) {
      if (skip && skip->first == i && skip->second == k) continue;
      const std::string_view value = sheet.text_at(declarations[k].value);
      // The value is read twice, as a custom property's and as an ordinary property's, so
      // that a reference counts whichever way the parser takes the value's tokens.
      std::string probe;
      probe.reserve(value.size() * 2 + 48);
      probe.append(".nolda-reference{--nolda-value:");
      probe.append(value);
      probe.append(";color:");
      probe.append(value);
      probe.append(";}");
      const std::vector<std::string> names = css::scan::referenced_custom_properties(probe);
      if (std::find(names.begin(), names.end(), variable) == names.end()) continue;
      out.push_back(ThemeReference{std::string(path), node_id, i, k, std::string(value)});
    }
  }
}

}  // namespace nolda::session::theme::theme_references
