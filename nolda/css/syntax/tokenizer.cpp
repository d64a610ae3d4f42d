#include "nolda/css/syntax/tokenizer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "nolda/core/packed.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/identifier.hpp"

namespace nolda::css::syntax {

const char* to_wire(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident:
      return "ident";
    case TokenKind::Function:
      return "function";
    case TokenKind::AtKeyword:
      return "at-keyword";
    case TokenKind::Hash:
      return "hash";
    case TokenKind::String:
      return "string";
    case TokenKind::BadString:
      return "bad-string";
    case TokenKind::Url:
      return "url";
    case TokenKind::BadUrl:
      return "bad-url";
    case TokenKind::Delim:
      return "delim";
    case TokenKind::Number:
      return "number";
    case TokenKind::Percentage:
      return "percentage";
    case TokenKind::Dimension:
      return "dimension";
    case TokenKind::Cdo:
      return "cdo";
    case TokenKind::Cdc:
      return "cdc";
    case TokenKind::Colon:
      return "colon";
    case TokenKind::Semicolon:
      return "semicolon";
    case TokenKind::Comma:
      return "comma";
    case TokenKind::LeftBracket:
      return "left-bracket";
    case TokenKind::RightBracket:
      return "right-bracket";
    case TokenKind::LeftParen:
      return "left-paren";
    case TokenKind::RightParen:
      return "right-paren";
    case TokenKind::LeftBrace:
      return "left-brace";
    case TokenKind::RightBrace:
      return "right-brace";
    case TokenKind::Eof:
      return "eof";
  }
  return "eof";
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t cp;
  std::uint32_t len;
};

// One code point at `p` (p < n). A byte that does not start a valid UTF-8 sequence is
// U+FFFD of length 1; NUL is U+FFFD too.
inline Decoded decode(const unsigned char* s, std::uint32_t p, std::uint32_t n) {
  const unsigned char c = s[p];
  if (c < 0x80) return {c == 0 ? kReplacement : c, 1};
  const utf8::Decoded d = utf8::decode_at(std::string_view(reinterpret_cast<const char*>(s), n), p);
  return {d.code_point, static_cast<std::uint32_t>(d.length)};
}

// NUL and what no UTF-8 can hold become U+FFFD, as CSS preprocessing says.
void append_utf8(std::string& out, char32_t cp) {
  utf8::append_code_point(out, cp == 0 ? kReplacement : cp);
}

