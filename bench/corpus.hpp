// Reading the shared corpus for the benchmarks: whole files, in a fixed order, so every
// run times the same bytes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace nolda_bench {

// The whole text of a file under the corpus; empty (with a line on standard error) when
// it cannot be read.
inline std::string read_corpus_file(const std::filesystem::path& relative) {
  const std::filesystem::path path = std::filesystem::path(NOLDA_CORPUS_DIR) / relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) std::fprintf(stderr, "cannot read %s\n", path.c_str());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts of every regular file with `extension` (".html") directly in the corpus
// folder `folder`, in order of their paths; a line on standard error when there is none.
inline std::vector<std::string> read_corpus_folder(std::string_view folder,
                                                   std::string_view extension) {
  const std::filesystem::path dir = std::filesystem::path(NOLDA_CORPUS_DIR) / folder;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == extension) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> texts;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (texts.empty())
    std::fprintf(stderr, "no %.*s files under %s\n", static_cast<int>(extension.size()),
                 extension.data(), dir.c_str());
  return texts;
}

}  // namespace nolda_bench
