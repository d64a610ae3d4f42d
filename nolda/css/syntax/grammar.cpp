#include "nolda/css/syntax/grammar.hpp"

#include <cstdint>
#include <span>
#include <string>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/anb.hpp"
#include "nolda/css/syntax/at_rules.hpp"

namespace nolda::css::syntax {
namespace {

using Items = std::vector<NodeId>;

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words)
    if (word == w) return true;
  return false;
}

// Keywords every property accepts, reserved as names.
bool css_wide(std::string_view lower) {
  return one_of(lower, {"initial", "inherit", "unset", "revert", "revert-layer", "default"});
}

class Recogniser {
 public:
  explicit Recogniser(const Tree& tree) : tree_(tree) {}

  std::vector<Wrap> take() { return std::move(out_); }

  // ---- nodes ----

  const Token* leaf(NodeId id) const {
    return tree_.node(id).kind == NodeKind::ComponentToken ? tree_.token_of(id) : nullptr;
  }
  bool is(NodeId id, TokenKind k) const {
    const Token* t = leaf(id);
    return t != nullptr && t->kind == k;
  }
  bool delim(NodeId id, char c) const {
    const Token* t = leaf(id);
    return t != nullptr && t->kind == TokenKind::Delim && t->end == t->start + 1 &&
           tree_.source[t->start] == c;
  }
  bool ident(NodeId id) const { return is(id, TokenKind::Ident); }
  bool function(NodeId id) const { return tree_.node(id).kind == NodeKind::Function; }
  bool block_of(NodeId id, TokenKind opener) const {
    const Node& n = tree_.node(id);
    return n.kind == NodeKind::SimpleBlock && tree_.tokens[n.first_token].kind == opener;
  }
  // The lower-cased name of an identifier, function or at-keyword node; else empty.
  std::string name(NodeId id) const {
    const Node& n = tree_.node(id);
    if (n.empty()) return {};
    const Token& t = tree_.tokens[n.first_token];
    if (n.kind == NodeKind::Function ||
        (n.kind == NodeKind::ComponentToken &&
         (t.kind == TokenKind::Ident || t.kind == TokenKind::AtKeyword)))
      return ascii::lower(token_name(tree_.source, t));
    return {};
  }
  std::string keyword(NodeId id) const { return ident(id) ? name(id) : std::string(); }
  bool dashed(NodeId id) const { return ident(id) && name(id).starts_with("--"); }
  // White space (outside comments) between two neighbouring nodes.
  bool ws(NodeId a, NodeId b) const {
    const ByteOffset from = tree_.range(a).end;
    const ByteOffset to = tree_.range(b).start;
    return from < to && has_whitespace(tree_.source, Span{from, to});
  }

  void wrap(const Items& it, std::size_t first, std::size_t last, NodeKind kind) {
    out_.push_back(Wrap{it[first], it[last], kind});
  }
  void wrap_node(NodeId id, NodeKind kind) { out_.push_back(Wrap{id, id, kind}); }

  // Calls `f(s, e)` for each comma-separated item [s, e) of it[b, e) (b < e). An empty item
  // wraps the comma after it (or, at the end, the comma before it) as `empty`.
  template <class F>
  void each_item(const Items& it, std::size_t b, std::size_t e, NodeKind empty, F&& f) {
    NodeId wrapped = kNoNode;
    std::size_t s = b;
    for (std::size_t i = b; i <= e; ++i) {
      if (i < e && !is(it[i], TokenKind::Comma)) continue;
      if (s == i) {
        const std::size_t comma = i < e ? i : s - 1;
        if (it[comma] != wrapped) {
          wrap(it, comma, comma, empty);
          wrapped = it[comma];
        }
      } else {
        f(s, i);
      }
      s = i + 1;
    }
  }

  // ---- selectors ----

  // A combinator at it[i]: its length in nodes (`||` is two), or 0.
  std::size_t combinator(const Items& it, std::size_t i, std::size_t e) const {
    if (delim(it[i], '>') || delim(it[i], '+') || delim(it[i], '~')) return 1;
    if (delim(it[i], '|') && i + 1 < e && delim(it[i + 1], '|') && !ws(it[i], it[i + 1])) return 2;
    return 0;
  }

