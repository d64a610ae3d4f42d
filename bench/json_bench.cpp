// Reading and writing JSON: our reader and compact writer beside nlohmann::ordered_json
// (the packaged library that also keeps key order) and RapidJSON (an in-situ-capable
// SAX/DOM reader, used here in its default DOM mode), on the same generated inputs:
//
//   frame  (~64 MiB): a message frame as the host sends them: many node objects with
//                     strings, numbers, nested arrays and a style object, plus one large
//                     string (an inlined picture);
//   mid    (~1 MiB):  the same shape, smaller;
//   objects, arrays, zeros, nulls (64 MiB each): a request frame for an unknown command
//                     whose `args` hold one array of `{}`, `[]`, `0` or `null` filling
//                     the frame limit: the densest documents a host can send.
//
// Every benchmark reports bytes_per_second of the input text.
//
// `json_bench --peak SHAPE READER` reads one document once instead and prints the
// process's peak resident memory before and after reading, in KiB and per input byte
// (READER: ours, value (our `parse` into a `Value`), rapidjson or ordered).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>

#include "nolda/json/document.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace {

// A frame-like document of about `target` bytes.
std::string make_document(std::size_t target) {
  std::mt19937_64 rng(42);
  std::string out;
  out.reserve(target + 4096);
  out += R"({"v":1,"command":"page_snapshot","args":{"path":"pages/home.html","nodes":[)";
  std::size_t blob = target / 16;  // one large string
  const char* tags[] = {"div", "section", "p", "span", "img", "a", "h1", "button"};
  const char* texts[] = {"Welcome to the studio", "Caf\u00e9 \u2014 open late",
                         "Line one\nline two", "Quote \"this\" and \\that\\",
                         "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"};
  bool first = true;
  for (std::uint64_t i = 0; out.size() < target - blob; ++i) {
    if (!first) out += ',';
    first = false;
    double x = static_cast<double>(rng() % 100000) / 8.0;
    double y = -static_cast<double>(rng() % 5000) / 3.0;
    out += R"({"id":"n)" + std::to_string(i) + R"(","tag":")" + tags[rng() % 8] + R"(","x":)" +
           nolda::json::format_float(x) + R"(,"y":)" + nolda::json::format_float(y) + R"(,"w":)" +
           std::to_string(rng() % 1920) + R"(,"h":)" + std::to_string(rng() % 1080) +
           R"(,"visible":)" + (rng() % 4 ? "true" : "false") + R"(,"children":[)" +
           std::to_string(i + 1) + "," + std::to_string(i + 2) + "," + std::to_string(i + 3) +
           R"(],"style":{"color":"#)" + std::to_string(100000 + rng() % 899999) +
           R"(","font-family":"Inter, sans-serif","opacity":0.75},)" + R"("text":)";
    std::string text;
    nolda::json::write_string(texts[rng() % 5], text);
    out += text;
    out += R"(,"parent":)" + (i == 0 ? std::string("null") : std::to_string(i - 1)) + "}";
  }
  out += R"(],"picture":")";
  const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t k = 0; k < blob; ++k) out += b64[rng() % 64];
  out += R"("}})";
  return out;
}

// The largest JSON text of a frame.
constexpr std::size_t kFrameLimit = 64u << 20;

// A request for an unknown command whose arguments hold one array of `element`, as many
// as fit in a frame.
std::string make_filled(std::string_view element) {
  const std::string_view head =
      R"({"v":1,"type":"request","id":1,"command":"no_such_command","args":{"items":[)";
  const std::string_view tail = "]}}";
  const std::size_t room = kFrameLimit - head.size() - tail.size();
  const std::size_t count = (room + 1) / (element.size() + 1);
  std::string out;
  out.reserve(head.size() + count * (element.size() + 1) + tail.size());
  out += head;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += element;
  }
  out += tail;
  return out;
}

enum Shape : int { kFrame, kMid, kObjects, kArrays, kZeros, kNulls, kShapes };
constexpr const char* kShapeNames[kShapes] = {"frame",  "mid",   "objects",
                                              "arrays", "zeros", "nulls"};

std::string make_shape(int shape) {
  switch (shape) {
    case kFrame:
      return make_document(kFrameLimit);
    case kMid:
      return make_document(1u << 20);
    case kObjects:
      return make_filled("{}");
    case kArrays:
      return make_filled("[]");
    case kZeros:
      return make_filled("0");
    default:
      return make_filled("null");
  }
}

const std::string& input(int shape) {
  static std::string texts[kShapes];
  if (texts[shape].empty()) texts[shape] = make_shape(shape);
  return texts[shape];
}

void label(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.SetLabel(kShapeNames[state.range(0)]);
}

