#include "nolda/project/glob.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "nolda/core/utf8.hpp"

namespace nolda::project::glob {

namespace {

// A pattern or path is read as a sequence of units: a Unicode scalar value, or for a byte
// that is not part of valid UTF-8 the value kRawByte + the byte, so that such a byte only
// ever equals itself.
constexpr std::uint32_t kRawByte = 0x110000;
constexpr std::uint32_t kSlash = '/';

struct Unit {
  std::uint32_t value = 0;
  std::size_t length = 0;
};

Unit unit_at(std::string_view text, std::size_t at) {
  const utf8::Decoded d = utf8::decode_at(text, at);
  if (d.code_point == utf8::kReplacementCharacter && d.length == 1)
    return {kRawByte + static_cast<unsigned char>(text[at]), 1};
  return {static_cast<std::uint32_t>(d.code_point), d.length};
}

struct Literal {
  std::uint32_t value;
};
struct AnyOne {};
struct AnyRun {};
// `**` as a whole component; `slash` when the "/" after it belongs to it (`**/`), so that
// it may also stand for no component at all.
struct Globstar {
  bool slash = false;
};
struct ClassRef {
  std::uint32_t index;
};
struct Token;
using Sequence = std::vector<Token>;
struct Alternates {
  std::vector<Sequence> branches;
};
struct Token {
  std::variant<Literal, AnyOne, AnyRun, Globstar, ClassRef, Alternates> kind;
};

bool is_literal(const Sequence& seq, std::size_t i, std::uint32_t value) {
  if (i >= seq.size()) return false;
  const auto* l = std::get_if<Literal>(&seq[i].kind);
  return l != nullptr && l->value == value;
}

// `**` followed by "/" takes the "/" in.
void fold_globstars(Sequence& seq) {
  Sequence out;
  out.reserve(seq.size());
  for (std::size_t i = 0; i < seq.size(); ++i) {
    if (auto* alt = std::get_if<Alternates>(&seq[i].kind)) {
      for (auto& b : alt->branches) fold_globstars(b);
    }
    if (std::holds_alternative<Globstar>(seq[i].kind) && is_literal(seq, i + 1, kSlash)) {
      out.push_back(Token{Globstar{true}});
      ++i;
      continue;
    }
    out.push_back(std::move(seq[i]));
  }
  seq = std::move(out);
}

}  // namespace

struct Compiler {
  std::string_view pattern;
  Options options;
  std::vector<GlobMatcher::Class> classes;
  std::vector<GlobMatcher::State> states;

  GlobError error(GlobErrorKind kind) const {
    GlobError e;
    e.glob = std::string(pattern);
    e.kind = kind;
    return e;
  }

  std::string text_of(std::size_t at, std::size_t length) const {
    return std::string(pattern.substr(at, length));
  }

  // Reads the class whose "[" is at `at`; on success `at` ends after its "]".
  Result<std::uint32_t, GlobError> parse_class(std::size_t& at) {
    std::size_t j = at + 1;
    GlobMatcher::Class cls;
    if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
      cls.negated = true;
      ++j;
    }
    bool first = true;
    // Reads one member character (an escape takes the next character as it is).
    auto member = [&](std::size_t& k, std::size_t& start,
                      std::size_t& length) -> std::optional<std::uint32_t> {
      if (k >= pattern.size()) return std::nullopt;
      if (pattern[k] == '\\') {
        if (k + 1 >= pattern.size()) return std::nullopt;
        ++k;
      }
      const Unit u = unit_at(pattern, k);
      start = k;
      length = u.length;
      k += u.length;
      return u.value;
    };
    while (true) {
      if (j >= pattern.size()) return fail(error(GlobErrorKind::UnclosedClass));
      if (pattern[j] == ']' && !first) {
        at = j + 1;
        break;
      }
      first = false;
      std::size_t lo_at = 0, lo_len = 0;
      const auto lo = member(j, lo_at, lo_len);
      if (!lo) return fail(error(GlobErrorKind::UnclosedClass));
      // A "-" between two members makes a range; first or last it is itself.
      if (j + 1 < pattern.size() && pattern[j] == '-' && pattern[j + 1] != ']') {
        std::size_t k = j + 1;
        std::size_t hi_at = 0, hi_len = 0;
        const auto hi = member(k, hi_at, hi_len);
        if (!hi) return fail(error(GlobErrorKind::UnclosedClass));
        if (*lo > *hi) {
          GlobError e = error(GlobErrorKind::InvalidRange);
          e.range_first = text_of(lo_at, lo_len);
          e.range_second = text_of(hi_at, hi_len);
          return fail(std::move(e));
        }
        cls.ranges.emplace_back(*lo, *hi);
        j = k;
      } else {
        cls.ranges.emplace_back(*lo, *lo);
      }
    }
    classes.push_back(std::move(cls));
    return static_cast<std::uint32_t>(classes.size() - 1);
  }

