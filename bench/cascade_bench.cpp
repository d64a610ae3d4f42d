// The cascade of a large real stylesheet (Bulma, the largest of the corpus that reads
// cleanly) queried for every element of the largest real page of the corpus: building the
// cascade, provenance of a few properties for every element (one NodeFacts per element, as
// callers use it), the same with every rule offered to every element (what the queries
// would cost without the rule index), and the matched declarations of every element.
// Reports elements per second for the queries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/corpus.hpp"
#include "nolda/cascade/cascade.hpp"
#include "nolda/cascade/matched.hpp"
#include "nolda/cascade/provenance.hpp"
#include "nolda/css/model.hpp"
#include "nolda/tree/page.hpp"

namespace {

namespace cascade = nolda::cascade;
using nolda::css::model::Stylesheet;

struct Corpus {
  nolda::tree::page::Page page;
  std::shared_ptr<const Stylesheet> sheet;
  std::vector<nolda::tree::NodeIndex> elements;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    using nolda_bench::read_corpus_file;
    Corpus out;
    out.page =
        *nolda::tree::page::Page::parse(read_corpus_file("html-real/sqlite3-doc__lang_select.html"))
             .value;
    out.sheet = std::make_shared<const Stylesheet>(
        *Stylesheet::parse(read_corpus_file("css-real/bulma-1.0.4.css")).value);
    for (nolda::tree::NodeIndex i = 0; i < out.page.document.size(); ++i)
      if (out.page.document.nodes[i].is_element()) out.elements.push_back(i);
    if (!out.sheet->clean) std::fprintf(stderr, "cascade_bench: the stylesheet is not clean\n");
    return out;
  }();
  return c;
}

const std::vector<std::string> kProperties = {"color",        "display",          "margin-top",
                                              "font-size",    "background-color", "padding-left",
                                              "border-color", "line-height"};

void BM_CascadeNew(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    cascade::Cascade built = cascade::Cascade::make(c.sheet, "bulma.css");
    benchmark::DoNotOptimize(built.rules().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.sheet->source.size()));
}
BENCHMARK(BM_CascadeNew)->Unit(benchmark::kMillisecond);

void BM_ProvenanceEveryElement(benchmark::State& state) {
  const Corpus& c = corpus();
  cascade::Cascade built = cascade::Cascade::make(c.sheet, "bulma.css");
  built.set_viewport_width(1200);
  for (auto _ : state) {
    for (const nolda::tree::NodeIndex node : c.elements) {
      cascade::candidate::NodeFacts facts;
      for (const std::string& p : kProperties) {
        cascade::provenance::Provenance answer =
            cascade::provenance::provenance_at(built, c.page, node, p, facts);
        benchmark::DoNotOptimize(answer);
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.elements.size()));
  state.counters["elements"] = static_cast<double>(c.elements.size());
  state.counters["rules"] = static_cast<double>(built.rules().size());
}
BENCHMARK(BM_ProvenanceEveryElement)->Unit(benchmark::kMillisecond);

void BM_ProvenanceEveryElementUnindexed(benchmark::State& state) {
  const Corpus& c = corpus();
  cascade::Cascade built = cascade::Cascade::make(c.sheet, "bulma.css");
  built.set_viewport_width(1200);
  std::vector<std::uint32_t> all(built.rules().size());
  for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  for (auto _ : state) {
    for (const nolda::tree::NodeIndex node : c.elements) {
      cascade::candidate::NodeFacts facts;
      facts.reachable = all;
      for (const std::string& p : kProperties) {
        cascade::provenance::Provenance answer =
            cascade::provenance::provenance_at(built, c.page, node, p, facts);
        benchmark::DoNotOptimize(answer);
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.elements.size()));
}
BENCHMARK(BM_ProvenanceEveryElementUnindexed)->Unit(benchmark::kMillisecond);

void BM_MatchedEveryElement(benchmark::State& state) {
  const Corpus& c = corpus();
  cascade::Cascade built = cascade::Cascade::make(c.sheet, "bulma.css");
  built.set_viewport_width(1200);
  for (auto _ : state) {
    for (const nolda::tree::NodeIndex node : c.elements) {
      cascade::matched::MatchedDeclarations m =
          cascade::matched::matched_declarations(built, c.page.source, c.page.document, node);
      benchmark::DoNotOptimize(m.element.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.elements.size()));
}
BENCHMARK(BM_MatchedEveryElement)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
