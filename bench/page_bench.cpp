// Page reading speed in MB/s over the real-world pages of the corpus (html-real): our
// tokenizer alone, our whole `Page::parse` (tokens, tree with spans, page checks), and
// gumbo, a C HTML5 parser, building its tree of the same bytes and freeing it.
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nolda/page.hpp"
#include "nolda/tokenizer.hpp"

namespace {

struct Corpus {
  std::vector<std::string> pages;
  std::size_t bytes = 0;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    const std::filesystem::path dir = std::filesystem::path(NOLDA_CORPUS_DIR) / "html-real";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      if (e.is_regular_file() && e.path().extension() == ".html") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      out.pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      out.bytes += out.pages.back().size();
    }
    if (out.pages.empty()) std::fprintf(stderr, "page_bench: no pages under %s\n", dir.c_str());
    return out;
  }();
  return c;
}

void BM_Tokenize(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& page : c.pages) {
      nolda::tokenizer::Tokens t = nolda::tokenizer::tokenize(page);
      benchmark::DoNotOptimize(t.tokens.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

void BM_PageParse(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& page : c.pages) {
      nolda::ParseOutcome<nolda::page::Page> p = nolda::page::Page::parse(std::string_view(page));
      benchmark::DoNotOptimize(p.value->document.nodes.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_PageParse)->Unit(benchmark::kMillisecond);

void BM_Gumbo(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& page : c.pages) {
      GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
      benchmark::DoNotOptimize(out->root);
      gumbo_destroy_output(&kGumboDefaultOptions, out);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_Gumbo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