inline bool is_newline(unsigned char c) { return c == '\n' || c == '\r' || c == '\f'; }
inline bool is_ws(unsigned char c) { return c == ' ' || c == '\t' || is_newline(c); }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// NUL and every non-ASCII byte stand for identifier code points (NUL reads as U+FFFD).
constexpr std::uint8_t kIdentStart = 1;
constexpr std::uint8_t kIdentChar = 2;
constexpr auto kClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const bool start =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80 || c == 0;
    const bool ch = start || (c >= '0' && c <= '9') || c == '-';
    t[static_cast<std::size_t>(c)] =
        static_cast<std::uint8_t>((start ? kIdentStart : 0) | (ch ? kIdentChar : 0));
  }
  return t;
}();
inline bool is_ident_start(unsigned char c) { return kClass[c] & kIdentStart; }
inline bool is_ident_char(unsigned char c) { return kClass[c] & kIdentChar; }
inline bool is_non_printable(unsigned char c) {
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// The reader over one text. Scanning functions take an optional output string: when
// given, they append the decoded value of what they consume.
struct Reader {
  const unsigned char* s;
  std::uint32_t n;

  unsigned char at(std::uint32_t p) const { return p < n ? s[p] : 0xFF; }
  bool has(std::uint32_t p) const { return p < n; }
  std::uint32_t newline_len(std::uint32_t p) const {
    return (s[p] == '\r' && p + 1 < n && s[p + 1] == '\n') ? 2 : 1;
  }
  std::uint32_t cp_len(std::uint32_t p) const { return s[p] < 0x80 ? 1 : decode(s, p, n).len; }

  bool valid_escape(std::uint32_t p) const {
    return has(p) && s[p] == '\\' && !(has(p + 1) && is_newline(s[p + 1]));
  }
  bool starts_ident(std::uint32_t p) const {
    if (!has(p)) return false;
    const unsigned char c = s[p];
    if (c == '-') {
      return has(p + 1) && (is_ident_start(s[p + 1]) || s[p + 1] == '-' || valid_escape(p + 1));
    }
    if (is_ident_start(c)) return true;
    return valid_escape(p);
  }
  bool starts_number(std::uint32_t p) const {
    if (!has(p)) return false;
    const unsigned char c = s[p];
    if (c == '+' || c == '-') {
      if (has(p + 1) && is_digit(s[p + 1])) return true;
      return has(p + 2) && s[p + 1] == '.' && is_digit(s[p + 2]);
    }
    if (c == '.') return has(p + 1) && is_digit(s[p + 1]);
    return is_digit(c);
  }

  // `p` is just after a backslash that starts a valid escape.
  std::uint32_t escape(std::uint32_t p, std::string* out) const {
    if (!has(p)) {
      if (out) append_utf8(*out, kReplacement);
      return p;
    }
    const std::string_view text(reinterpret_cast<const char*>(s), n);
    if (const std::optional<identifier::HexDigits> hex = identifier::hex_digits(text, p)) {
      p = static_cast<std::uint32_t>(hex->end);
      // Unlike text decoded as written, a CR LF pair after the digits is one white space.
      if (has(p) && is_ws(s[p])) p += is_newline(s[p]) ? newline_len(p) : 1;
      if (out) append_utf8(*out, hex->code_point);
      return p;
    }
    const Decoded d = decode(s, p, n);
    if (out) append_utf8(*out, d.cp);
    return p + d.len;
  }

  std::uint32_t ident_sequence(std::uint32_t p, std::string* out) const {
    while (has(p)) {
      const unsigned char c = s[p];
      if (c < 0x80 && c != 0 && is_ident_char(c)) {
        if (!out) {
          ++p;
          while (p < n && s[p] < 0x80 && s[p] != 0 && is_ident_char(s[p])) ++p;
          continue;
        }
        out->push_back(static_cast<char>(c));
        ++p;
      } else if (c >= 0x80 || c == 0) {
        const Decoded d = decode(s, p, n);
        if (out) append_utf8(*out, d.cp);
        p += d.len;
      } else if (valid_escape(p)) {
        p = escape(p + 1, out);
      } else {
        break;
      }
    }
    return p;
  }

  // `p` is just after the opening quote. Gives the end and whether the string is bad.
  std::uint32_t string(std::uint32_t p, unsigned char quote, std::string* out, bool* bad,
                       bool* unterminated) const {
    while (true) {
      if (!has(p)) {
        *unterminated = true;
        return p;
      }
      const unsigned char c = s[p];
      if (c == quote) return p + 1;
      if (is_newline(c)) {
        *bad = true;
        return p;
      }
      if (c == '\\') {
        if (!has(p + 1)) {
          *unterminated = true;
          return p + 1;
        }
        if (is_newline(s[p + 1])) {
          p += 1 + newline_len(p + 1);
          continue;
        }
        p = escape(p + 1, out);
        continue;
      }
      if (c < 0x80 && c != 0) {
        if (out) out->push_back(static_cast<char>(c));
        ++p;
      } else {
        const Decoded d = decode(s, p, n);
        if (out) append_utf8(*out, d.cp);
        p += d.len;
      }
    }
  }

  std::uint32_t skip_ws(std::uint32_t p) const {
    while (has(p) && is_ws(s[p])) ++p;
    return p;
  }

  std::uint32_t bad_url_remnants(std::uint32_t p) const {
    while (has(p)) {
      if (s[p] == ')') return p + 1;
      if (valid_escape(p)) {
        p = escape(p + 1, nullptr);
      } else {
        ++p;
      }
    }
    return p;
  }

  // `p` is just after `url(` and its whitespace. Sets `bad`.
  std::uint32_t url(std::uint32_t p, std::string* out, bool* bad, bool* eof = nullptr) const {
    while (true) {
      if (!has(p)) {
        if (eof) *eof = true;
        return p;
      }
      const unsigned char c = s[p];
      if (c == ')') return p + 1;
      if (is_ws(c)) {
        p = skip_ws(p);
        if (!has(p)) {
          if (eof) *eof = true;
          return p;
        }
        if (s[p] == ')') return p + 1;
        *bad = true;
        return bad_url_remnants(p);
      }
      if (c == '"' || c == '\'' || c == '(' || is_non_printable(c)) {
        *bad = true;
        return bad_url_remnants(p);
      }
      if (c == '\\') {
        if (valid_escape(p)) {
          p = escape(p + 1, out);
          continue;
        }
        *bad = true;
        return bad_url_remnants(p);
      }
      if (c < 0x80 && c != 0) {
        if (out) out->push_back(static_cast<char>(c));
        ++p;
      } else {
        const Decoded d = decode(s, p, n);
        if (out) append_utf8(*out, d.cp);
        p += d.len;
      }
    }
  }

  // Gives the end of the number and whether it is an integer.
  std::uint32_t number(std::uint32_t p, bool* integer) const {
    *integer = true;
    if (s[p] == '+' || s[p] == '-') ++p;
    while (has(p) && is_digit(s[p])) ++p;
    if (has(p + 1) && s[p] == '.' && is_digit(s[p + 1])) {
      *integer = false;
      p += 2;
      while (has(p) && is_digit(s[p])) ++p;
    }
    if (has(p) && (s[p] == 'e' || s[p] == 'E')) {
      std::uint32_t q = p + 1;
      if (has(q) && (s[q] == '+' || s[q] == '-')) ++q;
      if (has(q) && is_digit(s[q])) {
        *integer = false;
        p = q;
        while (has(p) && is_digit(s[p])) ++p;
      }
    }
    return p;
  }

  // Whitespace and comments from `p`; with `stop_at_break`, stops after the first line
  // break found in whitespace.
  std::uint32_t trivia(std::uint32_t p, bool stop_at_break) const {
    while (p < n) {
      const unsigned char c = s[p];
      if (c == ' ' || c == '\t') {
        ++p;
      } else if (is_newline(c)) {
        p += newline_len(p);
        if (stop_at_break) return p;
      } else if (c == '/' && p + 1 < n && s[p + 1] == '*') {
        const void* close = p + 2 < n ? memmem(s + p + 2, n - p - 2, "*/", 2) : nullptr;
        p = close ? static_cast<std::uint32_t>(static_cast<const unsigned char*>(close) - s) + 2
                  : n;
      } else {
        break;
      }
    }
    return p;
  }

  bool name_is_url(std::uint32_t start, std::uint32_t end) const {
    if (end - start == 3) {
      return (s[start] | 0x20) == 'u' && (s[start + 1] | 0x20) == 'r' &&
             (s[start + 2] | 0x20) == 'l';
    }
    if (std::memchr(s + start, '\\', end - start) == nullptr) return false;
    std::string name;
    ident_sequence(start, &name);
    return name.size() == 3 && (name[0] | 0x20) == 'u' && (name[1] | 0x20) == 'r' &&
           (name[2] | 0x20) == 'l';
  }

  // One token at `p` (not trivia, p < n). Sets kind and flags; gives the end.
  std::uint32_t token(std::uint32_t p, TokenKind& kind, std::uint8_t& flags) const {
    const unsigned char c = s[p];
    flags = 0;
    auto numeric = [&]() {
      bool integer = true;
      std::uint32_t q = number(p, &integer);
      if (integer) flags |= kInteger;
      if (starts_ident(q)) {
        kind = TokenKind::Dimension;
        return ident_sequence(q, nullptr);
      }
      if (has(q) && s[q] == '%') {
        kind = TokenKind::Percentage;
        return q + 1;
      }
      kind = TokenKind::Number;
      return q;
    };
    auto ident_like = [&]() {
      std::uint32_t q = ident_sequence(p, nullptr);
      if (has(q) && s[q] == '(') {
        if (name_is_url(p, q)) {
          const std::uint32_t inner = skip_ws(q + 1);
          if (has(inner) && (s[inner] == '"' || s[inner] == '\'')) {
            kind = TokenKind::Function;
            return q + 1;
          }
          bool bad = false, eof = false;
          const std::uint32_t e = url(inner, nullptr, &bad, &eof);
          kind = bad ? TokenKind::BadUrl : TokenKind::Url;
          if (eof) flags |= kUnterminated;
          return e;
        }
        kind = TokenKind::Function;
        return q + 1;
      }
      kind = TokenKind::Ident;
      return q;
    };
    auto delim = [&]() {
      kind = TokenKind::Delim;
      return p + cp_len(p);
    };
    switch (c) {
      case '"':
      case '\'': {
        bool bad = false, unterminated = false;
        const std::uint32_t e = string(p + 1, c, nullptr, &bad, &unterminated);
        kind = bad ? TokenKind::BadString : TokenKind::String;
        if (unterminated) flags |= kUnterminated;
        return e;
      }
      case '#':
        if (has(p + 1) && (is_ident_char(s[p + 1]) || valid_escape(p + 1))) {
          kind = TokenKind::Hash;
          if (starts_ident(p + 1)) flags |= kHashId;
          return ident_sequence(p + 1, nullptr);
        }
        return delim();
      case '(':
        kind = TokenKind::LeftParen;
        return p + 1;
      case ')':
        kind = TokenKind::RightParen;
        return p + 1;
      case '[':
        kind = TokenKind::LeftBracket;
        return p + 1;
      case ']':
        kind = TokenKind::RightBracket;
        return p + 1;
      case '{':
        kind = TokenKind::LeftBrace;
        return p + 1;
      case '}':
        kind = TokenKind::RightBrace;
        return p + 1;
      case ',':
        kind = TokenKind::Comma;
        return p + 1;
      case ':':
        kind = TokenKind::Colon;
        return p + 1;
      case ';':
        kind = TokenKind::Semicolon;
        return p + 1;
      case '+':
      case '.':
        if (starts_number(p)) return numeric();
        return delim();
      case '-':
        if (starts_number(p)) return numeric();
        if (has(p + 2) && s[p + 1] == '-' && s[p + 2] == '>') {
          kind = TokenKind::Cdc;
          return p + 3;
        }
        if (starts_ident(p)) return ident_like();
        return delim();
      case '<':
        if (p + 3 < n && s[p + 1] == '!' && s[p + 2] == '-' && s[p + 3] == '-') {
          kind = TokenKind::Cdo;
          return p + 4;
        }
        return delim();
      case '@':
        if (starts_ident(p + 1)) {
          kind = TokenKind::AtKeyword;
          return ident_sequence(p + 1, nullptr);
        }
        return delim();
      case '\\':
        if (valid_escape(p)) return ident_like();
        return delim();
      default:
        if (is_digit(c)) return numeric();
        if (is_ident_start(c)) return ident_like();
        return delim();
    }
  }
};

Reader reader_of(std::string_view source) {
  return Reader{reinterpret_cast<const unsigned char*>(source.data()),
                text::span::saturate(source.size())};
}

}  // namespace

