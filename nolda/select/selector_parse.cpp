// The selector parser: CSS tokens to the parsed form of selector_ast.hpp, with the
// specificity and the flags the cascade reads. A recursive descent over the token list of
// our CSS tokenizer; whitespace is trivia there, so a descendant combinator is found by
// asking whether whitespace separates two tokens.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "nolda/core/ascii.hpp"
#include "nolda/css/syntax/anb.hpp"
#include "nolda/css/syntax/tokenizer.hpp"
#include "nolda/select/element.hpp"
#include "nolda/select/selector_ast.hpp"

namespace nolda::select::element {

namespace {

using css::syntax::Token;
using css::syntax::TokenKind;

constexpr std::uint32_t kMaxCount = 1023;
// Parsing and matching recurse through the arguments of pseudo-classes and through the
// parent rules of nested rules; both are bounded so that no stylesheet exhausts the stack.
constexpr int kMaxDepth = 64;
constexpr int kMaxNestedRules = 256;

Specificity add(Specificity a, Specificity b) {
  return Specificity{a.ids + b.ids, a.classes + b.classes, a.types + b.types};
}

Specificity clamp(Specificity s) {
  return Specificity{std::min(s.ids, kMaxCount), std::min(s.classes, kMaxCount),
                     std::min(s.types, kMaxCount)};
}

// What the parser is inside of, for the rules that depend on it.
struct Where {
  bool in_logical = false;  // an argument of :is(), :where(), :not(), :has() or `of S`
  bool in_has = false;      // an argument of :has()
  int depth = 0;            // how many pseudo-class arguments enclose this place
};

struct Failure {
  std::string message;
};

ast::Keys keys_of(std::vector<ast::Simple>& simples);
std::optional<std::vector<std::string>> types_of(const ast::ComplexList& list);

class Parser {
 public:
  Parser(std::string_view text, const std::span<const SharedSelector>* parents)
      : text_(text), tokens_(css::syntax::tokenize(text).tokens), parents_(parents) {}

  // The whole text as a selector list.
  Result<ast::ComplexList, Failure> list_at_top() {
    ast::ComplexList list;
    if (peek().kind == TokenKind::Eof) return std::unexpected(Failure{"empty selector"});
    auto parsed = list_until(TokenKind::Eof, Where{}, false, &list);
    if (!parsed) return std::unexpected(parsed.error());
    return list;
  }

  bool state() const { return state_; }
  bool nesting() const { return nesting_; }

 private:
  // ----- tokens -----

