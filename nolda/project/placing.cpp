#include "nolda/project/placing.hpp"

#include <filesystem>

#include "nolda/fs/safe_file.hpp"

namespace nolda::project::placing {

std::optional<std::uint64_t> free_bytes(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  return fs::free_bytes(std::filesystem::path(path));
}

}  // namespace nolda::project::placing
