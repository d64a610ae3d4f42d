// The CSS syntax tree: an arena of nodes over the token list.
//
// Every node covers a contiguous run of tokens [first_token, end_token); its trimmed
// range runs from the first token's text to the last token's text, its full range from
// the first token's leading trivia to the last token's trailing trivia. A node with no
// tokens (an empty prelude or value) has an empty range at the start of the token that
// follows it. Children are linked first-child / next-sibling; node 0 is the root
// (`Stylesheet` or whichever entry point built the tree), and nodes are stored in
// pre-order, so a pre-order walk is a walk over the arena by index.
//
// Leaf nodes (`ComponentToken`) wrap one token; what kind of token it is (identifier,
// string, url, ...) is read from the token. Grammar nodes for selectors, media queries
// and other typed preludes will get kinds of their own from `kFirstTypedKind` on; error
// recovery kinds are grouped from `kFirstBogusKind` on so a consumer can tell them apart
// with `is_bogus`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/css/syntax/tokenizer.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/text/span.hpp"

namespace nolda::css::syntax {

enum class NodeKind : std::uint16_t {
  // Generic structure.
  Stylesheet = 0,
  RuleList = 1,         // rules only: top-level sheet, top-level grouping at-rules, @keyframes
  QualifiedRule = 2,    // Prelude then Block
  AtRule = 3,           // ComponentToken (the at-keyword), Prelude, then Block when it has one
                        // (its `;` is its last token, not a node)
  Prelude = 4,          // component values before a block
  Block = 5,            // a rule's brace block: `{`, a RuleList or DeclarationList, `}`
  DeclarationList = 6,  // declarations mixed with nested rules and at-rules
  DeclarationItem = 7,  // a Declaration and its optional `;` (the `;` is a token, not a node)
  Declaration = 8,      // a Property, then an Important when there is one
  Property = 9,         // ComponentToken (the name), then Value; the colon is a token between
  Value = 10,           // component values of a declaration (without `!important`)
  Important = 11,       // `!` and `important`
  EmptyItem = 12,       // a lone `;` in a declaration or rule list
  SimpleBlock = 13,     // ( ... ), [ ... ] or { ... } inside component values
  Function = 14,        // function token, arguments, `)`
  ComponentToken = 15,  // one preserved token
  ComponentList = 16,   // a free list of component values (for entry points that read one)

  // Error recovery ("bogus") nodes.
  BogusRule = 0x100,             // a rule that could not be read: no block, or cut at `;`/`}`
  BogusDeclarationItem = 0x101,  // a stray stretch in a declaration list up to `;`
  BogusProperty = 0x102,         // a name that is not followed by a colon
  BogusBlock = 0x103,            // a block or function nested too deeply; its tokens are kept
  Bogus = 0x104,                 // any other unreadable stretch (a stray `}` at the top level)
  // Stretches of a prelude or value that do not fit the grammar of their place. The parser
  // keeps the generic shape and wraps the smallest faulty run of sibling nodes in one of
  // these; the wrapped nodes keep their tokens.
  BogusSelector = 0x105,            // a selector of a list: empty item, dangling combinator, stray
  BogusSubSelector = 0x106,         // a simple selector inside a compound: `.`, `#1`, `[=x]`
  BogusPseudoClass = 0x107,         // `:` with no valid name, or known arguments that do not fit
  BogusPseudoElement = 0x108,       // the same after `::`
  BogusAtRule = 0x109,              // a known at-rule in the wrong shape (block, `;`, prelude)
  BogusLayer = 0x10A,               // a cascade layer name
  BogusPageSelectorPseudo = 0x10B,  // a page selector's pseudo-class other than the four
  BogusPropertyValue = 0x10C,       // a value broken at the syntax level (a stray `)` or `]`)
  BogusMediaQuery = 0x10D,          // one media query of a list
  BogusScopeRange = 0x10E,          // the `(start) to (end)` of `@scope`
  BogusDocumentMatcher = 0x10F,     // one matcher of `@document`
  BogusCustomIdentifier = 0x110,    // a name that must be a (dashed) custom identifier
  BogusKeyframesName = 0x111,       // the name of `@keyframes`
  BogusKeyframesItem = 0x112,       // one keyframe selector (`from`, `to`, `50%`, `entry 10%`)
  BogusUnicodeRange = 0x113,        // one range of a `unicode-range` value
};

inline constexpr std::uint16_t kFirstBogusKind = 0x100;
inline constexpr std::uint16_t kFirstTypedKind = 0x200;

const char* to_wire(NodeKind kind);
inline bool is_bogus(NodeKind kind) {
  const auto k = static_cast<std::uint16_t>(kind);
  return k >= kFirstBogusKind && k < kFirstTypedKind;
}
inline bool is_list(NodeKind kind) {
  return kind == NodeKind::RuleList || kind == NodeKind::DeclarationList ||
         kind == NodeKind::Prelude || kind == NodeKind::Value || kind == NodeKind::ComponentList ||
         kind == NodeKind::Stylesheet;
}

using NodeId = std::uint32_t;
inline constexpr NodeId kNoNode = 0xFFFFFFFFu;

// One node (24 bytes). Its ranges are not stored: `Tree::range` and `Tree::full` read them
// from its first and last tokens.
struct Node {
  NodeKind kind = NodeKind::Bogus;
  std::uint16_t depth = 0;  // 0 for the root
  NodeId parent = kNoNode;
  NodeId first_child = kNoNode;
  NodeId next_sibling = kNoNode;
  std::uint32_t first_token = 0;
  std::uint32_t end_token = 0;  // one past the last token; equal to first_token when empty

