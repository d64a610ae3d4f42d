#include "nolda/css/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/parse.hpp"
#include "nolda/css/syntax/preludes.hpp"
#include "nolda/css/syntax/tree.hpp"
#include "nolda/text/lines.hpp"

namespace nolda::css::model {
namespace {

using syntax::kNoNode;
using syntax::NodeId;
using syntax::NodeKind;
using syntax::TokenKind;
using syntax::Tree;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A span whose end is never before its start.
Span ordered(Span s) { return s.end < s.start ? Span::empty_at(s.start) : s; }

Span trimmed(const Tree& tree, NodeId id) { return ordered(tree.range(id)); }

// Bogus kinds that stand for a rule, a block, a property, an unreadable stretch or a part of
// a prelude or value that does not fit its grammar. A stray stretch in a declaration list
// (`BogusDeclarationItem`) is left to the parser's own finding; the rules around it still
// read.
bool not_understood(NodeKind kind) {
  switch (kind) {
    case NodeKind::BogusRule:
    case NodeKind::BogusProperty:
    case NodeKind::BogusBlock:
    case NodeKind::Bogus:
    case NodeKind::BogusSelector:
    case NodeKind::BogusSubSelector:
    case NodeKind::BogusPseudoClass:
    case NodeKind::BogusPseudoElement:
    case NodeKind::BogusAtRule:
    case NodeKind::BogusLayer:
    case NodeKind::BogusPageSelectorPseudo:
    case NodeKind::BogusPropertyValue:
    case NodeKind::BogusMediaQuery:
    case NodeKind::BogusScopeRange:
    case NodeKind::BogusDocumentMatcher:
    case NodeKind::BogusCustomIdentifier:
    case NodeKind::BogusKeyframesName:
    case NodeKind::BogusKeyframesItem:
    case NodeKind::BogusUnicodeRange:
      return true;
    case NodeKind::BogusDeclarationItem:
    case NodeKind::Stylesheet:
    case NodeKind::RuleList:
    case NodeKind::QualifiedRule:
    case NodeKind::AtRule:
    case NodeKind::Prelude:
    case NodeKind::Block:
    case NodeKind::DeclarationList:
    case NodeKind::DeclarationItem:
    case NodeKind::Declaration:
    case NodeKind::Property:
    case NodeKind::Value:
    case NodeKind::Important:
    case NodeKind::EmptyItem:
    case NodeKind::SimpleBlock:
    case NodeKind::Function:
    case NodeKind::ComponentToken:
    case NodeKind::ComponentList:
      return false;
  }
  return false;
}

// The white space character that starts at `text[i]` (its byte length), or 0.
std::size_t space_at(std::string_view text, std::size_t i) {
  const utf8::Decoded d = utf8::decode_at(text, i);
  return utf8::is_unicode_whitespace(d.code_point) ? d.length : 0;
}

// The white space character that ends just before `text[end]` (its byte length), or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (space_at(text, end - len) == len) return len;
  }
  return 0;
}

// The selector of the block whose brace block is `block`: the text from the rule's first
// byte to the `{`, without a leading byte-order mark and without white space at either end.
Span selector_of(const Tree& tree, NodeId block) {
  const Span body = trimmed(tree, block);
  // The rule is the outermost ancestor that ends where the block ends, stopping at lists.
  NodeId taken = block;
  for (NodeId up = tree.node(block).parent; up != kNoNode; up = tree.node(up).parent) {
    const syntax::Node& n = tree.node(up);
    if (syntax::is_list(n.kind) || ordered(tree.range(up)).end != body.end) break;
    taken = up;
  }
  const ByteOffset rule_start = trimmed(tree, taken).start;
  if (rule_start > body.start) return Span::empty_at(rule_start);
  if (!model::is_char_boundary(tree.source, rule_start) ||
      !model::is_char_boundary(tree.source, body.start))
    return Span::empty_at(rule_start);
  std::size_t start = rule_start;
  std::size_t end = body.start;
  const std::string_view text = tree.source;
  if (end - start >= 3 && text.substr(start, 3) == kByteOrderMark) start += 3;
  while (start < end) {
    const std::size_t len = space_at(text.substr(0, end), start);
    if (len == 0) break;
    start += len;
  }
  while (end > start) {
    const std::size_t len = space_before(text.substr(start, end - start), end - start);
    if (len == 0) break;
    end -= len;
  }
  if (start == end) return Span::empty_at(body.start);
  return Span{static_cast<ByteOffset>(start), static_cast<ByteOffset>(end)};
}