  const Token& peek(std::size_t ahead = 0) const {
    const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[at];
  }
  const Token& next() {
    const Token& t = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  std::string_view text_of(const Token& t) const { return text_.substr(t.start, t.end - t.start); }
  bool is_delim(const Token& t, char c) const {
    return t.kind == TokenKind::Delim && t.end == t.start + 1 && text_[t.start] == c;
  }
  // White space between the token `ahead` places on and the one before it.
  bool space_before(std::size_t ahead = 0) const {
    const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
    if (at == 0) return false;
    const Token& prev = tokens_[at - 1];
    const Token& cur = tokens_[at];
    return css::syntax::has_whitespace(text_, prev.trailing()) ||
           css::syntax::has_whitespace(text_, cur.leading());
  }
  // The token `ahead` places on touches the one before it (nothing, not even a comment,
  // between them).
  bool touches(std::size_t ahead) const {
    const std::size_t at = std::min(pos_ + ahead, tokens_.size() - 1);
    return at > 0 && tokens_[at - 1].end == tokens_[at].start;
  }

  std::unexpected<Failure> fail(std::string what) const {
    return std::unexpected(Failure{std::move(what)});
  }
  std::unexpected<Failure> unexpected(const Token& t) const {
    if (t.kind == TokenKind::Eof) return fail("unexpected end of selector");
    return fail(fmt::format("unexpected `{}` at offset {}", text_of(t), t.start));
  }

  // ----- lists -----

  // Complex selectors separated by commas up to `end` (Eof, or the `)` of a function,
  // which is consumed). Relative selectors for :has().
  Result<void, Failure> list_until(TokenKind end, Where where, bool relative,
                                   ast::ComplexList* out) {
    for (;;) {
      const Token& t = peek();
      if (t.kind == TokenKind::Comma || t.kind == end) {
        return fail(t.kind == TokenKind::Eof && out->empty()
                        ? std::string("empty selector")
                        : fmt::format("empty selector in a list at offset {}", t.start));
      }
      auto complex = complex_selector(end, where, relative);
      if (!complex) return std::unexpected(complex.error());
      out->push_back(std::move(*complex));
      const Token& after = peek();
      if (after.kind == TokenKind::Comma) {
        next();
        continue;
      }
      if (after.kind == end) {
        if (end != TokenKind::Eof) next();
        return {};
      }
      if (after.kind == TokenKind::Eof) return fail("unclosed `(`");
      return unexpected(after);
    }
  }

  std::optional<ast::Combinator> combinator_token(const Token& t) const {
    if (is_delim(t, '>')) return ast::Combinator::Child;
    if (is_delim(t, '+')) return ast::Combinator::NextSibling;
    if (is_delim(t, '~')) return ast::Combinator::LaterSibling;
    return std::nullopt;
  }

  Result<ast::Complex, Failure> complex_selector(TokenKind end, Where where, bool relative) {
    ast::Complex complex;
    const std::size_t marks_before = nesting_marks_;
    const bool nested_rule = parents_ != nullptr && !where.in_logical && !relative;
    std::optional<ast::Combinator> leading;
    if (relative || nested_rule) {
      leading = combinator_token(peek());
      if (leading) next();
    }
    for (;;) {
      auto compound = compound_selector(where);
      if (!compound) return std::unexpected(compound.error());
      const bool ends_in_pseudo_element =
          !compound->simples.empty() &&
          std::any_of(compound->simples.begin(), compound->simples.end(),
                      [](const auto& s) { return std::holds_alternative<ast::PseudoElem>(s); });
      complex.compounds.push_back(std::move(*compound));
      const Token& t = peek();
      if (t.kind == TokenKind::Comma || t.kind == end || t.kind == TokenKind::Eof) break;
      std::optional<ast::Combinator> c = combinator_token(t);
      if (c) {
        next();
      } else if (space_before()) {
        c = ast::Combinator::Descendant;
      } else {
        return unexpected(t);
      }
      if (ends_in_pseudo_element) return fail("a pseudo-element must end the selector");
      const Token& following = peek();
      if (following.kind == TokenKind::Comma || following.kind == end ||
          following.kind == TokenKind::Eof || combinator_token(following)) {
        return unexpected(following);
      }
      complex.combinators.push_back(*c);
    }
    if (relative) {
      prepend(&complex, ast::Compound{{ast::Anchor{}}},
              leading.value_or(ast::Combinator::Descendant));
    } else if (nested_rule) {
      // A nested selector without a written `&` is relative to its parent rule.
      if (leading || nesting_marks_ == marks_before) {
        ast::Nesting implicit{false, {parents_->begin(), parents_->end()}};
        prepend(&complex, ast::Compound{{std::move(implicit)}},
                leading.value_or(ast::Combinator::Descendant));
      }
    }
    return complex;
  }

  static void prepend(ast::Complex* complex, ast::Compound first, ast::Combinator c) {
    complex->compounds.insert(complex->compounds.begin(), std::move(first));
    complex->combinators.insert(complex->combinators.begin(), c);
  }

  // ----- compounds -----

  Result<ast::Compound, Failure> compound_selector(Where where) {
    ast::Compound compound;
    auto type = type_selector();
    if (!type) return std::unexpected(type.error());
    if (*type) compound.simples.push_back(std::move(**type));
    bool pseudo_element = false;
    for (;;) {
      if (!compound.simples.empty() && space_before()) break;
      const Token& t = peek();
      if (t.kind == TokenKind::Hash) {
        if (pseudo_element) return fail("a pseudo-element must end the selector");
        if ((t.flags & css::syntax::kHashId) == 0) {
          return fail(fmt::format("invalid id selector `{}` at offset {}", text_of(t), t.start));
        }
        compound.simples.push_back(ast::Id{css::syntax::token_name(text_, t)});
        next();
      } else if (is_delim(t, '.')) {
        if (pseudo_element) return fail("a pseudo-element must end the selector");
        const Token& name = peek(1);
        if (name.kind != TokenKind::Ident || !touches(1)) {
          return fail(fmt::format("expected a class name after `.` at offset {}", t.start));
        }
        next();
        next();
        compound.simples.push_back(ast::Class{css::syntax::token_name(text_, name)});
      } else if (t.kind == TokenKind::LeftBracket) {
        if (pseudo_element) return fail("a pseudo-element must end the selector");
        auto attr = attribute_selector();
        if (!attr) return std::unexpected(attr.error());
        compound.simples.push_back(std::move(*attr));
      } else if (is_delim(t, '&')) {
        if (pseudo_element) return fail("a pseudo-element must end the selector");
        next();
        nesting_ = true;
        ++nesting_marks_;
        ast::Nesting n;
        if (parents_ != nullptr) {
          n.top_level = false;
          n.parents.assign(parents_->begin(), parents_->end());
        }
        compound.simples.push_back(std::move(n));
      } else if (t.kind == TokenKind::Colon) {
        const bool double_colon = peek(1).kind == TokenKind::Colon && touches(1);
        auto pseudo = double_colon ? pseudo_element_selector(where)
                                   : pseudo_class_selector(where, pseudo_element);
        if (!pseudo) return std::unexpected(pseudo.error());
        if (std::holds_alternative<ast::PseudoElem>(*pseudo)) {
          if (pseudo_element) return fail("a selector holds one pseudo-element at most");
          pseudo_element = true;
        } else if (pseudo_element && !std::holds_alternative<ast::State>(*pseudo)) {
          return fail("only state pseudo-classes may follow a pseudo-element");
        }
        compound.simples.push_back(std::move(*pseudo));
      } else if (!compound.simples.empty() &&
                 (t.kind == TokenKind::Ident || is_delim(t, '*') || is_delim(t, '|'))) {
        return fail(
            fmt::format("a type selector must come first in a compound, at offset {}", t.start));
      } else {
        break;
      }
    }
    if (compound.simples.empty()) return unexpected(peek());
    compound.keys = keys_of(compound.simples);
    return compound;
  }

  // `E`, `*`, with an optional namespace prefix `*|` or `|`.
  Result<std::optional<ast::Simple>, Failure> type_selector() {
    const Token& t = peek();
    bool no_namespace = false;
    if (is_delim(t, '|')) {
      no_namespace = true;
      next();
      if (!touches(0) || !(peek().kind == TokenKind::Ident || is_delim(peek(), '*'))) {
        return fail(fmt::format("expected a name after `|` at offset {}", t.start));
      }
    } else if ((t.kind == TokenKind::Ident || is_delim(t, '*')) && is_delim(peek(1), '|') &&
               touches(1) && (peek(2).kind == TokenKind::Ident || is_delim(peek(2), '*')) &&
               touches(2)) {
      if (t.kind == TokenKind::Ident) {
        return fail(fmt::format("undeclared namespace prefix `{}`", text_of(t)));
      }
      next();
      next();
    } else if (t.kind != TokenKind::Ident && !is_delim(t, '*')) {
      return std::optional<ast::Simple>{};
    }
    const Token& name = next();
    if (name.kind == TokenKind::Ident) {
      return std::optional<ast::Simple>{
          ast::Type{ascii::lower(css::syntax::token_name(text_, name)), no_namespace}};
    }
    return std::optional<ast::Simple>{ast::Universal{no_namespace}};
  }

  Result<ast::Simple, Failure> attribute_selector() {
    const Token& open = next();  // [
    // The name, with an optional namespace prefix `*|` or `|` (both mean any attribute of
    // that name here: attributes of a page have no namespace).
    if (is_delim(peek(), '*') && is_delim(peek(1), '|') && touches(1) && touches(2) &&
        peek(2).kind == TokenKind::Ident) {
      next();
      next();
    } else if (is_delim(peek(), '|') && touches(1) && peek(1).kind == TokenKind::Ident) {
      next();
    } else if (peek().kind == TokenKind::Ident && is_delim(peek(1), '|') && touches(1) &&
               touches(2) && peek(2).kind == TokenKind::Ident) {
      return fail(fmt::format("undeclared namespace prefix `{}`", text_of(peek())));
    }
    const Token& name = next();
    if (name.kind != TokenKind::Ident) {
      return fail(fmt::format("expected an attribute name at offset {}", name.start));
    }
    ast::Attr attr;
    attr.name = ascii::lower(css::syntax::token_name(text_, name));
    const Token& t = next();
    if (t.kind == TokenKind::RightBracket) return ast::Simple{std::move(attr)};
    if (is_delim(t, '=')) {
      attr.op = ast::AttrOp::Equals;
    } else if (t.kind == TokenKind::Delim && is_delim(peek(), '=') && touches(0)) {
      const char c = text_[t.start];
      switch (c) {
        case '~':
          attr.op = ast::AttrOp::Includes;
          break;
        case '|':
          attr.op = ast::AttrOp::DashMatch;
          break;
        case '^':
          attr.op = ast::AttrOp::Prefix;
          break;
        case '$':
          attr.op = ast::AttrOp::Suffix;
          break;
        case '*':
          attr.op = ast::AttrOp::Substring;
          break;
        default:
          return fail(fmt::format("unknown attribute operator at offset {}", t.start));
      }
      next();
    } else if (t.kind == TokenKind::Eof) {
      return fail(fmt::format("unclosed `[` at offset {}", open.start));
    } else {
      return fail(fmt::format("expected an attribute operator or `]` at offset {}", t.start));
    }
    const Token& value = next();
    if (value.kind == TokenKind::Ident) {
      attr.value = css::syntax::token_name(text_, value);
    } else if (value.kind == TokenKind::String) {
      if ((value.flags & css::syntax::kUnterminated) != 0) {
        return fail(fmt::format("unclosed string at offset {}", value.start));
      }
      attr.value = css::syntax::token_string(text_, value);
    } else {
      return fail(fmt::format("expected an attribute value at offset {}", value.start));
    }
    const Token& flag = next();
    const Token* close = &flag;
    if (flag.kind == TokenKind::Ident) {
      const std::string f = ascii::lower(css::syntax::token_name(text_, flag));
      if (f == "i") {
        attr.case_insensitive = true;
      } else if (f != "s") {
        return fail(fmt::format("unknown attribute flag `{}`", text_of(flag)));
      }
      close = &next();
    }
    if (close->kind != TokenKind::RightBracket) {
      if (close->kind == TokenKind::Eof) {
        return fail(fmt::format("unclosed `[` at offset {}", open.start));
      }
      return fail(fmt::format("expected `]` at offset {}", close->start));
    }
    return ast::Simple{std::move(attr)};
  }

  // ----- pseudo-classes and pseudo-elements -----

  Result<ast::Simple, Failure> pseudo_class_selector(Where where, bool after_element) {
    const Token& colon = next();
    const Token& t = next();
    if ((t.kind != TokenKind::Ident && t.kind != TokenKind::Function) || t.start != colon.end) {
      return fail(fmt::format("expected a pseudo-class name after `:` at offset {}", colon.start));
    }
    const std::string name = ascii::lower(css::syntax::token_name(text_, t));
    if (after_element && t.kind == TokenKind::Ident &&
        std::find(NoldaSelectors::kStatePseudoClasses.begin(),
                  NoldaSelectors::kStatePseudoClasses.end(),
                  name) == NoldaSelectors::kStatePseudoClasses.end()) {
      return fail("only state pseudo-classes may follow a pseudo-element");
    }
    if (after_element && t.kind == TokenKind::Function) {
      return fail("only state pseudo-classes may follow a pseudo-element");
    }
    if (t.kind == TokenKind::Ident) {
      static constexpr std::pair<std::string_view, ast::Structural> kStructural[] = {
          {"root", ast::Structural::Root},
          {"empty", ast::Structural::Empty},
          {"scope", ast::Structural::Scope},
          {"first-child", ast::Structural::FirstChild},
          {"last-child", ast::Structural::LastChild},
          {"only-child", ast::Structural::OnlyChild},
          {"first-of-type", ast::Structural::FirstOfType},
          {"last-of-type", ast::Structural::LastOfType},
          {"only-of-type", ast::Structural::OnlyOfType},
      };
      for (std::size_t i = 0; i < NoldaSelectors::kStatePseudoClasses.size(); ++i) {
        if (name == NoldaSelectors::kStatePseudoClasses[i]) {
          state_ = true;
          return ast::Simple{ast::State{static_cast<std::uint8_t>(i)}};
        }
      }
      if (!after_element) {
        for (const auto& [n, kind] : kStructural) {
          if (name == n) return ast::Simple{ast::StructuralClass{kind}};
        }
        // The legacy single-colon forms of the CSS 2 pseudo-elements.
        if (name == "before" || name == "after" || name == "first-line" || name == "first-letter") {
          if (where.in_logical) return pseudo_element_inside(name);
          return ast::Simple{pseudo_element_of(name)};
        }
      }
      return fail(fmt::format("unsupported pseudo-class `:{}`", text_of(t)));
    }
    Where inner = where;
    if (++inner.depth > kMaxDepth) return fail("the selector nests too deeply");
    inner.in_logical = true;
    if (name == "is" || name == "where" || name == "not") {
      ast::Logical logical;
      logical.kind = name == "is"      ? ast::Logic::Is
                     : name == "where" ? ast::Logic::Where
                                       : ast::Logic::Not;
      auto parsed = list_until(TokenKind::RightParen, inner, false, &logical.list);
      if (!parsed) return std::unexpected(parsed.error());
      logical.types = types_of(logical.list);
      return ast::Simple{std::move(logical)};
    }
    if (name == "has") {
      if (where.in_has) return fail("`:has()` cannot be nested inside `:has()`");
      inner.in_has = true;
      ast::Has has;
      auto parsed = list_until(TokenKind::RightParen, inner, true, &has.relative);
      if (!parsed) return std::unexpected(parsed.error());
      return ast::Simple{std::move(has)};
    }
    if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
        name == "nth-last-of-type") {
      return nth(t, name, inner);
    }
    return fail(fmt::format("unsupported pseudo-class `:{})`", text_of(t)));
  }

