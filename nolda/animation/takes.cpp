#include "nolda/animation/takes.hpp"

namespace nolda::animation::takes {

bool in_takes_folder(std::string_view path) {
  constexpr std::string_view kSuffix = ".takes";
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) return false;  // the last segment is no folder
    const std::string_view folder = path.substr(start, slash - start);
    if (folder.size() > kSuffix.size() && folder.ends_with(kSuffix)) return true;
    start = slash + 1;
  }
}

}  // namespace nolda::animation::takes