// Some node from the rule (the block's parent) up to the root starts with a `{` token.
bool nested_block(const Tree& tree, NodeId block) {
  for (NodeId up = tree.node(block).parent; up != kNoNode; up = tree.node(up).parent) {
    const syntax::Token* first = tree.token_of(up);
    if (first != nullptr && first->kind == TokenKind::LeftBrace) return true;
  }
  return false;
}

NodeId first_child_of_kind(const Tree& tree, NodeId id, NodeKind kind) {
  for (NodeId c = tree.node(id).first_child; c != kNoNode; c = tree.node(c).next_sibling)
    if (tree.node(c).kind == kind) return c;
  return kNoNode;
}

// The declaration of a declaration item, when it is a name, a colon and a value.
std::optional<Declaration> declaration_of(const Tree& tree, NodeId item) {
  const NodeId decl = tree.node(item).first_child;
  if (decl == kNoNode || tree.node(decl).kind != NodeKind::Declaration) return std::nullopt;
  const NodeId property = tree.node(decl).first_child;
  if (property == kNoNode || tree.node(property).kind != NodeKind::Property) return std::nullopt;
  const NodeId name = tree.node(property).first_child;
  if (name == kNoNode) return std::nullopt;
  const NodeId value = first_child_of_kind(tree, property, NodeKind::Value);
  if (value == kNoNode) return std::nullopt;

  Declaration d;
  d.span = trimmed(tree, decl);
  d.name = trimmed(tree, name);
  d.value = trimmed(tree, value);
  // An empty value sits at the token after it, which may lie past the trivia that ends
  // the declaration (`color: ;`): keep it inside the declaration, at its end at most.
  if (d.value.empty() && d.value.start > d.span.end) d.value = Span::empty_at(d.span.end);
  d.statement = trimmed(tree, item);
  d.extent = ordered(tree.full(item));
  const std::optional<std::uint32_t> last = tree.node(item).last_token();
  d.terminated = last && tree.tokens[*last].kind == TokenKind::Semicolon;
  return d;
}

bool ends_item(TokenKind kind) {
  return kind == TokenKind::Semicolon || kind == TokenKind::LeftBrace ||
         kind == TokenKind::RightBrace;
}

// The at-rule node `id`: its head, its block and how it ends.
AtRule at_rule_of(const Tree& tree, NodeId id) {
  const syntax::Node& rule = tree.node(id);
  AtRule at;
  // The head starts after the `;`, `{` or `}` before the rule: a `<!--` or `-->` between
  // belongs to it.
  std::uint32_t before = rule.first_token;
  while (before > 0 && !ends_item(tree.tokens[before - 1].kind)) --before;
  const ByteOffset start = before > 0 ? tree.tokens[before - 1].end : 0;
  ByteOffset end = trimmed(tree, id).end;
  const NodeId prelude = first_child_of_kind(tree, id, NodeKind::Prelude);
  if (prelude != kNoNode && tree.node(prelude).end_token < tree.tokens.size())
    end = tree.tokens[tree.node(prelude).end_token].start;
  at.head = ordered(Span{start, end});
  at.block = Span::empty_at(at.head.end);
  if (const NodeId block = first_child_of_kind(tree, id, NodeKind::Block); block != kNoNode) {
    const syntax::Node& b = tree.node(block);
    at.block = trimmed(tree, block);
    // The block took its own `}` when one token follows its list.
    const NodeId list = b.first_child;
    at.closed = list != kNoNode && b.end_token == tree.node(list).end_token + 1 &&
                tree.tokens[b.end_token - 1].kind == TokenKind::RightBrace;
  } else {
    const std::optional<std::uint32_t> last = rule.last_token();
    at.terminated = last && tree.tokens[*last].kind == TokenKind::Semicolon;
  }
  return at;
}

