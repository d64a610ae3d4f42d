// Compares our tokens and trees with the public CSS parsing test suite
// (../shared/corpus/css-parsing-tests/): each case's input is read, written in the suite's
// JSON form and compared as JSON values (numbers within a small tolerance). Every input is
// also a round-trip case: the tokens with their trivia give it back.
//
// Most files' expected results follow the 2021 reading of CSS Syntax 3, without style-rule
// nesting; blocks_contents.json reads a block's contents with nesting, as we do. Where our reader
// deliberately differs, the case is listed in `kDeliberate` with its reason and checked to still
// differ (so a list entry that starts to pass is noticed).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "nolda/css/syntax/anb.hpp"
#include "nolda/css/syntax/parse.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"

namespace nolda::css::syntax {
namespace {

using json::Value;

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::filesystem::path suite_dir() {
  return std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-parsing-tests";
}

bool same(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    const double x = *a.as_f64(), y = *b.as_f64();
    if (std::isinf(x) || std::isinf(y)) return x == y;
    return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(y));
  }
  if (a.kind() != b.kind()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same(*a.at(i), *b.at(i))) return false;
    return true;
  }
  return a == b;
}

std::string show(const Value& v) {
  auto out = json::to_compact(v);
  return out ? *out : std::string("<unwritable>");
}

// Writes trees and tokens in the suite's form.
class Writer {
 public:
  explicit Writer(const Tree& tree) : tree_(tree), src_(tree.source), t_(tree.tokens) {}

  // Component values of tokens [first, end) lying in the bytes [from, to): whitespace
  // runs between tokens (outside comments) are written as " ".
  Value list(ByteOffset from, ByteOffset to, std::uint32_t first, std::uint32_t end) const {
    Value out = Value::array();
    ByteOffset at = from;
    std::uint32_t i = first;
    while (i < end) {
      spaces(out, at, t_[i].start);
      i = component(out, i, end, &at);
    }
    spaces(out, at, to);
    return out;
  }

  Value component_one(std::uint32_t first, std::uint32_t end) const {
    Value out = Value::array();
    ByteOffset at = 0;
    component(out, first, end, &at);
    return std::move(*out.as_array()->begin());
  }

  Value rule(NodeId id) const {
    const Node& n = tree_.node(id);
    switch (n.kind) {
      case NodeKind::QualifiedRule: {
        const std::vector<NodeId> kids = tree_.children(id);
        Value out = Value::array({"qualified rule"});
        const Node& prelude = tree_.node(kids[0]);
        out.push(list(tree_.range(kids[0]).start, t_[prelude.end_token].start, prelude.first_token,
                      prelude.end_token));
        out.push(block(kids[1]));
        return out;
      }
      case NodeKind::AtRule: {
        const std::vector<NodeId> kids = tree_.children(id);
        Value out = Value::array({"at-rule"});
        out.push(Value(token_name(src_, t_[n.first_token])));
        const Node& prelude = tree_.node(kids[1]);
        out.push(list(t_[n.first_token].end, t_[prelude.end_token].start, prelude.first_token,
                      prelude.end_token));
        out.push(kids.size() > 2 ? block(kids[2]) : Value());
        return out;
      }
      case NodeKind::DeclarationItem:
        return declaration(id);
      default:
        return Value::array({"error", "invalid"});
    }
  }

  Value declaration(NodeId item) const {
    const NodeId decl = tree_.node(item).first_child;
    const NodeId prop = tree_.node(decl).first_child;
    const NodeId value = tree_.node(tree_.node(prop).first_child).next_sibling;
    const NodeId important = tree_.node(prop).next_sibling;
    const Node& v = tree_.node(value);
    const ByteOffset from = t_[v.first_token - 1].end;
    const ByteOffset to =
        important != kNoNode ? t_[tree_.node(important).first_token].start : t_[v.end_token].start;
    Value out = Value::array({"declaration"});
    out.push(Value(token_name(src_, t_[tree_.node(prop).first_token])));
    out.push(list(from, to, v.first_token, v.end_token));
    out.push(Value(important != kNoNode));
    return out;
  }

  // The items of a rule or declaration list; CDO and CDC at the top level are dropped.
  Value items(NodeId list_node) const {
    Value out = Value::array();
    for (NodeId c = tree_.node(list_node).first_child; c != kNoNode;
         c = tree_.node(c).next_sibling) {
      const NodeKind k = tree_.node(c).kind;
      if (k == NodeKind::ComponentToken || k == NodeKind::EmptyItem) continue;
      out.push(rule(c));
    }
    return out;
  }