Tokens tokenize(std::string_view source) {
  const Reader r = reader_of(source);
  Tokens out;
  out.tokens.reserve(r.n / 4 + 2);
  packed::advise_large_block(out.tokens.data(), out.tokens.capacity() * sizeof(Token));
  std::uint32_t pos = 0;
  while (true) {
    const std::uint32_t full_start = pos;
    pos = r.trivia(pos, false);
    if (pos >= r.n) {
      out.tokens.push_back(Token{TokenKind::Eof, 0, full_start, r.n, r.n, r.n});
      break;
    }
    Token t;
    t.full_start = full_start;
    t.start = pos;
    t.end = r.token(pos, t.kind, t.flags);
    pos = r.trivia(t.end, true);
    t.full_end = pos;
    out.tokens.push_back(t);
  }
  return out;
}

std::optional<std::string> check_cover(const std::vector<Token>& tokens, std::size_t size) {
  if (tokens.empty()) return std::string("the token list is empty");
  if (tokens.back().kind != TokenKind::Eof) return std::string("the last token is not end-of-file");
  std::size_t at = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.full_start != at)
      return fmt::format("token {} begins at {} where the previous one ended at {}", i,
                         t.full_start, at);
    if (!(t.full_start <= t.start && t.start <= t.end && t.end <= t.full_end))
      return fmt::format("token {} has its parts out of order", i);
    if (t.kind != TokenKind::Eof && t.start == t.end) return fmt::format("token {} is empty", i);
    at = t.full_end;
  }
  if (at != size) return fmt::format("the tokens end at {}, the text at {}", at, size);
  return std::nullopt;
}

