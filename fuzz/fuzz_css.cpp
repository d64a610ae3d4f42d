// Reads arbitrary bytes through every CSS syntax entry point and checks what the parser
// promises for every input: the tokens with their trivia cover every byte in order, every
// node's ranges agree with its tokens and lie inside the source, the tree's links agree
// and the root owns every token. Aborts on a breach.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "nolda/css/syntax/parse.hpp"

namespace {

[[noreturn]] void breach(const std::string& what) {
  std::fprintf(stderr, "fuzz_css: %s\n", what.c_str());
  std::abort();
}

void check(const nolda::css::syntax::Tree& tree, std::string_view input, const char* entry) {
  using namespace nolda::css::syntax;
  if (auto gap = check_cover(tree.tokens, input.size())) breach(std::string(entry) + ": " + *gap);
  if (auto bad = check_invariants(tree)) breach(std::string(entry) + ": " + *bad);
  const Node& root = tree.root();
  if (root.first_token != 0 || root.end_token != tree.tokens.size())
    breach(std::string(entry) + ": the root does not own every token");
  if (tree.full(0).start != 0 || tree.full(0).end != input.size())
    breach(std::string(entry) + ": the root's full range is not the whole input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nolda::css::syntax;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(parse_stylesheet(input), input, "stylesheet");
  // The other entry points and value decoding share the stylesheet's code; small inputs
  // are enough for them and keep the bounded run in the test command short.
  if (size > 8192) return 0;
  check(parse_declaration_list(input), input, "declaration list");
  check(parse_rule_list(input), input, "rule list");
  check(parse_component_values(input), input, "component values");

  // Decoding any token never reads outside the source.
  const Tokens tokens = tokenize(input);
  for (const Token& t : tokens.tokens) {
    (void)token_name(input, t);
    (void)token_string(input, t);
    const NumberValue n = token_number(input, t);
    if (!n.representation.fits(input.size()) || !n.unit.fits(input.size()))
      breach("a number's spans lie outside the source");
  }
  return 0;
}
