// Reading and writing JSON: our reader and compact writer beside nlohmann::ordered_json
// (the packaged library that also keeps key order) and RapidJSON (an in-situ-capable
// SAX/DOM reader, used here in its default DOM mode), on the same generated inputs:
//
//   frame  (~64 MiB): a message frame as the host sends them: many node objects with
//                     strings, numbers, nested arrays and a style object, plus one large
//                     string (an inlined picture);
//   mid    (~1 MiB):  the same shape, smaller.
//
// Every benchmark reports bytes_per_second of the input text.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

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

const std::string& frame() {
  static const std::string text = make_document(64u << 20);
  return text;
}
const std::string& mid() {
  static const std::string text = make_document(1u << 20);
  return text;
}
const std::string& input(int which) { return which == 0 ? frame() : mid(); }

void label(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.SetLabel(state.range(0) == 0 ? "frame 64 MiB" : "mid 1 MiB");
}

void BM_ReadOurs(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto v = nolda::json::parse(text);
    if (!v) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(v);
  }
  label(state, text);
}

void BM_ReadNlohmannOrdered(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto v = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  label(state, text);
}

void BM_ReadRapidjson(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    if (d.HasParseError()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(d);
  }
  label(state, text);
}

void BM_WriteOurs(benchmark::State& state) {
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
  for (auto _ : state) {
    std::string out = v.dump();
    benchmark::DoNotOptimize(out);
  }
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

void inputs(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond); }

BENCHMARK(BM_ReadOurs)->Apply(inputs);
BENCHMARK(BM_ReadNlohmannOrdered)->Apply(inputs);
BENCHMARK(BM_ReadRapidjson)->Apply(inputs);
BENCHMARK(BM_WriteOurs)->Apply(inputs);
BENCHMARK(BM_WriteNlohmannOrdered)->Apply(inputs);
BENCHMARK(BM_WriteRapidjson)->Apply(inputs);

}  // namespace

BENCHMARK_MAIN();