  // Nodes that begin a simple selector or a combinator: after `:` they show that the name
  // is missing rather than misspelt.
  bool structural(NodeId id) const {
    return is(id, TokenKind::Colon) || is(id, TokenKind::Comma) || is(id, TokenKind::Hash) ||
           block_of(id, TokenKind::LeftBracket) || delim(id, '.') || delim(id, '*') ||
           delim(id, '&') || delim(id, '|') || delim(id, '>') || delim(id, '+') || delim(id, '~');
  }

  void selector_list(const Items& it, std::size_t b, std::size_t e, bool relative) {
    if (b >= e) return;
    each_item(it, b, e, NodeKind::BogusSelector,
              [&](std::size_t s, std::size_t x) { complex(it, s, x, relative); });
  }

  void complex(const Items& it, std::size_t s, std::size_t e, bool relative) {
    bool expecting = true;  // at the start or after a combinator
    bool started = false;
    std::size_t last_first = 0, last_len = 0;
    bool last_wrapped = false;
    std::size_t i = s;
    while (i < e) {
      if (const std::size_t len = combinator(it, i, e)) {
        const bool leading_ok = !started && relative;
        last_wrapped = expecting && !leading_ok;
        if (last_wrapped) wrap(it, i, i + len - 1, NodeKind::BogusSelector);
        last_first = i;
        last_len = len;
        expecting = true;
        started = true;
        i += len;
        continue;
      }
      i = compound(it, i, e);
      expecting = false;
      started = true;
    }
    // A combinator with nothing after it.
    if (expecting && last_len > 0 && !last_wrapped)
      wrap(it, last_first, last_first + last_len - 1, NodeKind::BogusSelector);
  }

  // One compound selector from it[i]: simple selectors with no white space between them.
  // Gives the index after it (always past i). Stray nodes are wrapped: a run that starts the
  // compound as a selector, one inside it as a sub-selector.
  std::size_t compound(const Items& it, std::size_t i, std::size_t e) {
    const std::size_t start = i;
    bool type_ok = true;
    std::size_t stray = e;  // first node of a pending stray run
    auto flush = [&](std::size_t upto) {
      if (stray == e) return;
      wrap(it, stray, upto - 1,
           stray == start ? NodeKind::BogusSelector : NodeKind::BogusSubSelector);
      stray = e;
    };
    while (i < e && (i == start || !ws(it[i - 1], it[i]))) {
      if (i > start && combinator(it, i, e) > 0) break;
      const std::size_t next = simple(it, i, e, type_ok);
      type_ok = false;
      if (next == i) {
        if (stray == e) stray = i;
        ++i;
        continue;
      }
      flush(i);
      i = next;
    }
    flush(i);
    return i;
  }

  // A namespace prefix and name from it[i] (`ns|a`, `*|*`, `|a`, or a plain name when
  // `plain`): the count of nodes, 0 when there is none.
  std::size_t qualified_name(const Items& it, std::size_t i, std::size_t e, bool star) const {
    auto name_at = [&](std::size_t k) {
      return k < e && !ws(it[k - 1], it[k]) && (ident(it[k]) || (star && delim(it[k], '*')));
    };
    if (ident(it[i]) || delim(it[i], '*')) {
      if (i + 1 < e && delim(it[i + 1], '|') && !ws(it[i], it[i + 1]) && name_at(i + 2)) return 3;
      if (ident(it[i]) || star) return 1;
      return 0;
    }
    if (delim(it[i], '|') && name_at(i + 1)) return 2;
    return 0;
  }

  // One simple selector at it[i]; gives the index after it, or i for a stray node.
  std::size_t simple(const Items& it, std::size_t i, std::size_t e, bool type_ok) {
    const NodeId id = it[i];
    if (ident(id) || delim(id, '*') || delim(id, '|')) {
      if (!type_ok) return i;
      const std::size_t n = qualified_name(it, i, e, true);
      if (n == 0) return i;
      // `ns|` with no name after the bar.
      if (n == 1 && i + 1 < e && delim(it[i + 1], '|') && !ws(id, it[i + 1]) &&
          !(i + 2 < e && delim(it[i + 2], '|'))) {
        wrap(it, i, i + 1, NodeKind::BogusSubSelector);
        return i + 2;
      }
      return i + n;
    }
    if (delim(id, '&')) return i + 1;
    if (is(id, TokenKind::Hash)) {
      if (!(leaf(id)->flags & kHashId)) wrap_node(id, NodeKind::BogusSubSelector);
      return i + 1;
    }
    if (delim(id, '.')) {
      if (i + 1 < e && ident(it[i + 1]) && !ws(id, it[i + 1])) return i + 2;
      wrap_node(id, NodeKind::BogusSubSelector);
      return i + 1;
    }
    if (block_of(id, TokenKind::LeftBracket)) {
      if (!attribute(id)) wrap_node(id, NodeKind::BogusSubSelector);
      return i + 1;
    }
    if (is(id, TokenKind::Colon)) return pseudo(it, i, e);
    if (tree_.node(id).kind == NodeKind::BogusBlock) return i + 1;  // already reported
    return i;
  }

