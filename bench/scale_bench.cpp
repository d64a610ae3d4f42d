// Reading cost against input size: pages and stylesheets of 100 KB, 1 MB, 10 MB and 50 MB,
// generated here, read by `Page::parse`, `parse_stylesheet` and `Stylesheet::parse`. Each
// benchmark reports MB/s and, as the counter `peak_per_byte`, the reader's peak memory per
// input byte; after the runs a table gives time per byte and peak per byte for each size,
// and the ratio of each size's time per byte to the 100 KB one (1.0 when time is linear).
//
// Shapes:
// - `divs`: `<div>` over and over, never closed (one element per 5 bytes, nested as deep
//   as the page is long).
// - `attributes`: elements of eight quoted attributes each, one per line.
// - `sheet`: style rules of two selectors and three declarations, every 20th inside an
//   `@media` block.
//
// Peak memory is measured from the process's peak resident size: the input is made and
// touched first, freed memory is handed back (`malloc_trim`), the peak is reset through
// `/proc/self/clear_refs`, and one read is made; the figure is the peak above the resident
// size before it, divided by the input's size. The input itself is not counted: pages and
// the stylesheet model take it over (`parse(std::string&&)`, the copy made before the
// baseline and outside the timing), the syntax tree reads it in place.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/css/syntax/parse.hpp"
#include "nolda/tree/page.hpp"

namespace {

constexpr std::int64_t kSizes[] = {100'000, 1'000'000, 10'000'000, 50'000'000};

enum class Shape { Divs, Attributes, Sheet };

const char* shape_name(Shape s) {
  switch (s) {
    case Shape::Divs:
      return "divs";
    case Shape::Attributes:
      return "attributes";
    case Shape::Sheet:
      return "sheet";
  }
  return "";
}

// Appends `piece` (given the running count) until `out` is `size` bytes, cutting the last.
template <class Piece>
std::string fill(std::size_t size, Piece piece) {
  std::string out;
  out.reserve(size + 256);
  for (std::size_t i = 0; out.size() < size; ++i) piece(out, i);
  out.resize(size);
  return out;
}

std::string make(Shape shape, std::size_t size) {
  switch (shape) {
    case Shape::Divs:
      return fill(size, [](std::string& out, std::size_t) { out += "<div>"; });
    case Shape::Attributes:
      return fill(size, [](std::string& out, std::size_t i) {
        const std::string n = std::to_string(i);
        out += "<span id=\"s" + n + "\" class=\"item c" + n + "\" title=\"t\" data-a=\"1\"";
        out += " data-b=\"two\" lang=\"en\" dir=\"ltr\" hidden=\"\"></span>\n";
      });
    case Shape::Sheet:
      return fill(size, [](std::string& out, std::size_t i) {
        const std::string n = std::to_string(i);
        if (i % 20 == 0) out += "@media (min-width: 600px) {\n";
        out += ".card-" + n + " > a:hover, #n" + n + " .title::before {\n";
        out += "  color: #" + std::to_string(100000 + i % 900000) + ";\n";
        out += "  margin: 0 auto " + std::to_string(i % 40) + "px;\n";
        out += "  background: url(\"img/" + n + ".png\") no-repeat;\n}\n";
        if (i % 20 == 19) out += "}\n";
      });
  }
  return {};
}

// One read of `input`, as the benchmark times it: a page or a stylesheet model takes over
// its text (`owned`, a copy of `input`), the syntax tree reads `input` in place. Gives
// something to keep alive.
std::size_t read_once(Shape shape, const std::string& input, std::string&& owned, bool model) {
  switch (shape) {
    case Shape::Divs:
    case Shape::Attributes:
      return nolda::tree::page::Page::parse(std::move(owned)).value->document.nodes.size();
    case Shape::Sheet:
      if (model) return nolda::css::model::Stylesheet::parse(std::move(owned)).value->blocks.size();
      return nolda::css::syntax::parse_stylesheet(input).nodes.size();
  }
  return 0;
}

bool takes_over(Shape shape, bool model) { return shape != Shape::Sheet || model; }

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::int64_t status_bytes(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
      return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
  }
  return 0;
}

// The peak memory of one read above what was resident before it, per input byte.
double peak_per_byte(Shape shape, const std::string& input, bool model) {
  std::string owned;
  if (takes_over(shape, model)) owned = input;  // made before the baseline
  malloc_trim(0);
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const std::int64_t before = status_bytes("VmRSS");
  benchmark::DoNotOptimize(read_once(shape, input, std::move(owned), model));
  const std::int64_t peak = status_bytes("VmHWM") - before;
  return static_cast<double>(peak) / static_cast<double>(input.size());
}

void BM_Scale(benchmark::State& state, Shape shape, bool model) {
  static std::map<std::pair<int, std::int64_t>, std::string> inputs;
  const std::int64_t size = state.range(0);
  std::string& input = inputs[{static_cast<int>(shape), size}];
  if (input.empty()) input = make(shape, static_cast<std::size_t>(size));
  const double peak = peak_per_byte(shape, input, model);
  for (auto _ : state) {
    std::string owned;
    if (takes_over(shape, model)) {
      state.PauseTiming();
      owned = input;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(read_once(shape, input, std::move(owned), model));
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["peak_per_byte"] = peak;
}

void register_all() {
  struct Reader {
    const char* name;
    Shape shape;
    bool model;
  };
  const Reader readers[] = {{"PageParse", Shape::Divs, false},
                            {"PageParse", Shape::Attributes, false},
                            {"CssTree", Shape::Sheet, false},
                            {"CssModel", Shape::Sheet, true}};
  for (const Reader& r : readers) {
    const std::string name = std::string("BM_") + r.name + "/" + shape_name(r.shape);
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
        name.c_str(), [r](benchmark::State& s) { BM_Scale(s, r.shape, r.model); });
    for (std::int64_t size : kSizes) b->Arg(size);
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
  }
}

// Prints the runs as usual and keeps, for each benchmark and size, its time per byte and
// peak, to print the table of ratios at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  struct Row {
    double ns_per_byte = 0;
    double peak = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // The median when there are repetitions, else the one run.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      const std::int64_t size = std::stoll(run.run_name.args);
      const double seconds =
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      Row row;
      row.ns_per_byte = seconds * 1e9 / static_cast<double>(size);
      auto peak = run.counters.find("peak_per_byte");
      if (peak != run.counters.end()) row.peak = peak->second.value;
      rows_[name][size] = row;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-24s %10s %12s %14s %16s\n", "reader/shape", "size", "ns per byte",
                "peak per byte", "time/byte ratio");
    for (const auto& [name, sizes] : rows_) {
      const double first = sizes.begin()->second.ns_per_byte;
      for (const auto& [size, row] : sizes) {
        std::printf("%-24s %10lld %12.2f %14.2f %16.2f\n", name.c_str(),
                    static_cast<long long>(size), row.ns_per_byte, row.peak,
                    row.ns_per_byte / first);
      }
    }
  }

 private:
  std::map<std::string, std::map<std::int64_t, Row>> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