  bool operator==(const Node&) const = default;
  bool empty() const { return end_token == first_token; }
  std::optional<std::uint32_t> last_token() const {
    if (empty()) return std::nullopt;
    return end_token - 1;
  }
};

// Deepest nesting of blocks and functions read as structure; anything deeper becomes one
// `BogusBlock` holding its tokens.
inline constexpr std::uint32_t kMaxDepth = 256;

struct Tree {
  std::string_view source;  // borrowed: the text the tree was read from
  std::vector<Token> tokens;
  std::vector<Node> nodes;              // pre-order; node 0 is the root
  std::vector<Diagnostic> diagnostics;  // the parser's own findings, no line numbers

  const Node& node(NodeId id) const { return nodes[id]; }
  const Node& root() const { return nodes[0]; }
  // The node's range, trimmed: from its first token's text to its last token's.
  Span range(NodeId id) const {
    const Node& n = nodes[id];
    if (n.empty()) return Span::empty_at(empty_at(n));
    return Span{tokens[n.first_token].start, tokens[n.end_token - 1].end};
  }
  // The node's full range: `range` with the first token's leading and the last token's
  // trailing trivia.
  Span full(NodeId id) const {
    const Node& n = nodes[id];
    if (n.empty()) return Span::empty_at(empty_at(n));
    return Span{tokens[n.first_token].full_start, tokens[n.end_token - 1].full_end};
  }
  std::string_view text(Span s) const { return source.substr(s.start, s.length()); }
  std::string_view text_of(NodeId id) const { return text(range(id)); }
  // The token a ComponentToken leaf wraps (or the first token of any non-empty node).
  const Token* token_of(NodeId id) const {
    const Node& n = nodes[id];
    return n.empty() ? nullptr : &tokens[n.first_token];
  }
  // Child node ids in order.
  std::vector<NodeId> children(NodeId id) const;

 private:
  // Where a node without tokens lies: at the start of the token that follows it.
  ByteOffset empty_at(const Node& n) const {
    if (n.first_token < tokens.size()) return tokens[n.first_token].start;
    return tokens.empty() ? 0 : tokens.back().start;
  }
};

// Calls `f(id)` for every node in pre-order (a node before its children, children in order).
template <class F>
void walk(const Tree& tree, F&& f) {
  for (NodeId id = 0; id < tree.nodes.size(); ++id) f(id);
}

// Empty when the tree's links and ranges are consistent: parents and siblings agree, the
// arena is in pre-order, children's tokens lie inside their parent's in order, ranges fit
// the source; else a sentence about the first breach.
std::optional<std::string> check_invariants(const Tree& tree);

// Builds the ranges of a node from its tokens (used by the parser).
}  // namespace nolda::css::syntax