  // `[name]`, `[ns|name op value flag]`.
  bool attribute(NodeId block) const {
    const Items c = tree_.children(block);
    const std::size_t n = c.size();
    if (n == 0) return false;
    std::size_t k = qualified_name(c, 0, n, false);
    // `[a|=b]`: the bar belongs to the matcher.
    if (k == 0) return false;
    if (k == n) return true;
    if (delim(c[k], '=')) {
      k += 1;
    } else if ((delim(c[k], '~') || delim(c[k], '|') || delim(c[k], '^') || delim(c[k], '$') ||
                delim(c[k], '*')) &&
               k + 1 < n && delim(c[k + 1], '=') && !ws(c[k], c[k + 1])) {
      k += 2;
    } else {
      return false;
    }
    if (k >= n || !(ident(c[k]) || is(c[k], TokenKind::String))) return false;
    ++k;
    if (k == n) return true;
    const std::string flag = keyword(c[k]);
    return k + 1 == n && (flag == "i" || flag == "s");
  }

  // `:name`, `:fn(...)`, `::name`, `::fn(...)` from the colon at it[i].
  std::size_t pseudo(const Items& it, std::size_t i, std::size_t e) {
    const bool element = i + 1 < e && is(it[i + 1], TokenKind::Colon) && !ws(it[i], it[i + 1]);
    const NodeKind bad = element ? NodeKind::BogusPseudoElement : NodeKind::BogusPseudoClass;
    const std::size_t k = element ? i + 2 : i + 1;
    if (k < e && !ws(it[k - 1], it[k])) {
      const NodeId n = it[k];
      if (ident(n)) return k + 1;
      if (function(n)) {
        const std::size_t mark = out_.size();
        if (!(element ? element_arguments(n) : class_arguments(n))) {
          out_.resize(mark);
          wrap(it, i, k, bad);
        }
        return k + 1;
      }
      if (!structural(n)) {
        wrap(it, i, k, bad);
        return k + 1;
      }
    }
    wrap(it, i, k - 1, bad);
    return k;
  }

  // The arguments are exactly one compound selector.
  bool compound_only(const Items& a) {
    if (a.empty()) return false;
    return compound(a, 0, a.size()) == a.size();
  }

  bool anb(const Items& a, std::size_t b, std::size_t e) const {
    if (b >= e) return false;
    const std::uint32_t first = tree_.node(a[b]).first_token;
    const std::uint32_t end = tree_.node(a[e - 1]).end_token;
    return parse_anb(tree_.source, std::span<const Token>(tree_.tokens.data() + first, end - first))
        .has_value();
  }

  bool class_arguments(NodeId fn) {
    const std::string f = name(fn);
    const Items a = tree_.children(fn);
    const std::size_t n = a.size();
    if (one_of(f, {"is", "where", "matches", "any", "-webkit-any", "-moz-any"})) return true;
    if (f == "not" || f == "has") {
      if (n == 0) return false;
      selector_list(a, 0, n, f == "has");
      return true;
    }
    if (f == "nth-child" || f == "nth-last-child") {
      std::size_t of = n;
      for (std::size_t j = 0; j < n; ++j)
        if (keyword(a[j]) == "of") {
          of = j;
          break;
        }
      if (!anb(a, 0, of)) return false;
      if (of == n) return true;
      if (of + 1 == n) return false;
      selector_list(a, of + 1, n, false);
      return true;
    }
    if (one_of(f, {"nth-of-type", "nth-last-of-type", "nth-col", "nth-last-col"}))
      return anb(a, 0, n);
    if (f == "lang") {
      if (n == 0) return false;
      bool ok = true;
      each_item(a, 0, n, NodeKind::BogusPseudoClass, [&](std::size_t s, std::size_t x) {
        ok = ok && x == s + 1 && (ident(a[s]) || is(a[s], TokenKind::String));
      });
      // An empty item between commas is as bad as a wrong one: the whole pseudo-class goes.
      return ok && !is(a[0], TokenKind::Comma) && !is(a[n - 1], TokenKind::Comma) &&
             !has_double_comma(a);
    }
    if (f == "dir" || f == "state") return n == 1 && ident(a[0]);
    if (f == "host" || f == "host-context") return compound_only(a);
    return true;
  }

