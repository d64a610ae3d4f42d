// Reads arbitrary bytes as a glob pattern (the first line) and paths to match (the other
// lines), compiles the pattern in both separator modes and matches every path. A pattern
// the matcher refuses must say why in a sentence; nothing may crash or run away.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nolda/project/glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace glob = nolda::project::glob;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_end = input.find('\n');
  const std::string_view pattern = input.substr(0, line_end);
  for (const bool literal : {false, true}) {
    const auto matcher = glob::GlobMatcher::compile(pattern, glob::Options{literal});
    if (!matcher) {
      if (matcher.error().to_string().empty()) {
        std::fprintf(stderr, "fuzz_glob: a refused pattern gave no sentence\n");
        std::abort();
      }
      continue;
    }
    if (line_end == std::string_view::npos) continue;
    std::size_t at = line_end + 1;
    for (int paths = 0; at <= input.size() && paths < 64; ++paths) {
      const std::size_t end = input.find('\n', at);
      const std::string_view path =
          input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      (void)matcher->is_match(path);
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
  }
  return 0;
}
