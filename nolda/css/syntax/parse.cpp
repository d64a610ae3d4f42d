#include "nolda/css/syntax/parse.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "nolda/core/ascii.hpp"
#include "nolda/core/packed.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/at_rules.hpp"
#include "nolda/css/syntax/grammar.hpp"

namespace nolda::css::syntax {
namespace {

constexpr std::uint32_t bit(TokenKind k) { return 1u << static_cast<std::uint32_t>(k); }

enum class ListContext { TopRules, NestedRules, Declarations };

class Parser {
 public:
  explicit Parser(Tree& tree) : tree_(tree), t_(tree.tokens) {
    tree_.nodes.reserve(t_.size() + t_.size() / 2 + 4);
    packed::advise_large_block(tree_.nodes.data(), tree_.nodes.capacity() * sizeof(Node));
  }

  void stylesheet() {
    const NodeId root = open(NodeKind::Stylesheet);
    const NodeId list = open(NodeKind::RuleList);
    rule_list(ListContext::TopRules, false);
    close(list);
    pos_ = static_cast<std::uint32_t>(t_.size());
    close(root);
  }
  void declaration_list_root() {
    const NodeId root = open(NodeKind::DeclarationList);
    declaration_list(false);
    pos_ = static_cast<std::uint32_t>(t_.size());
    close(root);
  }
  void rule_list_root() {
    const NodeId root = open(NodeKind::RuleList);
    // A list of rules out of its sheet may well be nested: read its selectors generously.
    rules_ = RuleGrammar::RelativeSelectors;
    rule_list(ListContext::NestedRules, false);
    pos_ = static_cast<std::uint32_t>(t_.size());
    close(root);
  }
  void component_list_root() {
    const NodeId root = open(NodeKind::ComponentList);
    components(0, false, nullptr);
    pos_ = static_cast<std::uint32_t>(t_.size());
    close(root);
  }

 private:
  TokenKind kind(std::uint32_t i) const { return i < t_.size() ? t_[i].kind : TokenKind::Eof; }
  TokenKind kind() const { return kind(pos_); }
  std::string_view text(std::uint32_t i) const {
    return tree_.source.substr(t_[i].start, t_[i].end - t_[i].start);
  }

  NodeId open(NodeKind k) {
    const NodeId id = static_cast<NodeId>(tree_.nodes.size());
    Node n;
    n.kind = k;
    n.first_token = pos_;
    if (!stack_.empty()) {
      const NodeId p = stack_.back();
      n.parent = p;
      n.depth = static_cast<std::uint16_t>(tree_.nodes[p].depth + 1);
      link_child(p, id);
    }
    tree_.nodes.push_back(n);
    stack_.push_back(id);
    last_child_.push_back(kNoNode);
    return id;
  }
  void close(NodeId id) {
    Node& n = tree_.nodes[id];
    n.end_token = pos_;
    stack_.pop_back();
    last_child_.pop_back();
  }
  // One token as a leaf node; built in place, without the open/close stack.
  void leaf(NodeKind k = NodeKind::ComponentToken) {
    const Token& tk = t_[pos_];
    if (tk.kind == TokenKind::BadString) {
      diagnose("a string is cut by a line break", tk.text());
    } else if (tk.kind == TokenKind::BadUrl) {
      diagnose("this url() could not be read", tk.text());
    }
    const NodeId id = static_cast<NodeId>(tree_.nodes.size());
    const NodeId p = stack_.back();
    Node& n = tree_.nodes.emplace_back();
    n.kind = k;
    n.parent = p;
    n.depth = static_cast<std::uint16_t>(tree_.nodes[p].depth + 1);
    n.first_token = pos_;
    n.end_token = pos_ + 1;
    link_child(p, id);
    ++pos_;
  }
  // Links `id` after the last child of `p`, the innermost open node.
  void link_child(NodeId p, NodeId id) {
    NodeId& last = last_child_.back();
    if (last == kNoNode) {
      tree_.nodes[p].first_child = id;
    } else {
      tree_.nodes[last].next_sibling = id;
    }
    last = id;
  }
  void diagnose(std::string message, Span at) {
    tree_.diagnostics.push_back(Diagnostic{std::move(message), std::nullopt, at, Severity::Error});
  }

