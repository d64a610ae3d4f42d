#include "nolda/css/syntax/anb.hpp"

#include <string>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::css::syntax {
namespace {

// Decimal digits, clamped: the value of at most `kAnBLimit`.
std::optional<std::int64_t> digits_value(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v < kAnBLimit) v = std::min<std::int64_t>(kAnBLimit, v * 10 + (c - '0'));
  }
  return v;
}

struct Reader {
  std::string_view source;
  std::span<const Token> t;

  bool is_delim(std::size_t i, char c) const {
    return i < t.size() && t[i].kind == TokenKind::Delim && t[i].end == t[i].start + 1 &&
           source[t[i].start] == c;
  }
  bool whitespace_before(std::size_t i) const {
    return i > 0 && i < t.size() && t[i - 1].end <= t[i].start &&
           has_whitespace(source, Span{t[i - 1].end, t[i].start});
  }
  // An integer number token: its value and whether it is written with a sign.
  struct Integer {
    std::int64_t value;
    bool signed_;
  };
  std::optional<Integer> integer(std::size_t i) const {
    if (i >= t.size() || t[i].kind != TokenKind::Number || !(t[i].flags & kInteger))
      return std::nullopt;
    const NumberValue n = token_number(source, t[i]);
    std::string_view repr = source.substr(n.representation.start, n.representation.length());
    bool negative = false;
    bool sign = false;
    if (!repr.empty() && (repr[0] == '+' || repr[0] == '-')) {
      sign = true;
      negative = repr[0] == '-';
      repr.remove_prefix(1);
    }
    const std::optional<std::int64_t> v = digits_value(repr);
    if (!v) return std::nullopt;
    return Integer{negative ? -*v : *v, sign};
  }
  // The integer of a dimension token and its unit, lower-cased.
  std::optional<std::pair<std::int64_t, std::string>> dimension(std::size_t i) const {
    if (i >= t.size() || t[i].kind != TokenKind::Dimension || !(t[i].flags & kInteger))
      return std::nullopt;
    const NumberValue n = token_number(source, t[i]);
    std::string_view repr = source.substr(n.representation.start, n.representation.length());
    bool negative = false;
    if (!repr.empty() && (repr[0] == '+' || repr[0] == '-')) {
      negative = repr[0] == '-';
      repr.remove_prefix(1);
    }
    const std::optional<std::int64_t> v = digits_value(repr);
    if (!v) return std::nullopt;
    return std::pair{negative ? -*v : *v, ascii::lower(token_name(source, t[i]))};
  }

  // After the `n` of `an`: nothing, a signed integer, or a sign and a signless integer.
  std::optional<AnB> offset(std::int64_t a, std::size_t i) const {
    if (i == t.size()) return AnB{a, 0};
    if (const auto n = integer(i); n && n->signed_ && i + 1 == t.size()) return AnB{a, n->value};
    if (is_delim(i, '+') || is_delim(i, '-')) {
      const auto n = integer(i + 1);
      if (n && !n->signed_ && i + 2 == t.size())
        return AnB{a, is_delim(i, '-') ? -n->value : n->value};
    }
    return std::nullopt;
  }

  // `name` is what follows the step (`n`, `n-`, `n-3`), lower-cased; `i` the token after it.
  std::optional<AnB> after_step(std::int64_t a, std::string_view name, std::size_t i) const {
    if (name == "n") return offset(a, i);
    if (name == "n-") {
      const auto n = integer(i);
      if (n && !n->signed_ && i + 1 == t.size()) return AnB{a, -n->value};
      return std::nullopt;
    }
    if (name.starts_with("n-") && i == t.size()) {
      if (const auto v = digits_value(name.substr(2))) return AnB{a, -*v};
    }
    return std::nullopt;
  }

  std::optional<AnB> read() const {
    if (t.empty()) return std::nullopt;
    switch (t[0].kind) {
      case TokenKind::Ident: {
        const std::string name = ascii::lower(token_name(source, t[0]));
        if (t.size() == 1 && name == "odd") return AnB{2, 1};
        if (t.size() == 1 && name == "even") return AnB{2, 0};
        if (name.starts_with('-')) return after_step(-1, std::string_view(name).substr(1), 1);
        return after_step(1, name, 1);
      }
      case TokenKind::Delim: {
        // `+n`: the sign and the identifier with nothing between them.
        if (!is_delim(0, '+') || t.size() < 2 || t[1].kind != TokenKind::Ident ||
            whitespace_before(1))
          return std::nullopt;
        const std::string name = ascii::lower(token_name(source, t[1]));
        if (name.starts_with('-')) return std::nullopt;
        return after_step(1, name, 2);
      }
      case TokenKind::Number: {
        const auto n = integer(0);
        if (n && t.size() == 1) return AnB{0, n->value};
        return std::nullopt;
      }
      case TokenKind::Dimension: {
        const auto d = dimension(0);
        if (!d) return std::nullopt;
        return after_step(d->first, d->second, 1);
      }
      default:
        return std::nullopt;
    }
  }
};

}  // namespace

std::optional<AnB> parse_anb(std::string_view source, std::span<const Token> tokens) {
  if (!tokens.empty() && tokens.back().kind == TokenKind::Eof)
    tokens = tokens.first(tokens.size() - 1);
  return Reader{source, tokens}.read();
}

std::optional<AnB> parse_anb(std::string_view text) {
  const Tokens tokens = tokenize(text);
  return parse_anb(text, std::span<const Token>(tokens.tokens));
}

}  // namespace nolda::css::syntax