 private:
  void spaces(Value& out, ByteOffset from, ByteOffset to) const {
    // One " " per whitespace run, runs being separated by comments.
    std::size_t p = from;
    bool in_run = false;
    while (p < to) {
      const char c = src_[p];
      if (c == '/' && p + 1 < to && src_[p + 1] == '*') {
        const std::size_t close = src_.find("*/", p + 2);
        p = close == std::string_view::npos || close + 2 > to ? to : close + 2;
        in_run = false;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        if (!in_run) out.push(Value(" "));
        in_run = true;
      } else {
        in_run = false;
      }
      ++p;
    }
  }

  Value block(NodeId id) const {
    const Node& b = tree_.node(id);
    const std::uint32_t last = b.end_token - 1;
    const bool closed = t_[last].kind == TokenKind::RightBrace && last > b.first_token;
    const ByteOffset to = closed ? t_[last].start : static_cast<ByteOffset>(src_.size());
    return list(t_[b.first_token].end, to, b.first_token + 1, closed ? last : b.end_token);
  }

  static Value number(double d, bool integer) {
    if (integer && std::fabs(d) < 9e15) return Value(static_cast<std::int64_t>(d));
    return Value(d);
  }

  // Writes the component at token i into `out`; gives the next token index and moves
  // `at` past what was written.
  std::uint32_t component(Value& out, std::uint32_t i, std::uint32_t end, ByteOffset* at) const {
    const Token& tk = t_[i];
    const std::string_view text = src_.substr(tk.start, tk.end - tk.start);
    *at = tk.end;
    auto nested = [&](Value head, TokenKind closer) {
      std::uint32_t j = i + 1;
      int depth = 0;
      // Find the matching closer with the same nesting the parser uses.
      std::uint32_t k = j;
      std::vector<TokenKind> closers{closer};
      for (; k < end; ++k) {
        const TokenKind kk = t_[k].kind;
        if (kk == TokenKind::LeftParen || kk == TokenKind::Function)
          closers.push_back(TokenKind::RightParen);
        else if (kk == TokenKind::LeftBracket)
          closers.push_back(TokenKind::RightBracket);
        else if (kk == TokenKind::LeftBrace)
          closers.push_back(TokenKind::RightBrace);
        else if (kk == closers.back()) {
          closers.pop_back();
          if (closers.empty()) break;
        }
      }
      (void)depth;
      const bool closed = k < end;
      const ByteOffset to = closed ? t_[k].start : static_cast<ByteOffset>(src_.size());
      Value inner = list(tk.end, to, j, k);
      Value v = std::move(head);
      for (std::size_t x = 0; x < inner.size(); ++x) v.push(*inner.at(x));
      out.push(std::move(v));
      *at = closed ? t_[k].end : to;
      return closed ? k + 1 : k;
    };
    switch (tk.kind) {
      case TokenKind::Ident:
        out.push(Value::array({"ident", Value(token_name(src_, tk))}));
        break;
      case TokenKind::AtKeyword:
        out.push(Value::array({"at-keyword", Value(token_name(src_, tk))}));
        break;
      case TokenKind::Hash:
        out.push(Value::array(
            {"hash", Value(token_name(src_, tk)), (tk.flags & kHashId) ? "id" : "unrestricted"}));
        break;
      case TokenKind::String:
        out.push(Value::array({"string", Value(token_string(src_, tk))}));
        if (tk.flags & kUnterminated) out.push(Value::array({"error", "eof-in-string"}));
        break;
      case TokenKind::BadString:
        out.push(Value::array({"error", "bad-string"}));
        break;
      case TokenKind::Url:
        out.push(Value::array({"url", Value(token_string(src_, tk))}));
        if (tk.flags & kUnterminated) out.push(Value::array({"error", "eof-in-url"}));
        break;
      case TokenKind::BadUrl:
        out.push(Value::array({"error", "bad-url"}));
        break;
      case TokenKind::Delim: {
        // The suite still has the attribute-match and column tokens; they are two delims here.
        if (i + 1 < end && t_[i + 1].kind == TokenKind::Delim && tk.full_end == t_[i + 1].start &&
            tk.end == tk.full_end) {
          const std::string two = std::string(text) + std::string(src_.substr(t_[i + 1].start, 1));
          if (two == "~=" || two == "|=" || two == "^=" || two == "$=" || two == "*=" ||
              two == "||") {
            out.push(Value(two));
            *at = t_[i + 1].end;
            return i + 2;
          }
        }
        out.push(Value(text));
        break;
      }
      case TokenKind::Number:
      case TokenKind::Percentage:
      case TokenKind::Dimension: {
        const NumberValue n = token_number(src_, tk);
        Value v = Value::array({to_wire(tk.kind)});
        v.push(Value(src_.substr(n.representation.start, n.representation.length())));
        v.push(number(n.value, n.integer));
        v.push(Value(n.integer ? "integer" : "number"));
        if (tk.kind == TokenKind::Dimension) v.push(Value(token_name(src_, tk)));
        out.push(std::move(v));
        break;
      }
      case TokenKind::Cdo:
        out.push(Value("<!--"));
        break;
      case TokenKind::Cdc:
        out.push(Value("-->"));
        break;
      case TokenKind::Colon:
        out.push(Value(":"));
        break;
      case TokenKind::Semicolon:
        out.push(Value(";"));
        break;
      case TokenKind::Comma:
        out.push(Value(","));
        break;
      // A closer that closes nothing.
      case TokenKind::RightBracket:
      case TokenKind::RightParen:
      case TokenKind::RightBrace:
        out.push(Value::array({"error", Value(text)}));
        break;
      case TokenKind::LeftParen:
        return nested(Value::array({"()"}), TokenKind::RightParen);
      case TokenKind::LeftBracket:
        return nested(Value::array({"[]"}), TokenKind::RightBracket);
      case TokenKind::LeftBrace:
        return nested(Value::array({"{}"}), TokenKind::RightBrace);
      case TokenKind::Function:
        return nested(Value::array({"function", Value(token_name(src_, tk))}),
                      TokenKind::RightParen);
      case TokenKind::Eof:
        break;
    }
    return i + 1;
  }