  struct Checkpoint {
    std::uint32_t pos;
    std::size_t nodes;
    std::size_t diagnostics;
    std::size_t stack;
    NodeId parent;
    NodeId parent_last;
  };
  Checkpoint checkpoint() const {
    const NodeId p = stack_.back();
    return {pos_, tree_.nodes.size(), tree_.diagnostics.size(), stack_.size(),
            p,    last_child_.back()};
  }
  void rollback(const Checkpoint& c) {
    pos_ = c.pos;
    stack_.resize(c.stack);
    last_child_.resize(c.stack);
    tree_.nodes.resize(c.nodes);
    tree_.diagnostics.resize(c.diagnostics);
    last_child_.back() = c.parent_last;
    if (c.parent_last == kNoNode) {
      tree_.nodes[c.parent].first_child = kNoNode;
    } else {
      tree_.nodes[c.parent_last].next_sibling = kNoNode;
    }
  }

  // Re-parents each wrap's run of sibling nodes under a new node of the wrap's kind. The
  // subtree of `root` must be the tail of the arena (nothing has been read after it), and
  // every wrap must lie inside it; a wrap that is not a run of siblings or that crosses
  // another is dropped. The tail is rebuilt in one pass: a wrapper goes just before its
  // first node, so the arena stays in pre-order, and every wrapped subtree moves one level
  // down. Linear in the size of the subtree.
  void wrap(NodeId root, std::vector<Wrap> wraps) {
    if (wraps.empty()) return;
    std::stable_sort(wraps.begin(), wraps.end(), [](const Wrap& a, const Wrap& b) {
      return a.first < b.first || (a.first == b.first && a.last > b.last);
    });
    std::vector<Node>& nodes = tree_.nodes;
    const NodeId from = root + 1;
    const NodeId end = static_cast<NodeId>(nodes.size());
    std::vector<Node> old(nodes.begin() + from, nodes.end());
    nodes.resize(from);
    nodes.reserve(old.size() + wraps.size() + from);
    std::vector<NodeId> moved(old.size());
    const auto at = [&](NodeId id) -> const Node& { return old[id - from]; };
    const auto subtree_end = [&](NodeId id) {
      NodeId e = id + 1;
      while (e < end && at(e).depth > at(id).depth) ++e;
      return e;
    };
    struct Open {
      NodeId wrapper;    // new id
      NodeId container;  // old id of the wrapped nodes' parent
      NodeId end;        // old id after the last wrapped subtree
    };
    std::vector<Open> open;
    std::size_t w = 0;
    for (NodeId i = from; i < end; ++i) {
      while (!open.empty() && i >= open.back().end) open.pop_back();
      const Node& o = at(i);
      const auto parent_of = [&](NodeId old_parent) {
        for (auto it = open.rbegin(); it != open.rend(); ++it)
          if (it->container == old_parent) return it->wrapper;
        return old_parent < from ? old_parent : moved[old_parent - from];
      };
      for (; w < wraps.size() && wraps[w].first <= i; ++w) {
        const Wrap& x = wraps[w];
        if (x.first != i || x.last < i || x.last >= end || at(x.last).parent != o.parent) continue;
        const NodeId stop = subtree_end(x.last);
        if (!open.empty() && stop > open.back().end) continue;
        Node n;
        n.kind = x.kind;
        n.parent = parent_of(o.parent);
        n.depth = static_cast<std::uint16_t>(nodes[n.parent].depth + 1);
        n.first_token = o.first_token;
        n.end_token = at(x.last).end_token;
        open.push_back({static_cast<NodeId>(nodes.size()), o.parent, stop});
        nodes.push_back(n);
      }
      Node n = o;
      n.parent = parent_of(o.parent);
      n.depth = static_cast<std::uint16_t>(nodes[n.parent].depth + 1);
      n.first_child = kNoNode;
      n.next_sibling = kNoNode;
      moved[i - from] = static_cast<NodeId>(nodes.size());
      nodes.push_back(n);
    }
    // Links, rebuilt from the parents in arena order; every parent lies in the subtree.
    std::vector<NodeId> last(nodes.size() - root, kNoNode);
    nodes[root].first_child = kNoNode;
    for (NodeId id = from; id < nodes.size(); ++id) {
      const NodeId p = nodes[id].parent;
      if (last[p - root] == kNoNode) {
        nodes[p].first_child = id;
      } else {
        nodes[last[p - root]].next_sibling = id;
      }
      last[p - root] = id;
    }
    // The subtree's root may still be open, and then its new last child is the one to follow.
    if (!stack_.empty() && stack_.back() == root) last_child_.back() = last[0];
  }