  Result<ast::Simple, Failure> nth(const Token& function, const std::string& name, Where inner) {
    ast::Nth n;
    n.last = name.starts_with("nth-last-");
    n.of_type = name.ends_with("-of-type");
    // The An+B text runs to the `)` or to an `of` at the same depth.
    const std::size_t start = function.end;
    const std::size_t first = pos_;
    std::size_t end = start;
    int depth = 0;
    for (;;) {
      const Token& t = peek();
      if (t.kind == TokenKind::Eof) return fail(fmt::format("unclosed `{}`", text_of(function)));
      if (depth == 0 && t.kind == TokenKind::RightParen) break;
      if (depth == 0 && t.kind == TokenKind::Ident && ascii::lower(text_of(t)) == "of") {
        n.has_of = true;
        break;
      }
      if (t.kind == TokenKind::Function || t.kind == TokenKind::LeftParen ||
          t.kind == TokenKind::LeftBracket || t.kind == TokenKind::LeftBrace) {
        ++depth;
      } else if (t.kind == TokenKind::RightParen || t.kind == TokenKind::RightBracket ||
                 t.kind == TokenKind::RightBrace) {
        --depth;
      }
      next();
      end = t.end;
    }
    const std::optional<css::syntax::AnB> anb =
        css::syntax::parse_anb(text_, std::span<const Token>(tokens_.data() + first, pos_ - first));
    if (!anb) {
      return fail(fmt::format("invalid An+B `{}` in `{}`", text_.substr(start, end - start),
                              text_of(function)));
    }
    n.a = anb->a;
    n.b = anb->b;
    if (n.has_of) {
      if (n.of_type) return fail(fmt::format("`{}` takes no `of` selector", text_of(function)));
      next();  // of
      auto parsed = list_until(TokenKind::RightParen, inner, false, &n.of);
      if (!parsed) return std::unexpected(parsed.error());
    } else {
      next();  // )
    }
    return ast::Simple{std::move(n)};
  }

