#include "nolda/text/indent.hpp"

namespace nolda::text::indent {

std::string Indent::unit() const {
  if (const auto* spaces = std::get_if<Spaces>(&kind)) return std::string(spaces->count, ' ');
  return "\t";
}

}  // namespace nolda::text::indent