  static bool is_opener(TokenKind k) {
    return k == TokenKind::LeftParen || k == TokenKind::LeftBracket || k == TokenKind::LeftBrace ||
           k == TokenKind::Function;
  }
  static TokenKind closer_of(TokenKind k) {
    switch (k) {
      case TokenKind::LeftBracket:
        return TokenKind::RightBracket;
      case TokenKind::LeftBrace:
        return TokenKind::RightBrace;
      default:
        return TokenKind::RightParen;
    }
  }

  // Too deep: one BogusBlock over the opener and everything up to its matching closer,
  // matched without recursion.
  void bogus_block() {
    const NodeId id = open(NodeKind::BogusBlock);
    const Span at = t_[pos_].text();
    std::vector<TokenKind> closers;
    closers.push_back(closer_of(kind()));
    ++pos_;
    while (!closers.empty() && kind() != TokenKind::Eof) {
      const TokenKind k = kind();
      if (is_opener(k)) {
        closers.push_back(closer_of(k));
      } else if (k == closers.back()) {
        closers.pop_back();
      }
      ++pos_;
    }
    diagnose(fmt::format("blocks nested deeper than {} levels are not read", kMaxDepth), at);
    close(id);
  }

  // One component value at pos_.
  void component() {
    const TokenKind k = kind();
    if (!is_opener(k)) {
      leaf();
      return;
    }
    if (level_ >= kMaxDepth) {
      bogus_block();
      return;
    }
    const NodeId id = open(k == TokenKind::Function ? NodeKind::Function : NodeKind::SimpleBlock);
    const std::uint32_t opener = pos_;
    const TokenKind closer = closer_of(k);
    ++pos_;
    ++level_;
    while (kind() != TokenKind::Eof && kind() != closer) component();
    --level_;
    if (kind() == closer) {
      ++pos_;
    } else {
      diagnose("this bracket is not closed", t_[opener].text());
    }
    close(id);
  }

  bool important_follows() const {
    if (kind() != TokenKind::Delim || text(pos_) != "!") return false;
    if (kind(pos_ + 1) != TokenKind::Ident || !ascii::equals_ci(text(pos_ + 1), "important"))
      return false;
    const TokenKind after = kind(pos_ + 2);
    return after == TokenKind::Eof || after == TokenKind::Semicolon ||
           after == TokenKind::RightBrace;
  }

  // Component values up to (not including) a token in `stop` at this level, or the end.
  // With `value`, stops before a final `!important`. With `brace`, stops before a `{`
  // at this level and says so.
  void components(std::uint32_t stop, bool value, bool* brace) {
    while (true) {
      const TokenKind k = kind();
      if (k == TokenKind::Eof || (stop & bit(k))) return;
      if (value && k == TokenKind::Delim && important_follows()) return;
      if (brace && k == TokenKind::LeftBrace) {
        // The caller reads this stretch again as a nested rule: stop here so that the
        // block is read once, not once per enclosing attempt.
        *brace = true;
        return;
      }
      component();
    }
  }