  const Tree& tree_;
  std::string_view src_;
  const std::vector<Token>& t_;
};

std::uint32_t eof_index(const Tree& t) { return static_cast<std::uint32_t>(t.tokens.size() - 1); }

Value component_value_list(std::string_view in) {
  const Tree t = parse_component_values(in);
  return Writer(t).list(0, static_cast<ByteOffset>(in.size()), 0, eof_index(t));
}

Value one_component_value(std::string_view in) {
  const Tree t = parse_component_values(in);
  const std::vector<NodeId> kids = t.children(0);
  if (kids.empty()) return Value::array({"error", "empty"});
  if (kids.size() > 1) return Value::array({"error", "extra-input"});
  return Writer(t).component_one(t.node(kids[0]).first_token, t.node(kids[0]).end_token);
}

// The engine has no single-declaration reader; this follows the suite's rule over our
// tokens: a name, a colon, the rest as the value, a final `!important` taken off.
Value one_declaration(std::string_view in) {
  const Tree t = parse_component_values(in);
  const std::uint32_t n = eof_index(t);
  if (n == 0) return Value::array({"error", "empty"});
  if (t.tokens[0].kind != TokenKind::Ident || n < 2 || t.tokens[1].kind != TokenKind::Colon)
    return Value::array({"error", "invalid"});
  std::uint32_t end = n;
  bool important = false;
  if (n >= 4 && t.tokens[n - 2].kind == TokenKind::Delim &&
      in.substr(t.tokens[n - 2].start, 1) == "!" && t.tokens[n - 1].kind == TokenKind::Ident) {
    std::string word(in.substr(t.tokens[n - 1].start, t.tokens[n - 1].end - t.tokens[n - 1].start));
    for (char& c : word)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (word == "important") {
      important = true;
      end = n - 2;
    }
  }
  const ByteOffset to = important ? t.tokens[end].start : static_cast<ByteOffset>(in.size());
  Value out = Value::array({"declaration"});
  out.push(Value(token_name(in, t.tokens[0])));
  out.push(Writer(t).list(t.tokens[1].end, to, 2, end));
  out.push(Value(important));
  return out;
}

Value declaration_list(std::string_view in) {
  const Tree t = parse_declaration_list(in);
  return Writer(t).items(0);
}
Value rule_list(std::string_view in) {
  const Tree t = parse_rule_list(in);
  return Writer(t).items(0);
}
Value stylesheet(std::string_view in) {
  const Tree t = parse_stylesheet(in);
  return Writer(t).items(1);
}

struct Deliberate {
  std::string_view file;
  std::string_view input;
  std::string_view reason;
};

constexpr std::string_view kNoRange =
    "no unicode-range token: like the current tokenization, `U+26` reads as an identifier and "
    "a number; a `unicode-range` descriptor reads its range from those tokens";

