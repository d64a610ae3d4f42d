// Which custom properties (`--name`) a stylesheet references through `var()`, which of them
// can carry a value into an image fetch, and which an ordinary property shows as text.
//
// Names are decoded (`syntax::identifier::decode`), case kept, and begin with `--`. Sets are
// ordered byte-wise. Nothing here fails: what the parser could not read contributes
// nothing.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/css/scan/resources.hpp"
#include "nolda/css/syntax/tree.hpp"

namespace nolda::css::scan {

// True for a `var(` function node (name compared after decoding, ASCII case-insensitive).
bool is_var_function(const syntax::Tree& tree, syntax::NodeId id);

// The name a property node declares: its first identifier, decoded (`color`, `--x`). An
// `initial-value` descriptor inside an `@property` rule declares the registered property
// (`@property --brand { initial-value: red }` declares `--brand`). Nothing when the
// subtree holds no identifier.
std::optional<std::string> declared_custom_property_name(const syntax::Tree& tree,
                                                         syntax::NodeId property);

// The custom-property names referenced through `var()` inside the subtree of `id`, in walk
// order; a `var()` nested in another's fallback is visited for both, so names may repeat.
void custom_property_names_inside(const syntax::Tree& tree, syntax::NodeId id,
                                  std::vector<std::string>& out);

// The same names as a set, in one linear pass (nested `var()`s add nothing new to a set).
void custom_property_names_inside(const syntax::Tree& tree, syntax::NodeId id,
                                  std::set<std::string>& out);

// Sorted, distinct names referenced through `var()` anywhere in the stylesheet text.
std::vector<std::string> referenced_custom_properties(std::string_view text);

// The seeds, every custom property referenced inside an image function, and every custom
// property whose declared value those reference, transitively.
std::set<std::string> custom_properties_reachable_from_a_fetch(const syntax::Tree& tree,
                                                               const std::set<std::string>& seeds);

// Names referenced by a `var()` whose nearest deciding ancestor is an ordinary property
// (not a custom property, not an image function, not a `url()`).
std::set<std::string> custom_properties_consumed_as_text(const syntax::Tree& tree);

// Parses the text once: `reachable` with no seeds and `consumed_as_text`.
ProjectionCustomProperties reachable_custom_properties(std::string_view text);

}  // namespace nolda::css::scan