// The at-rules around the rule of `block` (a Block node), outermost first, as indices into
// `at_rule_nodes`, the at-rule nodes in increasing order.
std::vector<std::uint32_t> at_rules_around(const Tree& tree, NodeId block,
                                           const std::vector<NodeId>& at_rule_nodes) {
  std::vector<std::uint32_t> out;
  const NodeId rule = tree.node(block).parent;
  if (rule == kNoNode) return out;
  for (NodeId up = tree.node(rule).parent; up != kNoNode; up = tree.node(up).parent) {
    if (tree.node(up).kind != NodeKind::AtRule) continue;
    const auto at = std::lower_bound(at_rule_nodes.begin(), at_rule_nodes.end(), up);
    out.push_back(static_cast<std::uint32_t>(at - at_rule_nodes.begin()));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

Block block_of(const Tree& tree, NodeId list) {
  const NodeId block = tree.node(list).parent;
  Block b;
  b.body = trimmed(tree, block);
  b.selector = selector_of(tree, block);
  b.nested = nested_block(tree, block);
  for (NodeId c = tree.node(list).first_child; c != kNoNode; c = tree.node(c).next_sibling) {
    if (tree.node(c).kind != NodeKind::DeclarationItem) continue;
    if (std::optional<Declaration> d = declaration_of(tree, c)) b.declarations.push_back(*d);
  }
  return b;
}

// A declaration list that makes a block: the contents of a rule's brace block.
bool makes_block(const Tree& tree, NodeId id) {
  const syntax::Node& n = tree.node(id);
  return n.kind == NodeKind::DeclarationList && n.parent != kNoNode &&
         tree.node(n.parent).kind == NodeKind::Block;
}

ParseOutcome<Stylesheet> read(std::string&& source) {
  Scanned scanned = scan(source);
  ParseOutcome<Stylesheet> out;
  out.diagnostics = text::lines::with_lines(std::move(scanned.diagnostics), source);
  Stylesheet sheet;
  sheet.source = std::move(source);
  sheet.blocks = std::move(scanned.blocks);
  sheet.at_rules = std::move(scanned.at_rules);
  sheet.clean = true;
  for (const Diagnostic& d : out.diagnostics)
    if (d.is_error()) sheet.clean = false;
  out.value = std::move(sheet);
  return out;
}

}  // namespace

Scanned scan(std::string_view source) {
  Scanned out;
  if (source.size() > text::parse::kMaxSourceBytes) {
    out.diagnostics.push_back(
        Diagnostic{text::parse::too_large_message("stylesheet", source.size()), std::nullopt,
                   Span::empty_at(0), Severity::Error});
    return out;
  }
  const Tree tree = syntax::parse_stylesheet(source);
  for (const Diagnostic& d : tree.diagnostics)
    out.diagnostics.push_back(
        Diagnostic{d.message, std::nullopt, ordered(d.span), Severity::Error});
  if (source.size() >= 3 && source.substr(0, 3) == kByteOrderMark)
    out.diagnostics.push_back(Diagnostic{std::string(model::kByteOrderMarkMessage), std::nullopt,
                                         Span::empty_at(0), Severity::Warning});
  // The at-rule nodes in the order of `out.at_rules`, which is increasing: the walk meets an
  // at-rule before the blocks inside it. One entry per at-rule, not one per node.
  std::vector<NodeId> at_rule_nodes;
  syntax::walk(tree, [&](NodeId id) {
    const NodeKind kind = tree.node(id).kind;
    if (not_understood(kind)) {
      out.diagnostics.push_back(Diagnostic{std::string(model::kNotUnderstoodMessage), std::nullopt,
                                           trimmed(tree, id), Severity::Error});
    } else if (kind == NodeKind::AtRule) {
      at_rule_nodes.push_back(id);
      out.at_rules.push_back(at_rule_of(tree, id));
    } else if (makes_block(tree, id)) {
      out.blocks.push_back(block_of(tree, id));
      out.blocks.back().at_rules = at_rules_around(tree, tree.node(id).parent, at_rule_nodes);
    }
  });
  for (const Block& b : out.blocks) {
    for (const Declaration& d : b.declarations) {
      if (!d.value.empty()) continue;
      const std::string_view name = model::Stylesheet::text_at(source, d.name);
      // A custom property may hold nothing at all (`--x: ;` is valid CSS and frameworks
      // write it to declare a hook), so for one the finding is only a warning and the read
      // stays clean; any other property without a value is an error.
      const Severity severity = name.starts_with("--") ? Severity::Warning : Severity::Error;
      out.diagnostics.push_back(
          Diagnostic{model::no_value_message(name), std::nullopt, d.span, severity});
    }
  }
  return out;
}

bool is_char_boundary(std::string_view source, std::size_t offset) {
  if (offset > source.size()) return false;
  // Inside a character when a well-formed character starting up to three bytes earlier
  // reaches past `offset`. Characters never overlap, so the first lead byte found decides.
  for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
    const std::size_t at = offset - back;
    const auto b = static_cast<unsigned char>(source[at]);
    if ((b & 0xC0) == 0x80) continue;
    return utf8::sequence_length(source, at) <= back;
  }
  return true;
}

