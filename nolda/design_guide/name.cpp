#include "nolda/design_guide/name.hpp"

#include "nolda/core/utf8.hpp"

namespace nolda::design_guide::name {

std::optional<Span> name_span(std::string_view guide) {
  constexpr std::string_view kSeparator = " \xE2\x80\x94 ";  // space, em dash, space
  std::size_t line_start = 0;
  while (line_start <= guide.size()) {
    const std::size_t feed = guide.find('\n', line_start);
    const std::size_t line_end = feed == std::string_view::npos ? guide.size() : feed + 1;
    const std::string_view line = guide.substr(line_start, line_end - line_start);
    if (line.starts_with("# ")) {
      const std::string_view rest = line.substr(2);
      const std::string_view part = rest.substr(0, rest.find(kSeparator));
      const std::string_view name = utf8::trim_unicode_whitespace(part);
      if (name.empty()) return std::nullopt;
      const std::size_t start = static_cast<std::size_t>(name.data() - guide.data());
      auto span = Span::make(start, start + name.size());
      if (!span) return std::nullopt;
      return *span;
    }
    if (feed == std::string_view::npos) break;
    line_start = line_end;
  }
  return std::nullopt;
}

}  // namespace nolda::design_guide::name