  bool has_double_comma(const Items& a) const {
    for (std::size_t j = 1; j < a.size(); ++j)
      if (is(a[j], TokenKind::Comma) && is(a[j - 1], TokenKind::Comma)) return true;
    return false;
  }

  bool element_arguments(NodeId fn) {
    const std::string f = name(fn);
    const Items a = tree_.children(fn);
    if (f == "part") {
      if (a.empty()) return false;
      for (NodeId id : a)
        if (!ident(id)) return false;
      return true;
    }
    if (f == "slotted") return compound_only(a);
    return true;
  }

  // ---- keyframes ----

  void keyframe_selectors(const Items& it) {
    if (it.empty()) return;
    each_item(it, 0, it.size(), NodeKind::BogusKeyframesItem, [&](std::size_t s, std::size_t e) {
      const std::string k = keyword(it[s]);
      const bool ok =
          (e == s + 1 && (k == "from" || k == "to" || is(it[s], TokenKind::Percentage))) ||
          (e == s + 2 && ident(it[s]) && k != "from" && k != "to" &&
           is(it[s + 1], TokenKind::Percentage));
      if (!ok) wrap(it, s, e - 1, NodeKind::BogusKeyframesItem);
    });
  }

  // ---- media queries ----

  bool in_parens(NodeId id) const { return block_of(id, TokenKind::LeftParen) || function(id); }

  bool condition(const Items& it, std::size_t s, std::size_t e, bool allow_or) const {
    if (s >= e) return false;
    if (keyword(it[s]) == "not") return s + 2 == e && in_parens(it[s + 1]);
    if (!in_parens(it[s])) return false;
    if (s + 1 == e) return true;
    const std::string op = keyword(it[s + 1]);
    if (op != "and" && !(allow_or && op == "or")) return false;
    for (std::size_t i = s + 1; i < e; i += 2)
      if (keyword(it[i]) != op || i + 1 >= e || !in_parens(it[i + 1])) return false;
    return true;
  }

  bool query(const Items& it, std::size_t s, std::size_t e) const {
    if (!ident(it[s])) return condition(it, s, e, true);
    std::size_t i = s;
    const std::string first = keyword(it[s]);
    if (first == "not" || first == "only") {
      if (i + 1 < e && ident(it[i + 1])) {
        ++i;
      } else {
        return first == "not" && condition(it, s, e, true);
      }
    }
    if (one_of(keyword(it[i]), {"not", "only", "and", "or", "layer"})) return false;
    ++i;
    if (i == e) return true;
    if (keyword(it[i]) != "and") return false;
    return condition(it, i + 1, e, false);
  }

  void media_list(const Items& it, std::size_t b, std::size_t e) {
    if (b >= e) return;
    each_item(it, b, e, NodeKind::BogusMediaQuery, [&](std::size_t s, std::size_t x) {
      if (!query(it, s, x)) wrap(it, s, x - 1, NodeKind::BogusMediaQuery);
    });
  }

  // ---- at-rule names ----

  // `a.b.c`: identifiers joined by dots with nothing between them.
  bool layer_name(const Items& it, std::size_t s, std::size_t e) const {
    std::size_t i = s;
    while (true) {
      if (i >= e || !ident(it[i]) || css_wide(keyword(it[i]))) return false;
      if (i > s && ws(it[i - 1], it[i])) return false;
      if (++i == e) return true;
      if (!delim(it[i], '.') || ws(it[i - 1], it[i])) return false;
      ++i;
    }
  }

  void layer_list(const Items& it) {
    each_item(it, 0, it.size(), NodeKind::BogusLayer, [&](std::size_t s, std::size_t e) {
      if (!layer_name(it, s, e)) wrap(it, s, e - 1, NodeKind::BogusLayer);
    });
  }

