// nolda-inspect SUBCOMMAND FILE|-
// Reads the file (or standard input for "-") as bytes and hands it to the subcommand.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {
struct Entry {
  const char* usage;
  Run run;
};
std::map<std::string, Entry>& table() {
  static std::map<std::string, Entry> t;
  return t;
}
}  // namespace

bool register_subcommand(const char* name, const char* usage, Run run) {
  table().emplace(name, Entry{usage, run});
  return true;
}
}  // namespace nolda_inspect

int main(int argc, char** argv) {
  using nolda_inspect::table;
  if (argc != 3 || !table().contains(argv[1])) {
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, e] : table()) std::fprintf(stderr, "  nolda-inspect %s %s\n", name.c_str(), e.usage);
    return 2;
  }
  std::string input;
  std::string path = argv[2];
  if (path == "-") {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "nolda-inspect: cannot read %s\n", path.c_str());
      return 2;
    }
    input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return table().at(argv[1]).run(input);
}
