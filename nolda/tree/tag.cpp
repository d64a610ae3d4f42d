#include "nolda/tree/tag.hpp"

namespace nolda::tree::tag {

std::string attribute_text(std::string_view name, std::string_view value,
                           std::optional<tree::Quote> quote) {
  std::string out;
  if (!quote) {
    out.reserve(name.size() + 1);
    out += ' ';
    out += name;
    return out;
  }
  const char q = tree::quote_char(*quote);
  out.reserve(name.size() + value.size() + 4);
  out += ' ';
  out += name;
  out += '=';
  out += q;
  out += value;
  out += q;
  return out;
}

}  // namespace nolda::tree::tag