  // A single custom identifier that is not one of `reserved`.
  bool custom_ident(const Items& it, std::initializer_list<std::string_view> reserved) const {
    if (it.size() != 1 || !ident(it[0])) return false;
    const std::string k = keyword(it[0]);
    return !css_wide(k) && !one_of(k, reserved);
  }

  void page_selectors(const Items& it) {
    if (it.empty()) return;
    each_item(it, 0, it.size(), NodeKind::BogusAtRule, [&](std::size_t s, std::size_t e) {
      std::size_t k = s;
      if (ident(it[k])) ++k;
      while (k < e) {
        if (!is(it[k], TokenKind::Colon)) {
          wrap(it, k, e - 1, NodeKind::BogusAtRule);
          return;
        }
        if (k + 1 < e && !ws(it[k], it[k + 1]) && !is(it[k + 1], TokenKind::Colon)) {
          if (!one_of(keyword(it[k + 1]), {"first", "left", "right", "blank"}))
            wrap(it, k, k + 1, NodeKind::BogusPageSelectorPseudo);
          k += 2;
        } else {
          wrap(it, k, k, NodeKind::BogusPageSelectorPseudo);
          k += 1;
        }
      }
    });
  }

  void scope_range(const Items& it) {
    const std::size_t n = it.size();
    std::size_t i = 0;
    auto bounds = [&](std::size_t at) {
      const Items inner = tree_.children(it[at]);
      if (inner.empty()) {
        wrap(it, at, at, NodeKind::BogusScopeRange);
      } else {
        selector_list(inner, 0, inner.size(), true);
      }
    };
    if (i < n && block_of(it[i], TokenKind::LeftParen)) bounds(i++);
    if (i < n && keyword(it[i]) == "to" && i + 1 < n && block_of(it[i + 1], TokenKind::LeftParen)) {
      bounds(i + 1);
      i += 2;
    }
    if (i < n) wrap(it, i, n - 1, NodeKind::BogusScopeRange);
  }

  void document_matchers(const Items& it) {
    each_item(it, 0, it.size(), NodeKind::BogusDocumentMatcher, [&](std::size_t s, std::size_t e) {
      const bool ok =
          e == s + 1 && (is(it[s], TokenKind::Url) ||
                         (function(it[s]) && one_of(name(it[s]), {"url", "url-prefix", "domain",
                                                                  "media-document", "regexp"})));
      if (!ok) wrap(it, s, e - 1, NodeKind::BogusDocumentMatcher);
    });
  }

  void container_names(const Items& it) {
    if (it.empty()) return;
    each_item(it, 0, it.size(), NodeKind::BogusAtRule, [&](std::size_t s, std::size_t) {
      const NodeId first = it[s];
      if (ident(first)) {
        const std::string k = keyword(first);
        if (k == "none" || k == "and" || k == "or" || css_wide(k))
          wrap_node(first, NodeKind::BogusCustomIdentifier);
      } else if (is(first, TokenKind::String) || is(first, TokenKind::Number) ||
                 is(first, TokenKind::Percentage) || is(first, TokenKind::Dimension) ||
                 is(first, TokenKind::Hash)) {
        wrap_node(first, NodeKind::BogusCustomIdentifier);
      }
    });
  }

  // `@import url [layer | layer(name)] [supports(...)] media-list`.
  void import_prelude(NodeId keyword_leaf, const Items& it) {
    const std::size_t n = it.size();
    if (n == 0) {
      wrap_node(keyword_leaf, NodeKind::BogusAtRule);
      return;
    }
    if (!is(it[0], TokenKind::String) && !is(it[0], TokenKind::Url) &&
        !(function(it[0]) && one_of(name(it[0]), {"url", "src"}))) {
      wrap(it, 0, n - 1, NodeKind::BogusAtRule);
      return;
    }
    std::size_t i = 1;
    if (i < n && keyword(it[i]) == "layer") {
      ++i;
    } else if (i < n && function(it[i]) && name(it[i]) == "layer") {
      const Items inner = tree_.children(it[i]);
      if (!layer_name(inner, 0, inner.size())) wrap(it, i, i, NodeKind::BogusLayer);
      ++i;
    }
    if (i < n && function(it[i]) && name(it[i]) == "supports") ++i;
    media_list(it, i, n);
  }

  // ---- values ----

