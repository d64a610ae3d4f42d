// nolda-inspect SUBCOMMAND FILE|- [ARGUMENT...]
// Reads the file (or standard input for "-") as bytes and hands it, with the arguments
// after it, to the subcommand.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {
struct Entry {
  const char* usage;
  Run run;
  std::size_t max_args;
};
std::map<std::string, Entry>& table() {
  static std::map<std::string, Entry> t;
  return t;
}
}  // namespace

bool register_subcommand(const char* name, const char* usage, Run run, std::size_t max_args) {
  table().emplace(name, Entry{usage, run, max_args});
  return true;
}
}  // namespace nolda_inspect

int main(int argc, char** argv) {
  using nolda_inspect::table;
  const bool known = argc >= 3 && table().contains(argv[1]);
  if (!known || static_cast<std::size_t>(argc - 3) > table().at(argv[1]).max_args) {
    std::fprintf(stderr, "usage:\n");
    for (const auto& [name, e] : table())
      std::fprintf(stderr, "  nolda-inspect %s %s\n", name.c_str(), e.usage);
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
  const std::vector<std::string> args(argv + 3, argv + argc);
  return table().at(argv[1]).run(input, args);
}
