#include "nolda/css/scan/keyframes.hpp"

#include "nolda/css/syntax/at_rules.hpp"
#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::scan {

namespace syn = nolda::css::syntax;

bool is_keyframes_at_rule(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  if (n.kind != syn::NodeKind::AtRule || n.first_child == syn::kNoNode) return false;
  const syn::Token* keyword = tree.token_of(n.first_child);
  if (keyword == nullptr || keyword->kind != syn::TokenKind::AtKeyword) return false;
  return syn::at_rules::find(syn::token_name(tree.source, *keyword)).contents ==
         syn::at_rules::Contents::Keyframes;
}

std::vector<KeyframesRule> keyframes_rules(std::string_view text) {
  std::vector<KeyframesRule> out;
  const syn::Tree tree = syn::parse_stylesheet(text);
  syn::walk(tree, [&](syn::NodeId id) {
    if (!is_keyframes_at_rule(tree, id)) return;
    // Children: the at-keyword, the prelude, the body. The name is the prelude's first
    // component, whatever the parser made of it.
    syn::NodeId prelude = syn::kNoNode;
    bool has_body = false;
    for (syn::NodeId c = tree.node(id).first_child; c != syn::kNoNode;
         c = tree.node(c).next_sibling) {
      if (tree.node(c).kind == syn::NodeKind::Prelude) prelude = c;
      if (tree.node(c).kind == syn::NodeKind::Block) has_body = true;
    }
    if (prelude == syn::kNoNode || !has_body) return;
    // A name the parser could not accept (`none`, two words) is wrapped in a bogus node; it is
    // still the name as written. Only a block nested too deeply to read is passed over.
    syn::NodeId name = tree.node(prelude).first_child;
    while (name != syn::kNoNode && tree.node(name).kind == syn::NodeKind::BogusBlock)
      name = tree.node(name).next_sibling;
    if (name == syn::kNoNode) return;
    const Span rule = tree.range(id);
    // The rule's first token is the at-keyword, so skip its `@`.
    const ByteOffset start = rule.start + 1 <= rule.end ? rule.start + 1 : rule.start;
    out.push_back(
        {std::string(tree.text_of(name)), Span{start, rule.end < start ? start : rule.end}});
  });
  return out;
}

}  // namespace nolda::css::scan
