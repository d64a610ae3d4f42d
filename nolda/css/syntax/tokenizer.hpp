// The lossless CSS tokenizer.
//
// `tokenize` splits any byte string into CSS tokens (the CSS Syntax Level 3 token set)
// and never fails: malformed input gives bad-string, bad-url or delim tokens, and bytes
// that are not valid UTF-8 are classified as if each were U+FFFD (so they read as
// identifier characters). Input preprocessing (CR, FF and CRLF read as a line break, NUL
// read as U+FFFD) is applied while reading, never to the text, so every offset is an
// offset into the bytes as given. Token values (identifier names with escapes resolved,
// string contents, numbers) are decoded on request from a token's span; the token list
// itself holds only offsets, kinds and two flags.
//
// Trivia rule. Whitespace and comments are not tokens; they are trivia attached to the
// tokens around them:
//   - after a token, whitespace and comments up to and including the first line break
//     (LF, CR, FF, or CRLF as one break) are that token's trailing trivia;
//   - everything after that break, up to the next token, is the next token's leading
//     trivia;
//   - the list always ends with an end-of-file token (empty text) whose leading trivia is
//     whatever trivia ends the input.
// A comment that holds a line break does not end trailing trivia; only a break in
// whitespace does. Joining, for every token in order, its leading trivia, its text and
// its trailing trivia gives the input back byte for byte (`check_cover` verifies it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/text/span.hpp"

namespace nolda::css::syntax {

enum class TokenKind : std::uint8_t {
  Ident,
  Function,   // name and its `(`
  AtKeyword,  // `@` and the name
  Hash,       // `#` and the name; flag kHashId when the name would start an identifier
  String,     // quotes included
  BadString,  // an unescaped line break ended the string
  Url,        // `url(` unquoted contents `)`
  BadUrl,
  Delim,   // one code point (one to four bytes; a bad byte alone)
  Number,  // flag kInteger for the integer type
  Percentage,
  Dimension,
  Cdo,  // <!--
  Cdc,  // -->
  Colon,
  Semicolon,
  Comma,
  LeftBracket,
  RightBracket,
  LeftParen,
  RightParen,
  LeftBrace,
  RightBrace,
  Eof,
};

const char* to_wire(TokenKind kind);

inline constexpr std::uint8_t kHashId = 1;        // Hash: the name would start an identifier
inline constexpr std::uint8_t kInteger = 1;       // Number, Percentage, Dimension: integer type
inline constexpr std::uint8_t kUnterminated = 2;  // String/Url/Function-ish: ended by EOF

// One token: its text is [start, end); its leading trivia [full_start, start) and its
// trailing trivia [end, full_end).
struct Token {
  TokenKind kind = TokenKind::Eof;
  std::uint8_t flags = 0;
  ByteOffset full_start = 0;
  ByteOffset start = 0;
  ByteOffset end = 0;
  ByteOffset full_end = 0;

  bool operator==(const Token&) const = default;
  Span text() const { return Span{start, end}; }
  Span full() const { return Span{full_start, full_end}; }
  Span leading() const { return Span{full_start, start}; }
  Span trailing() const { return Span{end, full_end}; }
};

struct Tokens {
  std::vector<Token> tokens;  // never empty: the last is Eof
};

// Tokenizes `source`. A source of 4 GiB or more is cut at the 32-bit limit: the rest is
// not read (the Eof token then ends before the source does).
Tokens tokenize(std::string_view source);

// Empty when the tokens cover [0, size) in order with no gap or overlap, their texts and
// trivia nested as described; else a sentence saying where the cover breaks.
std::optional<std::string> check_cover(const std::vector<Token>& tokens, std::size_t size);

// True when the trivia span holds whitespace outside comments (the places where CSS
// would have a whitespace token).
bool has_whitespace(std::string_view source, Span trivia);

// Decoded values. Each takes the source and a token of the right kind; on a token of
// another kind it gives the empty text (or a zero number).
//
// The name of an Ident, Function (without `(`), AtKeyword (without `@`), Hash (without
// `#`) or the unit of a Dimension, with escapes resolved and NUL, surrogates and bad
// bytes as U+FFFD.
std::string token_name(std::string_view source, const Token& token);
// The contents of a String or Url token, escapes resolved.
std::string token_string(std::string_view source, const Token& token);

struct NumberValue {
  double value = 0;
  bool integer = false;
  Span representation;  // the number's own text (without `%` or unit)
  Span unit;            // Dimension: the unit's text; else empty
};
NumberValue token_number(std::string_view source, const Token& token);

}  // namespace nolda::css::syntax