// Cases whose expected output we deliberately do not give.
const Deliberate kDeliberate[] = {
    {"declaration_list.json", "@ media screen { div{;}} a:b;; @media print{div{",
     "style-rule nesting: in a declaration list `@ media screen { div{;}}` is a nested rule "
     "with a block, not an invalid stretch up to the next `;` (blocks_contents.json, the "
     "nesting-era file, expects the nested rule for the same input, and we match it)"},
    {"component_value_list.json", "u+1 U+10 U+100 U+1000 U+10000 U+100000 U+1000000", kNoRange},
    {"component_value_list.json", "u+? u+1? U+10? U+100? U+1000? U+10000? U+100000?", kNoRange},
    {"component_value_list.json", "u+?? U+1?? U+10?? U+100?? U+1000?? U+10000??", kNoRange},
    {"component_value_list.json", "u+??? U+1??? U+10??? U+100??? U+1000???", kNoRange},
    {"component_value_list.json", "u+???? U+1???? U+10???? U+100????", kNoRange},
    {"component_value_list.json", "u+????? U+1????? U+10?????", kNoRange},
    {"component_value_list.json", "u+?????? U+1??????", kNoRange},
    {"component_value_list.json", "u+1-2 U+100000-2 U+1000000-2 U+10-200000", kNoRange},
    {"component_value_list.json", "\u00f9+12 \u00dc+12 u +12 U+ 12 U+12 - 20 U+1?2 U+1?-50",
     kNoRange},
};

bool deliberate(std::string_view file, std::string_view input) {
  for (const Deliberate& d : kDeliberate)
    if (d.file == file && d.input == input) return true;
  return false;
}

void run_file(std::string_view file, Value (*read)(std::string_view),
              Tree (*parse)(std::string_view)) {
  const std::string text = read_file(suite_dir() / file);
  ASSERT_FALSE(text.empty()) << "cannot read " << file;
  auto parsed = json::parse(text);
  ASSERT_TRUE(parsed.has_value());
  const json::Array* cases = parsed->as_array();
  ASSERT_NE(cases, nullptr);
  int compared = 0;
  for (std::size_t i = 0; i + 1 < cases->size(); i += 2) {
    const std::string_view input = *(*cases)[i].as_string();
    SCOPED_TRACE(fmt::format("{} case {}: {}", file, i / 2, show((*cases)[i])));
    const Tree tree = parse(input);
    EXPECT_EQ(check_cover(tree.tokens, input.size()), std::nullopt);
    EXPECT_EQ(check_invariants(tree), std::nullopt);
    const Value got = read(input);
    const bool match = same(got, (*cases)[i + 1]);
    if (deliberate(file, input)) {
      EXPECT_FALSE(match) << "listed as deliberate but now matches";
      continue;
    }
    ++compared;
    EXPECT_TRUE(match) << "got  " << show(got) << "\nwant " << show((*cases)[i + 1]);
  }
  EXPECT_GT(compared, 0);
}

TEST(CssSuite, ComponentValueList) {
  run_file("component_value_list.json", component_value_list, parse_component_values);
}
TEST(CssSuite, OneComponentValue) {
  run_file("one_component_value.json", one_component_value, parse_component_values);
}
TEST(CssSuite, DeclarationList) {
  run_file("declaration_list.json", declaration_list, parse_declaration_list);
}
TEST(CssSuite, OneDeclaration) {
  run_file("one_declaration.json", one_declaration, parse_component_values);
}
TEST(CssSuite, RuleList) { run_file("rule_list.json", rule_list, parse_rule_list); }
TEST(CssSuite, Stylesheet) { run_file("stylesheet.json", stylesheet, parse_stylesheet); }

}  // namespace
}  // namespace nolda::css::syntax

namespace nolda::css::syntax {
namespace {

// The nesting-era file: a block's contents, where declarations and nested rules mix.
TEST(CssSuite, BlocksContents) {
  run_file("blocks_contents.json", declaration_list, parse_declaration_list);
}

// The An+B microsyntax: each input read whole, `[a, b]` or null. No case differs.
Value an_plus_b(std::string_view in) {
  const std::optional<AnB> v = parse_anb(in);
  if (!v) return Value();
  return Value::array({Value(v->a), Value(v->b)});
}

TEST(CssSuite, AnPlusB) { run_file("An+B.json", an_plus_b, parse_component_values); }

}  // namespace
}  // namespace nolda::css::syntax