  // One `<urange>` written as the tokens it[s, e) with nothing between them.
  bool urange(const Items& it, std::size_t s, std::size_t e) const {
    for (std::size_t k = s; k < e; ++k) {
      const Token* t = leaf(it[k]);
      if (t == nullptr) return false;
      if (k > s && tree_.range(it[k - 1]).end != t->start) return false;
      const bool ok = k == s ? t->kind == TokenKind::Ident && keyword(it[k]) == "u"
                             : t->kind == TokenKind::Ident || t->kind == TokenKind::Number ||
                                   t->kind == TokenKind::Dimension || delim(it[k], '+') ||
                                   delim(it[k], '?') || delim(it[k], '-');
      if (!ok) return false;
    }
    const ByteOffset from = tree_.range(it[s]).end;
    const ByteOffset to = tree_.range(it[e - 1]).end;
    return urange_text(tree_.source.substr(from, to - from));
  }

  // The text after `u`: `+` hex digits or `?` (at most 6 together), or `+` hex `-` hex.
  static bool urange_text(std::string_view s) {
    if (s.empty() || s[0] != '+') return false;
    std::size_t p = 1;
    std::uint32_t start = 0;
    int digits = 0;
    while (p < s.size() && ascii::is_hex_digit(s[p])) {
      if (++digits > 6) return false;
      start = start * 16 + static_cast<std::uint32_t>(ascii::hex_value(s[p++]));
    }
    int marks = 0;
    while (p < s.size() && s[p] == '?') {
      if (digits + ++marks > 6) return false;
      ++p;
    }
    if (digits + marks == 0) return false;
    std::uint32_t end = start;
    if (marks > 0) {
      if (p != s.size()) return false;
      start <<= 4 * marks;
      end = start | ((1u << (4 * marks)) - 1);
    } else if (p < s.size()) {
      if (s[p] != '-') return false;
      ++p;
      end = 0;
      int more = 0;
      while (p < s.size() && ascii::is_hex_digit(s[p])) {
        if (++more > 6) return false;
        end = end * 16 + static_cast<std::uint32_t>(ascii::hex_value(s[p++]));
      }
      if (more == 0 || p != s.size()) return false;
    }
    return start <= end && end <= 0x10FFFF;
  }

 private:
  const Tree& tree_;
  std::vector<Wrap> out_;
};

// Wraps what does not fit the grammar `prelude` names in the at-rule prelude `it`, whose
// at-keyword leaf is `keyword`.
void check_prelude(Recogniser& r, at_rules::Prelude prelude, NodeId keyword, const Items& it,
                   bool has_block) {
  const std::size_t n = it.size();
  auto whole = [&](NodeKind kind) {
    if (n == 0) {
      r.wrap_node(keyword, kind);
    } else {
      r.wrap(it, 0, n - 1, kind);
    }
  };

  switch (prelude) {
    case at_rules::Prelude::Unchecked:
      break;
    case at_rules::Prelude::Charset:
      if (!(n == 1 && r.is(it[0], TokenKind::String))) whole(NodeKind::BogusAtRule);
      break;
    case at_rules::Prelude::Import:
      r.import_prelude(keyword, it);
      break;
    case at_rules::Prelude::Namespace: {
      auto address = [&](NodeId id) {
        return r.is(id, TokenKind::String) || r.is(id, TokenKind::Url) ||
               (r.function(id) && r.name(id) == "url");
      };
      const bool ok = (n == 1 && address(it[0])) || (n == 2 && r.ident(it[0]) && address(it[1]));
      if (!ok) whole(NodeKind::BogusAtRule);
      break;
    }
    case at_rules::Prelude::MediaQueries:
      r.media_list(it, 0, n);
      break;
    case at_rules::Prelude::Empty:
      if (n > 0) whole(NodeKind::BogusAtRule);
      break;
    case at_rules::Prelude::KeyframesName: {
      const bool ok =
          n == 1 && (r.is(it[0], TokenKind::String) ||
                     (r.ident(it[0]) && r.keyword(it[0]) != "none" && !css_wide(r.keyword(it[0]))));
      if (!ok) whole(NodeKind::BogusKeyframesName);
      break;
    }
    case at_rules::Prelude::PageSelectors:
      r.page_selectors(it);
      break;
    case at_rules::Prelude::LayerNames:
      if (has_block) {
        std::size_t comma = n;
        for (std::size_t i = 0; i < n; ++i)
          if (r.is(it[i], TokenKind::Comma)) {
            comma = i;
            break;
          }
        if (comma > 0 && !r.layer_name(it, 0, comma))
          r.wrap(it, 0, comma - 1, NodeKind::BogusLayer);
        if (comma < n) r.wrap(it, comma, n - 1, NodeKind::BogusLayer);
      } else if (n == 0) {
        r.wrap_node(keyword, NodeKind::BogusAtRule);
      } else {
        r.layer_list(it);
      }
      break;
    case at_rules::Prelude::ScopeRange:
      r.scope_range(it);
      break;
    case at_rules::Prelude::DocumentMatchers:
      if (n == 0) {
        r.wrap_node(keyword, NodeKind::BogusDocumentMatcher);
      } else {
        r.document_matchers(it);
      }
      break;
    case at_rules::Prelude::ContainerQuery:
      r.container_names(it);
      break;
    case at_rules::Prelude::CounterStyleName:
      if (!r.custom_ident(it, {"none", "decimal", "disc", "square", "circle", "disclosure-open",
                               "disclosure-closed"}))
        whole(NodeKind::BogusCustomIdentifier);
      break;
    case at_rules::Prelude::DashedName:
      if (!(n == 1 && r.dashed(it[0]))) whole(NodeKind::BogusCustomIdentifier);
      break;
  }
}

}  // namespace