  static bool known_pseudo_element(std::string_view name, bool function) {
    static constexpr std::string_view kPlain[] = {
        "before",         "after",       "first-line", "first-letter",         "marker",
        "placeholder",    "selection",   "backdrop",   "file-selector-button", "grammar-error",
        "spelling-error", "target-text", "cue",        "cue-region",           "details-content"};
    static constexpr std::string_view kFunctional[] = {"part",
                                                       "slotted",
                                                       "highlight",
                                                       "cue",
                                                       "cue-region",
                                                       "view-transition-group",
                                                       "view-transition-image-pair",
                                                       "view-transition-old",
                                                       "view-transition-new"};
    if (name.size() > 1 && name[0] == '-') return true;  // vendor-prefixed
    if (function) {
      return std::find(std::begin(kFunctional), std::end(kFunctional), name) !=
             std::end(kFunctional);
    }
    return std::find(std::begin(kPlain), std::end(kPlain), name) != std::end(kPlain) ||
           name == "view-transition";
  }

  static ast::PseudoElem pseudo_element_of(const std::string& name) {
    const PseudoElement kind = name == "before"  ? PseudoElement::Before
                               : name == "after" ? PseudoElement::After
                                                 : PseudoElement::Other;
    return ast::PseudoElem{kind, name};
  }

