#include "tools/nolda-inspect/inspect.hpp"

#include "nolda/core/utf8.hpp"

namespace nolda_inspect {

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = nolda::utf8::sequence_length(s, i);
    if (length == 0) {
      nolda::utf8::append_code_point(out, nolda::utf8::kReplacementCharacter);
      i += 1;
    } else {
      out.append(s.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace nolda_inspect