  // A rule's brace block at pos_ (a `{`), its contents read as `list`, whose qualified
  // rules read their preludes as `rules`.
  void block(NodeKind list, RuleGrammar rules) {
    if (level_ >= kMaxDepth) {
      bogus_block();
      return;
    }
    const NodeId id = open(NodeKind::Block);
    const std::uint32_t opener = pos_;
    ++pos_;
    ++level_;
    const NodeId inner = open(list);
    const RuleGrammar outer = rules_;
    rules_ = rules;
    if (list == NodeKind::RuleList) {
      rule_list(ListContext::NestedRules, true);
    } else {
      declaration_list(true);
    }
    rules_ = outer;
    close(inner);
    --level_;
    if (kind() == TokenKind::RightBrace) {
      ++pos_;
    } else {
      diagnose("this block is not closed", t_[opener].text());
    }
    close(id);
  }

  void at_rule(ListContext context, bool inside_block) {
    const NodeId id = open(NodeKind::AtRule);
    std::string name = token_name(tree_.source, t_[pos_]);
    const NodeId keyword = static_cast<NodeId>(tree_.nodes.size());
    leaf();
    const NodeId prelude = open(NodeKind::Prelude);
    std::uint32_t stop = bit(TokenKind::Semicolon) | bit(TokenKind::LeftBrace);
    if (inside_block) stop |= bit(TokenKind::RightBrace);
    components(stop, false, nullptr);
    close(prelude);
    const bool has_block = kind() == TokenKind::LeftBrace;
    wrap(id, at_rule_faults(tree_, keyword, prelude, has_block));
    if (kind() == TokenKind::Semicolon) {
      ++pos_;
    } else if (has_block) {
      NodeKind body = NodeKind::DeclarationList;
      RuleGrammar rules = RuleGrammar::RelativeSelectors;
      const bool among_rules = context != ListContext::Declarations;
      switch (at_rules::find(name).contents) {
        case at_rules::Contents::Keyframes:
          body = NodeKind::RuleList;
          rules = RuleGrammar::KeyframeSelectors;
          break;
        case at_rules::Contents::Rules:
          if (among_rules) {
            body = NodeKind::RuleList;
            rules = rules_;
          }
          break;
        case at_rules::Contents::ScopedRules:
          if (among_rules) body = NodeKind::RuleList;
          break;
        case at_rules::Contents::Declarations:
          break;
      }
      block(body, rules);
    }
    close(id);
  }

  void qualified_rule(ListContext context, bool inside_block) {
    const NodeId id = open(NodeKind::QualifiedRule);
    const NodeId prelude = open(NodeKind::Prelude);
    std::uint32_t stop = bit(TokenKind::LeftBrace);
    if (inside_block) stop |= bit(TokenKind::RightBrace);
    if (context == ListContext::Declarations) stop |= bit(TokenKind::Semicolon);
    components(stop, false, nullptr);
    close(prelude);
    if (kind() == TokenKind::LeftBrace) {
      wrap(prelude, qualified_prelude_faults(tree_, prelude, rules_));
      block(NodeKind::DeclarationList, RuleGrammar::RelativeSelectors);
    } else {
      tree_.nodes[id].kind = NodeKind::BogusRule;
      if (kind() == TokenKind::Semicolon) ++pos_;
      const std::uint32_t first = tree_.nodes[id].first_token;
      const Span at =
          pos_ > first ? Span{t_[first].start, t_[pos_ - 1].end} : Span::empty_at(t_[first].start);
      diagnose("this rule has no block", at);
    }
    close(id);
  }

  void rule_list(ListContext context, bool inside_block) {
    while (true) {
      const TokenKind k = kind();
      if (k == TokenKind::Eof) return;
      if (k == TokenKind::RightBrace && inside_block) return;
      if ((k == TokenKind::Cdo || k == TokenKind::Cdc) && context == ListContext::TopRules) {
        leaf();
      } else if (context == ListContext::TopRules && lone_byte_order_mark()) {
        // A sheet that holds nothing but a byte-order mark has no rule to read; the mark
        // stays a token of its own (readers report it) instead of a rule without a block.
        leaf();
      } else if (k == TokenKind::AtKeyword) {
        at_rule(context, inside_block);
      } else if (k == TokenKind::RightBrace) {
        // Only a list outside any block sees a stray `}`.
        const NodeId id = open(NodeKind::Bogus);
        diagnose("this `}` closes nothing", t_[pos_].text());
        ++pos_;
        close(id);
      } else {
        qualified_rule(context, inside_block);
      }
    }
  }