  Result<Sequence, GlobError> parse() {
    Sequence top;
    std::optional<std::vector<Sequence>> alt;
    auto current = [&]() -> Sequence& { return alt ? alt->back() : top; };
    std::size_t i = 0;
    while (i < pattern.size()) {
      const char c = pattern[i];
      switch (c) {
        case '?':
          current().push_back(Token{AnyOne{}});
          ++i;
          break;
        case '*': {
          if (i + 1 < pattern.size() && pattern[i + 1] == '*') {
            // `**` must fill its component: at the start of the pattern or of an alternate,
            // or after "/"; and before the end, "/", or the end of an alternate.
            const Sequence& seq = current();
            const bool before_ok = seq.empty() || is_literal(seq, seq.size() - 1, kSlash);
            const std::size_t after = i + 2;
            const bool after_ok =
                after == pattern.size() || pattern[after] == '/' ||
                (alt.has_value() && (pattern[after] == ',' || pattern[after] == '}'));
            if (!before_ok || !after_ok) return fail(error(GlobErrorKind::InvalidRecursive));
            current().push_back(Token{Globstar{}});
            i += 2;
          } else {
            current().push_back(Token{AnyRun{}});
            ++i;
          }
          break;
        }
        case '[': {
          const std::uint32_t index = NOLDA_TRY(parse_class(i));
          current().push_back(Token{ClassRef{index}});
          break;
        }
        case '{':
          if (alt) return fail(error(GlobErrorKind::NestedAlternates));
          alt.emplace(1);
          ++i;
          break;
        case '}':
          if (!alt) return fail(error(GlobErrorKind::UnopenedAlternates));
          top.push_back(Token{Alternates{std::move(*alt)}});
          alt.reset();
          ++i;
          break;
        case ',':
          if (alt) {
            alt->emplace_back();
          } else {
            current().push_back(Token{Literal{','}});
          }
          ++i;
          break;
        case '\\': {
          if (i + 1 >= pattern.size()) return fail(error(GlobErrorKind::DanglingEscape));
          const Unit u = unit_at(pattern, i + 1);
          current().push_back(Token{Literal{u.value}});
          i += 1 + u.length;
          break;
        }
        default: {
          const Unit u = unit_at(pattern, i);
          current().push_back(Token{Literal{u.value}});
          i += u.length;
          break;
        }
      }
    }
    if (alt) return fail(error(GlobErrorKind::UnclosedAlternates));
    fold_globstars(top);
    return top;
  }

  using Op = GlobMatcher::State::Op;

  std::uint32_t add(GlobMatcher::State s) {
    states.push_back(s);
    return static_cast<std::uint32_t>(states.size() - 1);
  }

  // A loop over any run of characters (crossing "/" or not), then `next`.
  std::uint32_t run(bool cross, std::uint32_t next) {
    const std::uint32_t split = add({Op::Split, 0, 0, next, true});
    const std::uint32_t any = add({Op::Any, 0, split, 0, cross});
    states[split].next = any;
    return split;
  }

