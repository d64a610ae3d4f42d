// The An+B microsyntax of `:nth-child()` and its kin.
//
// `parse_anb` reads a run of tokens by the token-level rules of CSS Syntax Level 3: `odd`,
// `even`, an integer, and the forms of `n` with an optional step and offset (`2n+1`, `-n`,
// `+n-3`, `2n- 1`, `n + 2`), identifiers and units compared ASCII case-insensitively after
// escapes are resolved. Whitespace may stand between the parts except between a `+` and
// the `n` it signs; comments are ignored like in the rest of CSS. Anything else gives
// nothing.
//
// Values are integers clamped to the 32-bit signed range, so `a * index + b` with any index
// of a document fits in 64 bits without overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "nolda/css/syntax/tokenizer.hpp"

namespace nolda::css::syntax {

struct AnB {
  std::int64_t a = 0;
  std::int64_t b = 0;

  bool operator==(const AnB&) const = default;
};

inline constexpr std::int64_t kAnBLimit = 2147483647;  // |a| and |b| are clamped to this

// The tokens are a run of a tree's (or a tokenizer's) token list over `source`, without the
// end-of-file token; the trivia around the run does not matter.
std::optional<AnB> parse_anb(std::string_view source, std::span<const Token> tokens);

// Tokenizes `text` and reads all of it.
std::optional<AnB> parse_anb(std::string_view text);

}  // namespace nolda::css::syntax
