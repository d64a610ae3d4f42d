#include "nolda/session/theme/design_guide.hpp"

#include <limits>

#include "nolda/core/utf8.hpp"

namespace nolda::session::theme::design_guide {
namespace {

// `text` trimmed of Unicode white space, as offsets into `line` (`text` views `line`).
std::pair<std::size_t, std::size_t> trimmed(std::string_view line, std::size_t from,
                                            std::size_t to) {
  const std::string_view piece = line.substr(from, to - from);
  const std::string_view inner = utf8::trim_unicode_whitespace(piece);
  const std::size_t start = from + static_cast<std::size_t>(inner.data() - piece.data());
  return {start, start + inner.size()};
}

std::optional<Cell> code_cell(std::string_view line, std::size_t from, std::size_t to) {
  const auto [start, end] = trimmed(line, from, to);
  if (end - start < 2 || line[start] != '`' || line[end - 1] != '`') return std::nullopt;
  const std::string_view text = line.substr(start + 1, end - start - 2);
  if (text.find('`') != std::string_view::npos) return std::nullopt;
  if (end - 1 > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return Cell{std::string(text), static_cast<std::uint32_t>(start + 1),
              static_cast<std::uint32_t>(end - 1)};
}

}  // namespace

std::vector<std::optional<Cell>> cells(std::string_view line) {
  auto [start, end] = trimmed(line, 0, line.size());
  if (start == end || line[start] != '|') return {};
  while (start < end && line[start] == '|') ++start;
  while (end > start && line[end - 1] == '|') --end;
  std::vector<std::optional<Cell>> out;
  std::size_t piece = start;
  for (std::size_t i = start; i <= end; ++i) {
    if (i < end && line[i] != '|') continue;
    out.push_back(code_cell(line, piece, i));
    piece = i + 1;
  }
  return out;
}

Change Change::variable(const css::scope_values::Values& before,
                        const css::scope_values::Values& after,
                        const std::optional<std::pair<std::string, std::string>>& rename,
                        std::string_view name) {
  if (rename && name == rename->first)
    return Change{cell_edit::Text{rename->second},
                  left::Variable{std::string(name), rename->second}};
  if (before.get(name).has_value() && !after.get(name).has_value())
    return Change{cell_edit::Dash{}, left::Removed{std::string(name)}};
  return Change{cell_edit::Keep{}, same(name, name)};
}

Left same(std::string_view before, std::string_view after) {
  return left::Variable{std::string(before), std::string(after)};
}

}  // namespace nolda::session::theme::design_guide
