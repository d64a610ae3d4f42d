// Reads arbitrary bytes as a page and checks what the reader promises for every input: it
// returns a page, the tokens cover every byte in order, every span lies inside the source,
// the tree's links agree, and the clean flag matches the diagnostics. Aborts on a breach.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tokenizer.hpp"
#include "nolda/tree/tree.hpp"

namespace {

[[noreturn]] void breach(const std::string& what) {
  std::fprintf(stderr, "fuzz_page: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const nolda::tree::tokenizer::Tokens tokens = nolda::tree::tokenizer::tokenize(input);
  if (auto gap = nolda::tree::tokenizer::check_cover(tokens.tokens, input.size())) breach(*gap);

  nolda::ParseOutcome<nolda::tree::page::Page> out = nolda::tree::page::Page::parse(input);
  if (!out.value) breach("no page value");
  const nolda::tree::page::Page& page = *out.value;
  if (page.source != input) breach("the page's source differs from the input");
  if (auto bad = nolda::tree::check_invariants(page.document, input.size())) breach(*bad);

  bool errors = false;
  for (const nolda::Diagnostic& d : out.diagnostics) {
    if (!d.span.fits(input.size())) breach("diagnostic span outside the source: " + d.message);
    if (!d.line) breach("diagnostic without a line: " + d.message);
    errors = errors || d.is_error();
  }
  if (page.clean == errors) breach("clean flag disagrees with the diagnostics");
  if (page.document.bom != tokens.bom) breach("byte-order-mark note disagrees");
  return 0;
}