std::optional<std::string> head_text(const Stylesheet& sheet, const AtRule& rule) {
  const std::string_view head = sheet.text_at(rule.head);
  std::string text;
  if (rule.terminated) {
    text = std::string(utf8::trim_unicode_whitespace(head));
  } else if (rule.closed) {
    text = syntax::preludes::comments_as_spaces(head);
  }
  if (!text.starts_with('@')) return std::nullopt;
  return text;
}

std::vector<std::string> layer_order(const Stylesheet& sheet) {
  std::vector<std::string> layers;
  for (const AtRule& rule : sheet.at_rules) {
    const std::optional<std::string> head = head_text(sheet, rule);
    if (!head) continue;
    const syntax::preludes::AtRuleParts parts = syntax::preludes::at_rule_parts(*head);
    if (parts.name != "layer") continue;
    // A block naming several layers is no layer block.
    if (rule.closed && parts.rest.find(',') != std::string_view::npos) continue;
    std::size_t from = 0;
    while (from <= parts.rest.size()) {
      std::size_t comma = parts.rest.find(',', from);
      if (comma == std::string_view::npos) comma = parts.rest.size();
      const std::string_view name =
          utf8::trim_unicode_whitespace(parts.rest.substr(from, comma - from));
      if (!name.empty() && name.find('.') == std::string_view::npos &&
          std::find(layers.begin(), layers.end(), name) == layers.end()) {
        layers.emplace_back(name);
      }
      from = comma + 1;
    }
  }
  return layers;
}

std::string no_value_message(std::string_view name) {
  return fmt::format("the declaration `{}` has no value", name);
}

ParseOutcome<Stylesheet> Stylesheet::parse(std::string&& source) { return read(std::move(source)); }

ParseOutcome<Stylesheet> Stylesheet::parse(std::string_view source) {
  return read(std::string(source));
}

std::string_view Stylesheet::text_at(std::string_view source, Span span) {
  if (span.start > span.end || span.end > source.size()) return {};
  if (!is_char_boundary(source, span.start) || !is_char_boundary(source, span.end)) return {};
  return source.substr(span.start, span.end - span.start);
}

}  // namespace nolda::css::model