std::vector<Wrap> qualified_prelude_faults(const Tree& tree, NodeId prelude, RuleGrammar grammar) {
  Recogniser r(tree);
  const Items it = tree.children(prelude);
  switch (grammar) {
    case RuleGrammar::Selectors:
      r.selector_list(it, 0, it.size(), false);
      break;
    case RuleGrammar::RelativeSelectors:
      r.selector_list(it, 0, it.size(), true);
      break;
    case RuleGrammar::KeyframeSelectors:
      r.keyframe_selectors(it);
      break;
  }
  return r.take();
}

std::vector<Wrap> at_rule_faults(const Tree& tree, NodeId keyword, NodeId prelude, bool has_block) {
  Recogniser r(tree);
  const Token* at = r.leaf(keyword);
  if (at == nullptr || at->kind != TokenKind::AtKeyword) return {};
  const at_rules::AtRule& rule = at_rules::find(token_name(tree.source, *at));
  check_prelude(r, rule.prelude, keyword, tree.children(prelude), has_block);

  std::vector<Wrap> out = r.take();
  if ((rule.block == at_rules::Block::Required && !has_block) ||
      (rule.block == at_rules::Block::Forbidden && has_block)) {
    // The block (missing or forbidden) is the fault to show, on the at-keyword: a missing name
    // would wrap the same keyword. The block itself is not wrapped: the rule's nodes must keep
    // their places, since readers tell a nested block by the first token of its ancestors.
    std::erase_if(out, [&](const Wrap& w) { return w.first == keyword; });
    out.push_back(Wrap{keyword, keyword, NodeKind::BogusAtRule});
  }
  return out;
}

std::vector<Wrap> value_faults(const Tree& tree, NodeId name, NodeId value) {
  Recogniser r(tree);
  const Token* t = r.leaf(name);
  if (t == nullptr || t->kind != TokenKind::Ident) return {};
  // Names are decoded only when they hold an escape: most declarations have none.
  const std::string_view raw = tree.text_of(name);
  const std::string decoded =
      raw.find('\\') == std::string_view::npos ? std::string() : token_name(tree.source, *t);
  const std::string_view property = decoded.empty() ? raw : std::string_view(decoded);
  if (property.starts_with("--")) return {};
  if (ascii::equals_ci(property, "unicode-range")) {
    const Items it = tree.children(value);
    if (it.empty()) return {};
    r.each_item(it, 0, it.size(), NodeKind::BogusUnicodeRange, [&](std::size_t s, std::size_t e) {
      if (!r.urange(it, s, e)) r.wrap(it, s, e - 1, NodeKind::BogusUnicodeRange);
    });
    return r.take();
  }
  // Closers that close nothing: everything after the value node in the arena up to the
  // first node no deeper than it is the value's subtree.
  const std::uint16_t depth = tree.node(value).depth;
  for (NodeId id = value + 1; id < tree.nodes.size() && tree.node(id).depth > depth; ++id)
    if (r.is(id, TokenKind::RightParen) || r.is(id, TokenKind::RightBracket))
      r.wrap_node(id, NodeKind::BogusPropertyValue);
  return r.take();
}

}  // namespace nolda::css::syntax