// Each reader reads `text` once and says whether it read. Ours reads a document (what
// a frame is read into), or a `Value` (the tree values built in code use).
bool read_ours(const std::string& text) {
  auto d = nolda::json::Document::parse_borrowed(text);
  benchmark::DoNotOptimize(d);
  return d.has_value();
}

bool read_ours_value(const std::string& text) {
  auto v = nolda::json::parse(text);
  benchmark::DoNotOptimize(v);
  return v.has_value();
}

bool read_rapidjson(const std::string& text) {
  rapidjson::Document d;
  d.Parse(text.data(), text.size());
  benchmark::DoNotOptimize(d);
  return !d.HasParseError();
}

bool read_ordered(const std::string& text) {
  auto v = nlohmann::ordered_json::parse(text);
  benchmark::DoNotOptimize(v);
  return true;
}

template <bool (*Read)(const std::string&)>
void BM_Read(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (!Read(text)) state.SkipWithError("read failed");
  label(state, text);
}

void BM_ReadOurs(benchmark::State& state) { BM_Read<read_ours>(state); }
void BM_ReadOursValue(benchmark::State& state) { BM_Read<read_ours_value>(state); }
void BM_ReadNlohmannOrdered(benchmark::State& state) { BM_Read<read_ordered>(state); }
void BM_ReadRapidjson(benchmark::State& state) { BM_Read<read_rapidjson>(state); }

void BM_WriteOurs(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  auto d = *nolda::json::Document::parse_borrowed(text);
  std::size_t written = 0;
  for (auto _ : state) {
    auto out = nolda::json::to_compact(d.root());
    written = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["written"] = static_cast<double>(written);
  label(state, text);
}

void BM_WriteOursValue(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  auto v = *nolda::json::parse(text);
  std::size_t written = 0;
  for (auto _ : state) {
    auto out = nolda::json::to_compact(v);
    written = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["written"] = static_cast<double>(written);
  label(state, text);
}

void BM_WriteNlohmannOrdered(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  auto v = nlohmann::ordered_json::parse(text);
  std::size_t written = 0;
  for (auto _ : state) {
    std::string out = v.dump();
    written = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["written"] = static_cast<double>(written);
  label(state, text);
}

void BM_WriteRapidjson(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  rapidjson::Document d;
  d.Parse(text.data(), text.size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
  label(state, text);
}

// Reading: every shape. Writing: the frame-shaped documents.
void all_shapes(benchmark::internal::Benchmark* b) {
  for (int shape = 0; shape < kShapes; ++shape) b->Arg(shape);
  b->Unit(benchmark::kMillisecond);
}
void frame_shapes(benchmark::internal::Benchmark* b) {
  b->Arg(kFrame)->Arg(kMid)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadOurs)->Apply(all_shapes);
BENCHMARK(BM_ReadOursValue)->Apply(frame_shapes);
BENCHMARK(BM_ReadNlohmannOrdered)->Apply(all_shapes);
BENCHMARK(BM_ReadRapidjson)->Apply(all_shapes);
BENCHMARK(BM_WriteOurs)->Apply(frame_shapes);
BENCHMARK(BM_WriteOursValue)->Apply(frame_shapes);
BENCHMARK(BM_WriteNlohmannOrdered)->Apply(frame_shapes);
BENCHMARK(BM_WriteRapidjson)->Apply(frame_shapes);

long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The peak-memory mode: one shape, one reader, one read.
int peak(std::string_view shape_name, std::string_view reader) {
  int shape = 0;
  while (shape < kShapes && shape_name != kShapeNames[shape]) ++shape;
  bool (*read)(const std::string&) = reader == "ours"        ? read_ours
                                     : reader == "value"     ? read_ours_value
                                     : reader == "rapidjson" ? read_rapidjson
                                     : reader == "ordered"   ? read_ordered
                                                             : nullptr;
  if (shape == kShapes || read == nullptr) {
    std::fprintf(stderr,
                 "usage: json_bench --peak frame|mid|objects|arrays|zeros|nulls "
                 "ours|value|rapidjson|ordered\n");
    return 2;
  }
  const std::string& text = input(shape);
  const long before = peak_kib();
  if (!read(text)) return 1;
  const long after = peak_kib();
  const double bytes = static_cast<double>(text.size());
  std::printf(
      "%s %s: input %zu bytes, peak %ld KiB before reading, %ld KiB after: "
      "%.2f bytes per input byte in all, %.2f for the reading\n",
      kShapeNames[shape], std::string(reader).c_str(), text.size(), before, after,
      static_cast<double>(after) * 1024 / bytes,
      static_cast<double>(after - before) * 1024 / bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--peak") return peak(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
