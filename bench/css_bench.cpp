// Stylesheet reading speed in MB/s over the real-world stylesheets of the corpus
// (css-real): the tokenizer alone (tokens with trivia), and the whole syntax tree
// (tokens, node arena, diagnostics).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/corpus.hpp"
#include "nolda/css/syntax/parse.hpp"

namespace {

struct Corpus {
  std::vector<std::string> sheets;
  std::size_t bytes = 0;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    out.sheets = nolda_bench::read_corpus_folder("css-real", ".css");
    for (const std::string& sheet : out.sheets) out.bytes += sheet.size();
    return out;
  }();
  return c;
}

void BM_CssTokenize(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& sheet : c.sheets) {
      nolda::css::syntax::Tokens t = nolda::css::syntax::tokenize(sheet);
      benchmark::DoNotOptimize(t.tokens.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_CssTokenize)->Unit(benchmark::kMillisecond);

void BM_CssTree(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& sheet : c.sheets) {
      nolda::css::syntax::Tree t = nolda::css::syntax::parse_stylesheet(sheet);
      benchmark::DoNotOptimize(t.nodes.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes));
}
BENCHMARK(BM_CssTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
