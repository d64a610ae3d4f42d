#include "nolda/session/theme/theme_references.hpp"

#include <algorithm>

#include "nolda/css/scan/source.hpp"
#include "nolda/css/scan/custom_properties.hpp"

namespace nolda::session::theme::theme_references {
namespace {

bool names_import(std::string_view prelude) {
  return css::scan::source::at_rule_parts(prelude).name == "import";
}

}  // namespace

bool has_import(std::string_view css) {
  const css::scan::source::SourceScan scan = css::scan::source::scan_source(css);
  for (const auto& statement : scan.statements)
    if (names_import(statement.text)) return true;
  for (const auto& block : scan.blocks)
    if (block.prelude.starts_with('@') && names_import(block.prelude)) return true;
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
