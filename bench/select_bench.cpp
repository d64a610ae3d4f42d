// Selector matching speed over the real-world pages of the corpus (html-real): every
// element of every page against a set of selectors, in elements matched per second. The
// simple selectors (types, classes, attributes, combinators) should cost about the same
// per element whatever the page's size; `:has()` searches subtrees and is measured apart.
// Also the parsing of the selectors themselves, and a deep page that would make a
// backtracking matcher blow up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/corpus.hpp"
#include "nolda/select/element.hpp"
#include "nolda/tree/page.hpp"

namespace {

namespace element = nolda::select::element;

// A page of the corpus and its elements, listed in document order before any timing (as
// the peer of the side-by-side script lists its own): the timed loops count matching, not
// the walk over text and comment nodes.
struct ReadPage {
  nolda::tree::page::Page page;
  std::vector<nolda::tree::NodeIndex> elements;
};

const std::vector<ReadPage>& pages() {
  static const std::vector<ReadPage> out = [] {
    std::vector<ReadPage> read;
    for (std::string& text : nolda_bench::read_corpus_folder("html-real", ".html")) {
      auto parsed = nolda::tree::page::Page::parse(std::move(text));
      if (!parsed.value) continue;
      ReadPage& r = read.emplace_back(ReadPage{std::move(*parsed.value), {}});
      for (nolda::tree::NodeIndex i = 0; i < r.page.document.size(); ++i) {
        if (r.page.document.nodes[i].is_element()) r.elements.push_back(i);
      }
    }
    return read;
  }();
  return out;
}

const char* const kSimple[] = {
    "div",
    ".section",
    "#content",
    "[href]",
    "a[href^=\"http\"]",
    "div p",
    "div > p",
    "ul li a",
    "h2 + p",
    "h2 ~ p",
    "li:first-child",
    "li:nth-child(2n+1)",
    "body div div div p",
    ":is(h1, h2, h3) a",
    "p:not(.x)",
    "table tr:nth-last-child(-n+2) td",
};
const char* const kHas[] = {"div:has(> p)", "li:has(a)", "section:has(h2 + p)"};

std::vector<element::SharedSelector> parse_all(const auto& texts) {
  std::vector<element::SharedSelector> out;
  for (const char* t : texts) {
    auto s = element::parse_selector(t);
    if (s) out.push_back(*s);
  }
  return out;
}

void match_all(benchmark::State& state, const std::vector<element::SharedSelector>& selectors,
               bool boards) {
  std::int64_t elements = 0;
  for (auto _ : state) {
    for (const ReadPage& r : pages()) {
      for (const nolda::tree::NodeIndex i : r.elements) {
        const element::ElementRef e{&r.page.document, i, r.page.source, boards};
        for (const auto& s : selectors) benchmark::DoNotOptimize(element::matches(*s, e));
      }
      elements += static_cast<std::int64_t>(r.elements.size());
    }
  }
  state.SetItemsProcessed(elements * static_cast<std::int64_t>(selectors.size()));
  state.counters["elements"] = static_cast<double>(elements) /
                               static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_MatchSimple(benchmark::State& state) { match_all(state, parse_all(kSimple), false); }
BENCHMARK(BM_MatchSimple)->Unit(benchmark::kMillisecond);

void BM_MatchSimpleBoards(benchmark::State& state) { match_all(state, parse_all(kSimple), true); }
BENCHMARK(BM_MatchSimpleBoards)->Unit(benchmark::kMillisecond);

void BM_MatchHas(benchmark::State& state) { match_all(state, parse_all(kHas), false); }
BENCHMARK(BM_MatchHas)->Unit(benchmark::kMillisecond);

// Each selector of the simple set alone (range(0)), without and with the board view
// (range(1)): which of them cost the most.
void BM_EachSimple(benchmark::State& state) {
  std::vector<element::SharedSelector> one{*element::parse_selector(kSimple[state.range(0)])};
  state.SetLabel(kSimple[state.range(0)]);
  match_all(state, one, state.range(1) != 0);
}
BENCHMARK(BM_EachSimple)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kSimple) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ParseSelectors(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* t : kSimple) benchmark::DoNotOptimize(element::parse_selector(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kSimple)));
}
BENCHMARK(BM_ParseSelectors);

// A chain of descendant combinators that fails at its left end, on a page of `range(0)`
// nested elements: the cost grows with the depth, not with depth to the power of the chain.
void BM_DeepDescendantChain(benchmark::State& state) {
  std::string source;
  for (std::int64_t i = 0; i < state.range(0); ++i) source += "<div>";
  source += "<p data-node-id=\"deep\"></p>";
  auto parsed = nolda::tree::page::Page::parse(std::move(source));
  const nolda::tree::page::Page& page = *parsed.value;
  std::string text = "section";
  for (int i = 0; i < 20; ++i) text += " div";
  text += " p";
  const element::SharedSelector s = *element::parse_selector(text);
  const element::ElementRef e{&page.document, *page.document.node_by_id("deep"), page.source};
  for (auto _ : state) benchmark::DoNotOptimize(element::matches(*s, e));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeepDescendantChain)->RangeMultiplier(4)->Range(16, 4096)->Complexity();

// The selectors of a set, one a line, for the report's context: the side-by-side script
// checks that its peer ran the same ones.
std::string lines_of(const auto& texts) {
  std::string out;
  for (const char* t : texts) {
    if (!out.empty()) out += '\n';
    out += t;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("selectors_simple", lines_of(kSimple));
  benchmark::AddCustomContext("selectors_has", lines_of(kHas));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
