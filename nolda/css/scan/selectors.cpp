#include "nolda/css/scan/selectors.hpp"

#include <cstdint>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/scan/keyframes.hpp"
#include "nolda/css/syntax/identifier.hpp"
#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::scan {

namespace syn = nolda::css::syntax;

namespace {

// Functional pseudo-classes and pseudo-elements whose arguments are selectors.
bool takes_selectors(std::string_view name) {
  for (std::string_view f : {"not", "is", "where", "has", "matches", "any", "-webkit-any",
                             "-moz-any", "host", "host-context", "slotted", "cue"})
    if (ascii::equals_ci(name, f)) return true;
  return false;
}
bool is_nth(std::string_view name) {
  for (std::string_view f : {"nth-child", "nth-last-child"})
    if (ascii::equals_ci(name, f)) return true;
  return false;
}

// Reads the selectors written as the component values of one prelude (or of a selector
// argument), reporting type selectors and simple pseudo-classes in order. The generic tree
// has no selector nodes, so this follows the selector grammar over the component tokens:
// a type selector is an identifier that starts a compound selector and is not followed by
// a `|` namespace bar, nor preceded by one.
class SelectorReader {
 public:
  SelectorReader(const syn::Tree& tree, std::vector<TypeSelector>* types,
                 std::vector<TypeSelector>* pseudo)
      : tree_(tree), types_(types), pseudo_(pseudo) {}

  void read_list(syn::NodeId parent) { read_items(tree_.children(parent), 0); }

 private:
  const syn::Token* token(syn::NodeId id) const {
    return tree_.node(id).kind == syn::NodeKind::ComponentToken ? tree_.token_of(id) : nullptr;
  }
  bool is_kind(syn::NodeId id, syn::TokenKind k) const {
    const syn::Token* t = token(id);
    return t != nullptr && t->kind == k;
  }
  bool is_delim(syn::NodeId id, std::string_view d) const {
    return is_kind(id, syn::TokenKind::Delim) && tree_.text_of(id) == d;
  }
  // No whitespace or comment between two neighbouring items.
  bool adjacent(syn::NodeId a, syn::NodeId b) const {
    return tree_.range(a).end == tree_.range(b).start;
  }
  bool whitespace_between(syn::NodeId a, syn::NodeId b) const {
    const ByteOffset from = tree_.range(a).end;
    const ByteOffset to = tree_.range(b).start;
    if (to <= from) return false;
    return syn::has_whitespace(tree_.source, Span{from, to});
  }

  void report_type(syn::NodeId ident) {
    if (types_ == nullptr) return;
    types_->push_back({syntax::identifier::decode(tree_.text_of(ident)), tree_.range(ident)});
  }

  void read_function_arguments(syn::NodeId fn) {
    const syn::Token* t = tree_.token_of(fn);
    if (t == nullptr) return;
    const std::string name = syn::token_name(tree_.source, *t);
    const std::vector<syn::NodeId> args = tree_.children(fn);
    if (takes_selectors(name)) {
      read_items(args, 0);
    } else if (is_nth(name)) {
      // `:nth-child(2n+1 of li.x)`: the selectors follow the keyword `of`.
      for (std::size_t i = 0; i < args.size(); ++i)
        if (is_kind(args[i], syn::TokenKind::Ident) &&
            ascii::equals_ci(tree_.text_of(args[i]), "of")) {
          read_items(args, i + 1);
          break;
        }
    }
  }