bool has_whitespace(std::string_view source, Span trivia) {
  std::size_t p = trivia.start;
  const std::size_t e = std::min<std::size_t>(trivia.end, source.size());
  while (p < e) {
    const unsigned char c = static_cast<unsigned char>(source[p]);
    if (c == '/' && p + 1 < e && source[p + 1] == '*') {
      const std::size_t close = source.find("*/", p + 2);
      p = close == std::string_view::npos || close + 2 > e ? e : close + 2;
      continue;
    }
    if (is_ws(c)) return true;
    ++p;
  }
  return false;
}

std::string token_name(std::string_view source, const Token& token) {
  const Reader r = reader_of(source);
  std::string out;
  if (token.end > r.n) return out;
  switch (token.kind) {
    case TokenKind::Ident:
    case TokenKind::Function:
      r.ident_sequence(token.start, &out);
      break;
    case TokenKind::AtKeyword:
    case TokenKind::Hash:
      r.ident_sequence(token.start + 1, &out);
      break;
    case TokenKind::Dimension: {
      bool integer = false;
      r.ident_sequence(r.number(token.start, &integer), &out);
      break;
    }
    default:
      break;
  }
  return out;
}

std::string token_string(std::string_view source, const Token& token) {
  const Reader r = reader_of(source);
  std::string out;
  if (token.end > r.n) return out;
  if (token.kind == TokenKind::String) {
    bool bad = false, unterminated = false;
    r.string(token.start + 1, static_cast<unsigned char>(source[token.start]), &out, &bad,
             &unterminated);
  } else if (token.kind == TokenKind::Url) {
    std::uint32_t p = r.ident_sequence(token.start, nullptr) + 1;
    bool bad = false;
    r.url(r.skip_ws(p), &out, &bad);
  }
  return out;
}

NumberValue token_number(std::string_view source, const Token& token) {
  NumberValue v;
  const Reader r = reader_of(source);
  if (token.end > r.n) return v;
  if (token.kind != TokenKind::Number && token.kind != TokenKind::Percentage &&
      token.kind != TokenKind::Dimension)
    return v;
  const std::uint32_t e = r.number(token.start, &v.integer);
  v.representation = Span{token.start, e};
  if (token.kind == TokenKind::Dimension) v.unit = Span{e, token.end};
  std::uint32_t p = token.start;
  if (source[p] == '+') ++p;
  double d = 0;
  const auto res = std::from_chars(source.data() + p, source.data() + e, d);
  if (res.ec == std::errc::result_out_of_range) {
    d = source[p] == '-' ? -HUGE_VAL : HUGE_VAL;
    // An exponent that underflows reads as zero.
    const std::string_view rep = source.substr(p, e - p);
    const std::size_t ex = rep.find_first_of("eE");
    if (ex != std::string_view::npos && ex + 1 < rep.size() && rep[ex + 1] == '-')
      d = source[p] == '-' ? -0.0 : 0.0;
  }
  v.value = d;
  return v;
}

}  // namespace nolda::css::syntax
