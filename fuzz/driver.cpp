// A bounded stand-in for libFuzzer, linked into the test build: it runs the target on
// every seed file given, then on a fixed number of mutations of them drawn from a seeded
// generator, so a run is repeatable and ends by itself. A crash or sanitizer report
// fails the run; otherwise it exits 0.
//
// usage: fuzz_x [-runs=N] [-seed=S] [-max_len=L] PATH...   (files or folders of seeds)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Fragments worth splicing in: markup and JSON punctuation that readers branch on.
const char* const kTokens[] = {"<",
                               "</",
                               ">",
                               "/>",
                               "<!--",
                               "-->",
                               "<!",
                               "=",
                               "\"",
                               "'",
                               "&",
                               ";",
                               "&#",
                               "&#x",
                               "\xEF\xBB\xBF",
                               "\r\n",
                               "{",
                               "}",
                               "[",
                               "]",
                               ":",
                               ",",
                               "\\u",
                               "\\",
                               "-",
                               "1e9",
                               "null",
                               "<p>",
                               "<script>",
                               "</script",
                               "<style>",
                               "style=\"a:;\"",
                               "data-node-id=\"x\"",
                               "/*",
                               "*/",
                               "(",
                               ")",
                               "!important",
                               "\xC3",
                               "\xA9",
                               "\x80",
                               "\0"};

std::vector<std::string> read_seeds(int argc, char** argv, std::size_t max_len) {
  std::vector<std::string> seeds;
  auto add = [&](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() > max_len) s.resize(max_len);
    seeds.push_back(std::move(s));
  };
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    std::filesystem::path p(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) add(f);
    } else if (std::filesystem::is_regular_file(p, ec)) {
      add(p);
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  return seeds;
}

std::string mutate(const std::string& base, const std::vector<std::string>& seeds,
                   std::mt19937_64& rng, std::size_t max_len) {
  std::string s = base;
  int rounds = 1 + static_cast<int>(rng() % 8);
  for (int r = 0; r < rounds; ++r) {
    std::size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 6) {
      case 0:  // flip a byte
        if (!s.empty()) s[pos % s.size()] = static_cast<char>(rng());
        break;
      case 1:  // delete a run
        if (!s.empty()) s.erase(pos % s.size(), 1 + rng() % 16);
        break;
      case 2: {  // insert a token
        const char* t = kTokens[rng() % std::size(kTokens)];
        s.insert(pos, t, std::max<std::size_t>(1, std::strlen(t)));
        break;
      }
      case 3: {  // splice from another seed
        const std::string& o = seeds[rng() % seeds.size()];
        if (!o.empty()) {
          std::size_t from = rng() % o.size();
          s.insert(pos, o, from, 1 + rng() % 64);
        }
        break;
      }
      case 4:  // truncate
        s.resize(pos);
        break;
      case 5: {  // duplicate a run (deep nesting, repeated keys)
        if (!s.empty()) {
          std::size_t from = pos % s.size();
          std::string run = s.substr(from, 1 + rng() % 32);
          for (int k = static_cast<int>(rng() % 64); k > 0; --k) s.insert(from, run);
        }
        break;
      }
    }
    if (s.size() > max_len) s.resize(max_len);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 2000;
  unsigned long seed = 1;
  std::size_t max_len = 1 << 16;
  for (int i = 1; i < argc; ++i) {
    std::string_view a(argv[i]);
    if (a.starts_with("-runs=")) runs = std::strtol(argv[i] + 6, nullptr, 10);
    if (a.starts_with("-seed=")) seed = std::strtoul(argv[i] + 6, nullptr, 10);
    if (a.starts_with("-max_len=")) max_len = std::strtoul(argv[i] + 9, nullptr, 10);
  }
  auto seeds = read_seeds(argc, argv, max_len);
  for (const auto& s : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  std::mt19937_64 rng(seed);
  for (long i = 0; i < runs; ++i) {
    std::string m = mutate(seeds[rng() % seeds.size()], seeds, rng, max_len);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(m.data()), m.size());
  }
  std::printf("fuzz: %zu seeds and %ld mutations ran clean\n", seeds.size(), runs);
  return 0;
}
