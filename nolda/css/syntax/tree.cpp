#include "nolda/css/syntax/tree.hpp"

#include <fmt/format.h>

namespace nolda::css::syntax {

const char* to_wire(NodeKind kind) {
  switch (kind) {
    case NodeKind::Stylesheet:
      return "stylesheet";
    case NodeKind::RuleList:
      return "rule-list";
    case NodeKind::QualifiedRule:
      return "qualified-rule";
    case NodeKind::AtRule:
      return "at-rule";
    case NodeKind::Prelude:
      return "prelude";
    case NodeKind::Block:
      return "block";
    case NodeKind::DeclarationList:
      return "declaration-list";
    case NodeKind::DeclarationItem:
      return "declaration-item";
    case NodeKind::Declaration:
      return "declaration";
    case NodeKind::Property:
      return "property";
    case NodeKind::Value:
      return "value";
    case NodeKind::Important:
      return "important";
    case NodeKind::EmptyItem:
      return "empty-item";
    case NodeKind::SimpleBlock:
      return "simple-block";
    case NodeKind::Function:
      return "function";
    case NodeKind::ComponentToken:
      return "token";
    case NodeKind::ComponentList:
      return "component-list";
    case NodeKind::BogusRule:
      return "bogus-rule";
    case NodeKind::BogusDeclarationItem:
      return "bogus-declaration-item";
    case NodeKind::BogusProperty:
      return "bogus-property";
    case NodeKind::BogusBlock:
      return "bogus-block";
    case NodeKind::Bogus:
      return "bogus";
    case NodeKind::BogusSelector:
      return "bogus-selector";
    case NodeKind::BogusSubSelector:
      return "bogus-sub-selector";
    case NodeKind::BogusPseudoClass:
      return "bogus-pseudo-class";
    case NodeKind::BogusPseudoElement:
      return "bogus-pseudo-element";
    case NodeKind::BogusAtRule:
      return "bogus-at-rule";
    case NodeKind::BogusLayer:
      return "bogus-layer";
    case NodeKind::BogusPageSelectorPseudo:
      return "bogus-page-selector-pseudo";
    case NodeKind::BogusPropertyValue:
      return "bogus-property-value";
    case NodeKind::BogusMediaQuery:
      return "bogus-media-query";
    case NodeKind::BogusScopeRange:
      return "bogus-scope-range";
    case NodeKind::BogusDocumentMatcher:
      return "bogus-document-matcher";
    case NodeKind::BogusCustomIdentifier:
      return "bogus-custom-identifier";
    case NodeKind::BogusKeyframesName:
      return "bogus-keyframes-name";
    case NodeKind::BogusKeyframesItem:
      return "bogus-keyframes-item";
    case NodeKind::BogusUnicodeRange:
      return "bogus-unicode-range";
  }
  return "bogus";
}

std::vector<NodeId> Tree::children(NodeId id) const {
  std::vector<NodeId> out;
  for (NodeId c = nodes[id].first_child; c != kNoNode; c = nodes[c].next_sibling) out.push_back(c);
  return out;
}

std::optional<std::string> check_invariants(const Tree& tree) {
  if (tree.nodes.empty()) return std::string("the tree has no root");
  if (tree.nodes[0].parent != kNoNode) return std::string("the root has a parent");
  const std::size_t size = tree.source.size();
  // In pre-order, a node's successor in the arena is its first child, else its next
  // sibling, else the next sibling of the nearest ancestor that has one.
  for (NodeId id = 0; id < tree.nodes.size(); ++id) {
    const Node& n = tree.nodes[id];
    if (n.end_token < n.first_token || n.end_token > tree.tokens.size())
      return fmt::format("node {} has a token run outside the tokens", id);
    if (!tree.range(id).fits(size) || !tree.full(id).fits(size))
      return fmt::format("node {} has a range outside the source", id);
    std::uint32_t at = n.first_token;
    NodeId expected = id + 1;
    for (NodeId c = n.first_child; c != kNoNode; c = tree.nodes[c].next_sibling) {
      if (c >= tree.nodes.size()) return fmt::format("node {} links to a missing node", id);
      const Node& child = tree.nodes[c];
      if (child.parent != id) return fmt::format("node {} has a child with another parent", id);
      if (child.depth != n.depth + 1) return fmt::format("node {} has a badly deep child", id);
      if (c != expected) return fmt::format("node {} is not in pre-order", c);
      if (child.first_token < at || child.end_token > n.end_token)
        return fmt::format("node {} has tokens outside its parent or out of order", c);
      at = child.end_token;
      // The next child comes after this child's whole subtree.
      NodeId last = c;
      while (true) {
        NodeId k = tree.nodes[last].first_child;
        if (k == kNoNode) break;
        while (tree.nodes[k].next_sibling != kNoNode) k = tree.nodes[k].next_sibling;
        last = k;
      }
      expected = last + 1;
    }
  }
  std::size_t linked = 0;
  for (NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (id > 0 && tree.nodes[id].parent == kNoNode) return fmt::format("node {} has no parent", id);
    for (NodeId c = tree.nodes[id].first_child; c != kNoNode; c = tree.nodes[c].next_sibling) {
      if (++linked >= tree.nodes.size()) return std::string("the child links form a cycle");
    }
  }
  // Every node but the root is reached from its parent exactly once.
  if (linked != tree.nodes.size() - 1)
    return fmt::format("{} nodes are linked as children of {} non-root nodes", linked,
                       tree.nodes.size() - 1);
  for (const Diagnostic& d : tree.diagnostics) {
    if (!d.span.fits(size)) return fmt::format("diagnostic span outside the source: {}", d.message);
  }
  return std::nullopt;
}

}  // namespace nolda::css::syntax