  std::uint32_t token(const Token& t, std::uint32_t next) {
    const bool cross = !options.literal_separator;
    return std::visit(
        [&](const auto& k) -> std::uint32_t {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, Literal>) {
            return add({Op::Char, k.value, next, 0, true});
          } else if constexpr (std::is_same_v<K, AnyOne>) {
            return add({Op::Any, 0, next, 0, cross});
          } else if constexpr (std::is_same_v<K, AnyRun>) {
            return run(cross, next);
          } else if constexpr (std::is_same_v<K, Globstar>) {
            if (!k.slash) return run(true, next);
            // No component at all, or any run ending in "/".
            const std::uint32_t slash = add({Op::Char, kSlash, next, 0, true});
            const std::uint32_t body = run(true, slash);
            return add({Op::Split, 0, next, body, true});
          } else if constexpr (std::is_same_v<K, ClassRef>) {
            return add({Op::Class, k.index, next, 0, cross});
          } else {
            std::uint32_t start = sequence(k.branches.back(), next);
            for (std::size_t b = k.branches.size() - 1; b-- > 0;) {
              const std::uint32_t first = sequence(k.branches[b], next);
              start = add({Op::Split, 0, first, start, true});
            }
            return start;
          }
        },
        t.kind);
  }

  std::uint32_t sequence(const Sequence& seq, std::uint32_t next) {
    for (std::size_t i = seq.size(); i-- > 0;) next = token(seq[i], next);
    return next;
  }
};

std::string GlobError::problem() const {
  switch (kind) {
    case GlobErrorKind::InvalidRecursive:
      return "invalid use of **; must be one path component";
    case GlobErrorKind::UnclosedClass:
      return "unclosed character class; missing ']'";
    case GlobErrorKind::InvalidRange:
      return fmt::format("invalid range; '{}' > '{}'", range_first, range_second);
    case GlobErrorKind::UnopenedAlternates:
      return "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)";
    case GlobErrorKind::UnclosedAlternates:
      return "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)";
    case GlobErrorKind::NestedAlternates:
      return "nested alternate groups are not allowed";
    case GlobErrorKind::DanglingEscape:
      return "dangling '\\'";
  }
  return {};
}

std::string GlobError::to_string() const {
  if (!glob) return problem();
  return fmt::format("error parsing glob '{}': {}", *glob, problem());
}

Result<GlobMatcher, GlobError> GlobMatcher::compile(std::string_view pattern, Options options) {
  Compiler c{pattern, options, {}, {}};
  const Sequence seq = NOLDA_TRY(c.parse());
  const std::uint32_t match = c.add({State::Op::Match, 0, 0, 0, true});
  const std::uint32_t start = c.sequence(seq, match);
  GlobMatcher m;
  m.pattern_ = std::string(pattern);
  m.options_ = options;
  m.states_ = std::move(c.states);
  m.classes_ = std::move(c.classes);
  m.start_ = start;
  return m;
}

bool GlobMatcher::is_match(std::string_view path) const {
  // A breadth-first run of the automaton: every state alive after each character, so a
  // pattern with many stars costs states × characters, never backtracking.
  std::vector<std::uint32_t> current, next, stack;
  std::vector<std::size_t> seen(states_.size(), 0);
  std::size_t generation = 1;

  auto close = [&](std::uint32_t from, std::vector<std::uint32_t>& into) {
    stack.push_back(from);
    while (!stack.empty()) {
      const std::uint32_t s = stack.back();
      stack.pop_back();
      if (seen[s] == generation) continue;
      seen[s] = generation;
      if (states_[s].op == State::Op::Split) {
        stack.push_back(states_[s].alt);
        stack.push_back(states_[s].next);
      } else {
        into.push_back(s);
      }
    }
  };

  close(start_, current);
  std::size_t at = 0;
  while (at < path.size()) {
    if (current.empty()) return false;
    const Unit u = unit_at(path, at);
    at += u.length;
    ++generation;
    next.clear();
    for (const std::uint32_t s : current) {
      const State& st = states_[s];
      bool takes = false;
      switch (st.op) {
        case State::Op::Char:
          takes = st.value == u.value;
          break;
        case State::Op::Any:
          takes = st.cross_separator || u.value != kSlash;
          break;
        case State::Op::Class: {
          if (!st.cross_separator && u.value == kSlash) break;
          const Class& cls = classes_[st.value];
          bool in = false;
          for (const auto& [lo, hi] : cls.ranges) {
            if (u.value >= lo && u.value <= hi) {
              in = true;
              break;
            }
          }
          takes = in != cls.negated;
          break;
        }
        case State::Op::Split:
        case State::Op::Match:
          break;
      }
      if (takes) close(st.next, next);
    }
    std::swap(current, next);
  }
  for (const std::uint32_t s : current) {
    if (states_[s].op == State::Op::Match) return true;
  }
  return false;
}

}  // namespace nolda::project::glob
