// Design tokens: the custom properties defined in the `:root` blocks of a stylesheet
// (`--brand: #0a84ff`, `--space-2: calc(var(--space-1) * 2)`), and the closure of a set of
// them: every token the set needs, directly or through other tokens, each after the
// tokens it uses, so that copied content can carry the tokens it needs.
#pragma once

#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/css/model.hpp"

namespace nolda::css::design_tokens {

struct TokenDefinition {
  std::string name;   // as written, trimmed, with its leading `--`
  std::string value;  // as written, trimmed
  bool operator==(const TokenDefinition&) const = default;
};

// Tokens that refer to each other in a loop: the names in the order the walk entered them,
// starting with the one met again (which is not listed twice).
struct TokenCycle {
  std::vector<std::string> names;
  bool operator==(const TokenCycle&) const = default;

  // "tokens refer to each other in a loop: --a → --b"
  std::string to_string() const;
};

// The tokens of every block whose selector is exactly `:root` (also inside at-rules), one
// per name in the order names are first seen, each with the value of its last declaration.
// Declarations without a value and names not beginning with `--` are skipped. Never fails.
std::vector<TokenDefinition> root_token_definitions(const model::Stylesheet& sheet);

// The closure of `roots` over `definitions` (a later definition of a name wins): every
// token reached, each after all tokens it uses, each once. Roots and references without a
// definition contribute nothing. The first loop met ends the walk as a `TokenCycle`.
Result<std::vector<TokenDefinition>, TokenCycle> token_closure(
    const std::vector<TokenDefinition>& definitions, const std::vector<std::string>& roots);

// The state of one closure computation, alive only during `token_closure`.
class Walk {
 public:
  explicit Walk(const std::vector<TokenDefinition>& definitions);

  // Visits `name` and, first, every token it uses, depth first and in name order. The walk
  // keeps its own stack, so a long chain of tokens cannot exhaust the thread's stack.
  Result<void, TokenCycle> visit(const std::string& name);

  std::vector<TokenDefinition> take_closure() { return std::move(closure_); }

 private:
  std::map<std::string, TokenDefinition, std::less<>> definitions_;
  std::vector<std::string> stack_;  // names being visited, outermost first
  std::set<std::string, std::less<>> done_;
  std::vector<TokenDefinition> closure_;  // in finishing order
};

// The tokens a value uses through `var()`, sorted and distinct.
std::vector<std::string> tokens_used_by(std::string_view value);

}  // namespace nolda::css::design_tokens

template <>
struct fmt::formatter<nolda::css::design_tokens::TokenCycle> : fmt::formatter<std::string_view> {
  auto format(const nolda::css::design_tokens::TokenCycle& c, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(c.to_string(), ctx);
  }
};
