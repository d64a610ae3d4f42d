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

#include "bench/corpus.hpp"
#include "nolda/tree/page.hpp"
#include "nolda/tree/tokenizer.hpp"

namespace {

struct Corpus {
  std::vector<std::string> pages;
  std::size_t bytes = 0;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    out.pages = nolda_bench::read_corpus_folder("html-real", ".html");
    for (const std::string& page : out.pages) out.bytes += page.size();
    return out;
  }();
  return c;
}

void BM_Tokenize(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    for (const std::string& page : c.pages) {
      nolda::tree::tokenizer::Tokens t = nolda::tree::tokenizer::tokenize(page);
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
      nolda::ParseOutcome<nolda::tree::page::Page> p =
          nolda::tree::page::Page::parse(std::string_view(page));
      benchmark::DoNotOptimize(p.value->document.nodes.records().data());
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
