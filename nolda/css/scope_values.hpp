// Scope values: which declaration of each custom property wins in the root scope or in a
// design system's scope of one stylesheet, what a custom property's value is there
// (directly or through whole `var()` aliases), and which custom properties a value uses.
//
// A scope is named by a block's marks: a top-level `:root` block has the empty list (the
// root scope), a top-level `[data-design-system="name"]` block the list of that one name,
// and any other block no marks at all (it belongs to no scope and is ignored here).
//
// Names are decoded custom-property names; maps are ordered byte-wise. Everything here is a
// pure function of its arguments and may run on any thread.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/css/syntax/tokenizer.hpp"

namespace nolda::css::scope_values {

// The design-system names that scope a block; empty for the root scope.
using Marks = std::vector<std::string>;

// The marks of `block` of a stylesheet whose text is `source`: the empty list for a
// top-level `:root`, one name for a top-level design-system block, else nothing.
std::optional<Marks> marks_of_block(std::string_view source, const model::Block& block);

// Decoded name → its winning declaration in one scope.
using Winners = std::map<std::string, model::Declaration, std::less<>>;

// The winners of the root scope (no `system`) or of the design system `system`: later
// declarations win, except that an important one is not beaten by a later plain one.
// Declarations whose names do not decode as custom properties are not looked at.
Winners winners(const model::Stylesheet& sheet, std::optional<std::string_view> system);

using ValueMap = std::map<std::string, std::string, std::less<>>;

// The custom-property values of one scope.
struct Values {
  ValueMap own_values;                  // decoded name → trimmed value, the asked scope
  std::optional<ValueMap> root_values;  // the root scope, when a design system was asked

  bool operator==(const Values&) const = default;

  static Values of(const model::Stylesheet& sheet, std::optional<std::string_view> system);

  // The value of `name`: the scope's own first, then the root's.
  std::optional<std::string> get(std::string_view name) const;
  // The value at the end of `name`'s chain of whole aliases: up to 15 aliases are
  // followed; a 16th (and so any cycle) or a chain reaching an undeclared name gives
  // nothing. A value that uses `var()` without being one whole alias is the answer itself.
  std::optional<std::string> resolved(std::string_view name) const;
  // The name `name`'s value is a whole alias of, or nothing.
  std::optional<std::string> points_at(std::string_view name) const;
  // Whether both hold the same own names with the same value texts (root values are not
  // compared).
  bool gives_the_same(const Values& other) const;
};

// How many aliases `Values::resolved` may meet before it gives up.
inline constexpr int kAliasLimit = 16;

// Marks → every declaration of the blocks so marked, custom property or not, in order, as
// (name text, value text) written as they stand (untrimmed, undecoded). The root scope
// sorts first, then design systems by name.
using Declared = std::map<Marks, std::vector<std::pair<std::string, std::string>>>;
Declared declared(const model::Stylesheet& sheet);

// One `var()` in a value text.
struct VarUse {
  std::string name;           // the first identifier inside, unescaped (any identifier)
  bool has_fallback = false;  // anything follows it inside the parentheses

  bool operator==(const VarUse&) const = default;
};

// The `var()` uses of a value text in the order of their `var` tokens, also those inside
// other functions, brackets and fallbacks.
std::vector<VarUse> var_uses(std::string_view value);

// The names of `var_uses`, ordered byte-wise without duplicates.
std::set<std::string> used_variables(std::string_view value);

// The walk behind `var_uses`: the uses among `tokens[from, to)` of `source`, appended to
// `out`.
void collect_uses(std::string_view source, const std::vector<syntax::Token>& tokens,
                  std::size_t from, std::size_t to, std::vector<VarUse>& out);

}  // namespace nolda::css::scope_values