  std::unexpected<Failure> pseudo_element_inside(const std::string& name) const {
    return fail(fmt::format("the pseudo-element `::{}` cannot stand inside a pseudo-class", name));
  }

  Result<ast::Simple, Failure> pseudo_element_selector(Where where) {
    const Token& first = next();
    const Token& second = next();
    const Token& t = next();
    if ((t.kind != TokenKind::Ident && t.kind != TokenKind::Function) || t.start != second.end) {
      return fail(
          fmt::format("expected a pseudo-element name after `::` at offset {}", first.start));
    }
    const std::string name = ascii::lower(css::syntax::token_name(text_, t));
    const bool function = t.kind == TokenKind::Function;
    if (!known_pseudo_element(name, function)) {
      return fail(
          fmt::format("unsupported pseudo-element `::{}{}`", text_of(t), function ? ")" : ""));
    }
    if (where.in_logical) return pseudo_element_inside(name);
    if (function) {
      // The arguments are not read; they must close.
      int depth = 1;
      while (depth > 0) {
        const Token& a = next();
        if (a.kind == TokenKind::Eof) return fail(fmt::format("unclosed `{}`", text_of(t)));
        if (a.kind == TokenKind::Function || a.kind == TokenKind::LeftParen) ++depth;
        if (a.kind == TokenKind::RightParen) --depth;
      }
    }
    return ast::Simple{pseudo_element_of(name)};
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  const std::span<const SharedSelector>* parents_;
  bool state_ = false;
  bool nesting_ = false;
  std::size_t nesting_marks_ = 0;
};

// The keys of a compound's simple selectors, moved out of them: `simples` keeps the others,
// in their order. A universal selector is dropped once read.
ast::Keys keys_of(std::vector<ast::Simple>& simples) {
  ast::Keys keys;
  std::size_t kept = 0;
  for (ast::Simple& simple : simples) {
    if (auto* t = std::get_if<ast::Type>(&simple)) {
      keys.type = std::move(t->name);
      keys.never = keys.never || t->no_namespace;
    } else if (const auto* u = std::get_if<ast::Universal>(&simple)) {
      keys.never = keys.never || u->no_namespace;
    } else if (auto* id = std::get_if<ast::Id>(&simple)) {
      keys.ids.push_back(std::move(id->name));
    } else if (auto* c = std::get_if<ast::Class>(&simple)) {
      keys.classes.push_back(std::move(c->name));
    } else if (auto* a = std::get_if<ast::Attr>(&simple)) {
      keys.attributes.push_back(std::move(*a));
    } else {
      keys.never = keys.never || std::holds_alternative<ast::State>(simple) ||
                   std::holds_alternative<ast::PseudoElem>(simple);
      if (&simples[kept] != &simple) simples[kept] = std::move(simple);
      ++kept;
    }
  }
  simples.erase(simples.begin() + static_cast<std::ptrdiff_t>(kept), simples.end());
  keys.only = simples.empty();
  keys.by_attribute = !keys.ids.empty() || !keys.classes.empty() || !keys.attributes.empty();
  return keys;
}

// The names of a list of type selectors, when it is one.
std::optional<std::vector<std::string>> types_of(const ast::ComplexList& list) {
  std::vector<std::string> names;
  for (const ast::Complex& complex : list) {
    if (complex.compounds.size() != 1) return std::nullopt;
    const ast::Keys& keys = complex.compounds.front().keys;
    if (!keys.only || keys.never || keys.by_attribute || !keys.type) return std::nullopt;
    names.push_back(*keys.type);
  }
  return names;
}

// ----- specificity -----

Specificity of_list(const ast::ComplexList& list);

Specificity of_complex(const ast::Complex& complex) {
  Specificity total;
  for (const ast::Compound& compound : complex.compounds) {
    // The type, ids, classes and attribute selectors are in the keys.
    const ast::Keys& keys = compound.keys;
    total = add(
        total, Specificity{static_cast<std::uint32_t>(keys.ids.size()),
                           static_cast<std::uint32_t>(keys.classes.size() + keys.attributes.size()),
                           keys.type ? 1u : 0u});
    for (const ast::Simple& simple : compound.simples) {
      const Specificity s = std::visit(
          [](const auto& v) -> Specificity {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ast::Type> || std::is_same_v<T, ast::PseudoElem>) {
              return {0, 0, 1};
            } else if constexpr (std::is_same_v<T, ast::Id>) {
              return {1, 0, 0};
            } else if constexpr (std::is_same_v<T, ast::Class> || std::is_same_v<T, ast::Attr> ||
                                 std::is_same_v<T, ast::StructuralClass> ||
                                 std::is_same_v<T, ast::State>) {
              return {0, 1, 0};
            } else if constexpr (std::is_same_v<T, ast::Nth>) {
              return add({0, 1, 0}, v.has_of ? of_list(v.of) : Specificity{});
            } else if constexpr (std::is_same_v<T, ast::Logical>) {
              return v.kind == ast::Logic::Where ? Specificity{} : of_list(v.list);
            } else if constexpr (std::is_same_v<T, ast::Has>) {
              return of_list(v.relative);
            } else if constexpr (std::is_same_v<T, ast::Nesting>) {
              Specificity most;
              for (const SharedSelector& p : v.parents) {
                if (p) most = std::max(most, p->specificity);
              }
              return most;
            } else {
              return {};  // Universal, Anchor
            }
          },
          simple);
      total = add(total, s);
    }
  }
  return total;
}

Specificity of_list(const ast::ComplexList& list) {
  Specificity most;
  for (const ast::Complex& c : list) most = std::max(most, of_complex(c));
  return most;
}

PseudoElement ending_pseudo(const ast::Complex& complex) {
  for (const ast::Simple& s : complex.compounds.back().simples) {
    if (const auto* p = std::get_if<ast::PseudoElem>(&s)) return p->kind;
  }
  return PseudoElement::None;
}

Result<SharedSelector, std::string> parse(std::string_view text,
                                          const std::span<const SharedSelector>* parents) {
  int rule_depth = 0;
  if (parents != nullptr) {
    for (const SharedSelector& p : *parents) {
      if (p) rule_depth = std::max(rule_depth, p->rule_depth + 1);
    }
    if (rule_depth > kMaxNestedRules) {
      return std::unexpected(std::string("the rule nests too deeply"));
    }
  }
  Parser parser(text, parents);
  auto list = parser.list_at_top();
  if (!list) return std::unexpected(std::move(list.error().message));
  if (list->size() != 1) {
    return std::unexpected(fmt::format("expected one selector, found {}", list->size()));
  }
  auto selector = std::make_shared<Selector>();
  selector->complex = std::move(list->front());
  selector->specificity = clamp(of_complex(selector->complex));
  selector->pseudo = ending_pseudo(selector->complex);
  selector->state = parser.state();
  selector->nesting = parser.nesting();
  selector->rule_depth = rule_depth;
  return SharedSelector(std::move(selector));
}

}  // namespace

Result<SharedSelector, std::string> parse_selector(std::string_view text) {
  return parse(text, nullptr);
}

Result<SharedSelector, std::string> parse_selector(std::string_view text,
                                                   std::span<const SharedSelector> parents) {
  return parse(text, &parents);
}

}  // namespace nolda::select::element
