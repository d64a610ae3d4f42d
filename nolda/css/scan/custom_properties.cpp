#include "nolda/css/scan/custom_properties.hpp"

#include <map>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/identifier.hpp"
#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::scan {

namespace syn = nolda::css::syntax;

namespace {

// One past the last node of the subtree of `id` (the arena is in pre-order).
syn::NodeId subtree_end(const syn::Tree& tree, syn::NodeId id) {
  const std::uint16_t depth = tree.node(id).depth;
  syn::NodeId end = id + 1;
  while (end < tree.nodes.size() && tree.node(end).depth > depth) ++end;
  return end;
}

// True when node `n` (at or after `root` in the arena) lies in the subtree of `root`.
bool in_subtree(const syn::Tree& tree, syn::NodeId root, syn::NodeId n) {
  if (n >= tree.nodes.size()) return false;
  return n == root || tree.node(n).depth > tree.node(root).depth;
}

bool is_identifier(const syn::Tree& tree, syn::NodeId id) {
  if (tree.node(id).kind != syn::NodeKind::ComponentToken) return false;
  const syn::Token* t = tree.token_of(id);
  return t != nullptr && t->kind == syn::TokenKind::Ident;
}

bool is_custom_name(std::string_view name) { return name.size() >= 2 && name.starts_with("--"); }

bool is_property_at_rule(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  if (n.kind != syn::NodeKind::AtRule || n.first_child == syn::kNoNode) return false;
  const syn::Token* t = tree.token_of(n.first_child);
  return t != nullptr && t->kind == syn::TokenKind::AtKeyword &&
         ascii::equals_ci(syn::token_name(tree.source, *t), "property");
}

}  // namespace

bool is_var_function(const syn::Tree& tree, syn::NodeId id) {
  const auto name = function_name(tree, id);
  return name && *name == "var";
}

void custom_property_names_inside(const syn::Tree& tree, syn::NodeId id,
                                  std::vector<std::string>& out) {
  const syn::NodeId end = subtree_end(tree, id);
  for (syn::NodeId v = id; v < end; ++v) {
    if (!is_var_function(tree, v)) continue;
    const syn::NodeId var_end = subtree_end(tree, v);
    for (syn::NodeId n = v; n < var_end; ++n) {
      if (!is_identifier(tree, n)) continue;
      std::string name = syntax::identifier::decode(tree.text_of(n));
      if (is_custom_name(name)) out.push_back(std::move(name));
    }
  }
}

// The same names as `custom_property_names_inside`, as a set, in one pass: every name the
// nested `var()`s of a `var()` would add again already lies in the outer one's subtree, so
// the walk takes each outermost `var()`'s identifiers and skips past it. Callers that only
// need the distinct names use this to stay linear on deeply nested fallbacks.
void custom_property_names_inside(const syn::Tree& tree, syn::NodeId id,
                                  std::set<std::string>& out) {
  const syn::NodeId end = subtree_end(tree, id);
  syn::NodeId v = id;
  while (v < end) {
    if (!is_var_function(tree, v)) {
      ++v;
      continue;
    }
    const syn::NodeId var_end = subtree_end(tree, v);
    for (syn::NodeId n = v; n < var_end; ++n) {
      if (!is_identifier(tree, n)) continue;
      std::string name = syntax::identifier::decode(tree.text_of(n));
      if (is_custom_name(name)) out.insert(std::move(name));
    }
    v = var_end;
  }
}

std::optional<std::string> declared_custom_property_name(const syn::Tree& tree,
                                                         syn::NodeId property) {
  // Both searches stop at the first hit instead of measuring the subtree first: a
  // consumer asks this once per `var()` above which the property sits, so a long value
  // must not be walked each time.
  std::optional<std::string> name;
  for (syn::NodeId n = property; in_subtree(tree, property, n); ++n)
    if (is_identifier(tree, n)) {
      name = syntax::identifier::decode(tree.text_of(n));
      break;
    }
  if (!name || !ascii::equals_ci(*name, "initial-value")) return name;
  // The descriptor belongs to the property the nearest `@property` rule registers.
  for (syn::NodeId a = tree.node(property).parent; a != syn::kNoNode; a = tree.node(a).parent) {
    if (!is_property_at_rule(tree, a)) continue;
    for (syn::NodeId n = a; in_subtree(tree, a, n); ++n) {
      if (!is_identifier(tree, n)) continue;
      std::string registered = syntax::identifier::decode(tree.text_of(n));
      if (registered.starts_with("--")) return registered;
    }
    break;
  }
  return name;
}

std::vector<std::string> referenced_custom_properties(std::string_view text) {
  const syn::Tree tree = syn::parse_stylesheet(text);
  std::set<std::string> names;
  custom_property_names_inside(tree, 0, names);
  return {names.begin(), names.end()};
}

std::set<std::string> custom_properties_reachable_from_a_fetch(const syn::Tree& tree,
                                                               const std::set<std::string>& seeds) {
  // What each declared name's values reference, over every declaration of that name.
  // Only the closure matters, not the order names are visited in, so each entry is a set.
  std::map<std::string, std::set<std::string>> references;
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (tree.node(id).kind != syn::NodeKind::Property) continue;
    auto declared = declared_custom_property_name(tree, id);
    if (!declared) continue;
    custom_property_names_inside(tree, id, references[*declared]);
  }

  std::set<std::string> result = seeds;
  std::vector<std::string> work(seeds.begin(), seeds.end());
  std::set<std::string> inside;
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (!is_image_function(tree, id)) continue;
    // Image functions nested in this one hold no names it does not already hold.
    custom_property_names_inside(tree, id, inside);
    id = subtree_end(tree, id) - 1;
  }
  for (const auto& name : inside)
    if (result.insert(name).second) work.push_back(name);
  // A name is pushed only when it first enters the set, so cycles end.
  while (!work.empty()) {
    const std::string name = std::move(work.back());
    work.pop_back();
    const auto entry = references.find(name);
    if (entry == references.end()) continue;
    for (const auto& next : entry->second)
      if (result.insert(next).second) work.push_back(next);
  }
  return result;
}

std::set<std::string> custom_properties_consumed_as_text(const syn::Tree& tree) {
  std::set<std::string> result;
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (!is_var_function(tree, id)) continue;
    bool consumed = false;
    for (syn::NodeId a = tree.node(id).parent; a != syn::kNoNode; a = tree.node(a).parent) {
      if (is_image_function(tree, a) || is_url_node(tree, a)) break;
      if (tree.node(a).kind == syn::NodeKind::Property) {
        const auto declared = declared_custom_property_name(tree, a);
        consumed = !(declared && is_custom_name(*declared));
        break;
      }
    }
    if (!consumed) continue;
    custom_property_names_inside(tree, id, result);
    // Every name a `var()` nested in this one could add is already in.
    id = subtree_end(tree, id) - 1;
  }
  return result;
}

ProjectionCustomProperties reachable_custom_properties(std::string_view text) {
  const syn::Tree tree = syn::parse_stylesheet(text);
  return {custom_properties_reachable_from_a_fetch(tree, {}),
          custom_properties_consumed_as_text(tree)};
}

}  // namespace nolda::css::scan
