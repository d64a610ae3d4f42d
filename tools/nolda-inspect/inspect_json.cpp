// nolda-inspect json FILE|-
// Reads the input with our JSON reader and prints it back compactly with a trailing
// newline (exit 0), or prints the reader's failure sentence (exit 1).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

int run_json(std::string_view input, const std::vector<std::string>& /*args*/) {
  auto value = nolda::json::parse(input);
  if (!value) {
    std::printf("%s\n", value.error().to_string().c_str());
    return 1;
  }
  auto text = nolda::json::to_compact(*value);
  if (!text) {
    std::printf("%s\n", text.error().message.c_str());
    return 1;
  }
  text->push_back('\n');
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}

const bool registered = register_subcommand("json", "FILE|-", run_json);

}  // namespace
}  // namespace nolda_inspect