  // The current token is the byte-order mark at the very start, and nothing follows it.
  bool lone_byte_order_mark() const {
    return kind() == TokenKind::Ident && t_[pos_].start == 0 && text(pos_) == "\xEF\xBB\xBF" &&
           kind(pos_ + 1) == TokenKind::Eof;
  }

  bool custom_property(std::uint32_t i) const {
    const std::string_view raw = text(i);
    if (raw.starts_with("--")) return true;
    if (raw.find('\\') == std::string_view::npos) return false;
    return token_name(tree_.source, t_[i]).starts_with("--");
  }

  void declaration_item() {
    const Checkpoint c = checkpoint();
    const std::uint32_t name = pos_;
    const NodeId item = open(NodeKind::DeclarationItem);
    const NodeId decl = open(NodeKind::Declaration);
    const NodeId prop = open(NodeKind::Property);
    leaf();
    ++pos_;  // the colon
    const NodeId value = open(NodeKind::Value);
    bool brace = false;
    const bool custom = custom_property(name);
    components(bit(TokenKind::Semicolon) | bit(TokenKind::RightBrace), true,
               custom ? nullptr : &brace);
    close(value);
    if (brace) {
      close(prop);
      rollback(c);
      qualified_rule(ListContext::Declarations, in_block_);
      return;
    }
    wrap(value, value_faults(tree_, prop + 1, value));
    close(prop);
    if (kind() == TokenKind::Delim && important_follows()) {
      const NodeId imp = open(NodeKind::Important);
      leaf();
      leaf();
      close(imp);
    }
    close(decl);
    if (kind() == TokenKind::Semicolon) ++pos_;
    close(item);
  }

  void declaration_list(bool inside_block) {
    const bool outer = in_block_;
    const RuleGrammar outer_rules = rules_;
    in_block_ = inside_block;
    rules_ = RuleGrammar::RelativeSelectors;
    while (true) {
      const TokenKind k = kind();
      if (k == TokenKind::Eof) break;
      if (k == TokenKind::RightBrace) {
        if (inside_block) break;
        const NodeId id = open(NodeKind::BogusDeclarationItem);
        diagnose("this `}` closes nothing", t_[pos_].text());
        ++pos_;
        close(id);
      } else if (k == TokenKind::Semicolon) {
        leaf(NodeKind::EmptyItem);
      } else if (k == TokenKind::AtKeyword) {
        at_rule(ListContext::Declarations, inside_block);
      } else if (k == TokenKind::Ident && kind(pos_ + 1) == TokenKind::Colon) {
        declaration_item();
      } else {
        qualified_rule(ListContext::Declarations, inside_block);
      }
    }
    in_block_ = outer;
    rules_ = outer_rules;
  }

  Tree& tree_;
  const std::vector<Token>& t_;
  std::vector<NodeId> stack_;
  std::vector<NodeId> last_child_;  // the last child so far of each open node on `stack_`
  std::uint32_t pos_ = 0;
  std::uint32_t level_ = 0;
  bool in_block_ = false;
  RuleGrammar rules_ = RuleGrammar::Selectors;  // how the current list's rules read preludes
};

Tree start(std::string_view source) {
  Tree tree;
  tree.source = source.substr(0, text::span::saturate(source.size()));
  tree.tokens = tokenize(source).tokens;
  return tree;
}

}  // namespace

Tree parse_stylesheet(std::string_view source) {
  Tree tree = start(source);
  Parser(tree).stylesheet();
  return tree;
}

Tree parse_declaration_list(std::string_view source) {
  Tree tree = start(source);
  Parser(tree).declaration_list_root();
  return tree;
}

Tree parse_rule_list(std::string_view source) {
  Tree tree = start(source);
  Parser(tree).rule_list_root();
  return tree;
}

Tree parse_component_values(std::string_view source) {
  Tree tree = start(source);
  Parser(tree).component_list_root();
  return tree;
}

}  // namespace nolda::css::syntax