  void read_items(const std::vector<syn::NodeId>& items, std::size_t from) {
    bool compound_start = true;
    std::size_t i = from;
    while (i < items.size()) {
      const syn::NodeId id = items[i];
      if (i > from && whitespace_between(items[i - 1], id)) compound_start = true;
      const syn::Token* t = token(id);
      auto next_is = [&](std::size_t j, auto pred) {
        return j < items.size() && adjacent(items[j - 1], items[j]) && pred(items[j]);
      };
      auto ident_or_star = [&](syn::NodeId n) {
        return is_kind(n, syn::TokenKind::Ident) || is_delim(n, "*");
      };
      auto bar = [&](syn::NodeId n) { return is_delim(n, "|"); };
      if (t == nullptr) {
        // A block (`[attr]`) or a stray function: neither starts a type selector.
        if (tree_.node(id).kind == syn::NodeKind::Function) read_function_arguments(id);
        compound_start = false;
        ++i;
        continue;
      }
      switch (t->kind) {
        case syn::TokenKind::Ident:
          if (compound_start && next_is(i + 1, bar) && next_is(i + 2, ident_or_star)) {
            i += 3;  // ns|type
          } else {
            if (compound_start) report_type(id);
            ++i;
          }
          compound_start = false;
          break;
        case syn::TokenKind::Delim: {
          const std::string_view d = tree_.text_of(id);
          if (d == "*" || d == "|") {
            if (d == "*" && next_is(i + 1, bar) && next_is(i + 2, ident_or_star)) {
              i += 3;  // *|type
            } else if (d == "|" && next_is(i + 1, ident_or_star)) {
              i += 2;  // |type
            } else {
              ++i;
            }
            compound_start = false;
          } else if (d == ".") {
            i += next_is(i + 1, [&](syn::NodeId n) { return is_kind(n, syn::TokenKind::Ident); })
                     ? 2
                     : 1;
            compound_start = false;
          } else if (d == ">" || d == "+" || d == "~") {
            compound_start = true;
            ++i;
          } else {
            compound_start = false;
            ++i;
          }
          break;
        }
        case syn::TokenKind::Comma:
          compound_start = true;
          ++i;
          break;
        case syn::TokenKind::Colon:
          compound_start = false;
          if (next_is(i + 1, [&](syn::NodeId n) { return is_kind(n, syn::TokenKind::Colon); })) {
            // A pseudo-element: its name, and the selector arguments of `::slotted()`.
            std::size_t j = i + 2;
            if (j < items.size() && adjacent(items[j - 1], items[j])) {
              if (tree_.node(items[j]).kind == syn::NodeKind::Function)
                read_function_arguments(items[j]);
              ++j;
            }
            i = j;
          } else if (next_is(i + 1,
                             [&](syn::NodeId n) { return is_kind(n, syn::TokenKind::Ident); })) {
            const syn::NodeId name = items[i + 1];
            if (pseudo_ != nullptr)
              pseudo_->push_back({syntax::identifier::decode(tree_.text_of(name)),
                                  Span{tree_.range(id).start, tree_.range(name).end}});
            i += 2;
          } else if (next_is(i + 1, [&](syn::NodeId n) {
                       return tree_.node(n).kind == syn::NodeKind::Function;
                     })) {
            read_function_arguments(items[i + 1]);
            i += 2;
          } else {
            ++i;
          }
          break;
        default:
          compound_start = false;
          ++i;
          break;
      }
    }
  }

  const syn::Tree& tree_;
  std::vector<TypeSelector>* types_;
  std::vector<TypeSelector>* pseudo_;
};

// True when the style rule `id` sits directly in the body of a keyframes rule, where its
// prelude holds keyframe selectors (`from`, `50%`), not element selectors.
bool in_keyframes(const syn::Tree& tree, syn::NodeId id) {
  const syn::NodeId list = tree.node(id).parent;
  if (list == syn::kNoNode) return false;
  const syn::NodeId block = tree.node(list).parent;
  if (block == syn::kNoNode || tree.node(block).kind != syn::NodeKind::Block) return false;
  const syn::NodeId rule = tree.node(block).parent;
  return rule != syn::kNoNode && is_keyframes_at_rule(tree, rule);
}

void read_selectors(std::string_view text, std::vector<TypeSelector>* types,
                    std::vector<TypeSelector>* pseudo) {
  const syn::Tree tree = syn::parse_stylesheet(text);
  SelectorReader reader(tree, types, pseudo);
  syn::walk(tree, [&](syn::NodeId id) {
    const syn::Node& n = tree.node(id);
    if (n.kind != syn::NodeKind::Prelude || n.parent == syn::kNoNode) return;
    if (tree.node(n.parent).kind != syn::NodeKind::QualifiedRule) return;
    if (in_keyframes(tree, n.parent)) return;
    reader.read_list(id);
  });
}

}  // namespace

std::vector<TypeSelector> type_selectors(std::string_view text) {
  std::vector<TypeSelector> out;
  read_selectors(text, &out, nullptr);
  return out;
}

std::vector<TypeSelector> pseudo_class_selectors(std::string_view text) {
  std::vector<TypeSelector> out;
  read_selectors(text, nullptr, &out);
  return out;
}

}  // namespace nolda::css::scan
