// Theme variables: the custom properties of one stylesheet (`theme.css` or a design
// system's sheet) as the list the application shows and edits.
//
// Every custom-property declaration becomes one `ThemeVariable`. One that can be edited as
// a plain value carries the value it stands for (its own, or the one at the end of its
// chain of whole `var()` aliases); every other one carries the sentence that says why it is
// shown read-only. Beside the list this module holds the small readers the rest of the
// stylesheet code shares: the decoded name of a custom property, whether a value is one
// whole `var()` alias, whether a declaration is `!important`, and the design system a
// selector scopes its block to.
//
// Everything here is a pure function of its arguments: nothing fails as a whole (problems
// end as a variable's `reason` or as an absent answer), and any function may run on any
// thread at the same time as any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/syntax/tokenizer.hpp"

namespace nolda::css::variables {

// One custom-property declaration of the stylesheet. Exactly one of `resolved_value` and
// `reason` is set. `block_index`, `declaration_index` and `name` address the declaration
// for the stylesheet edit engine.
struct ThemeVariable {
  std::string name;                           // as written, trimmed; escapes kept
  std::string value;                          // the value as written, trimmed, without `!important`
  std::optional<std::string> resolved_value;  // editable: the plain value it stands for
  std::optional<std::string> reason;          // read-only: why
  std::optional<std::string> scope;   // the design system of a top-level design-system block
  std::size_t block_index = 0;        // among all blocks of the stylesheet
  std::size_t declaration_index = 0;  // among all declarations of its block

  bool operator==(const ThemeVariable&) const = default;
};

// The theme variables of `sheet`, blocks in order and declarations in order within a block.
// A sheet whose read was not clean gives the empty list: its spans cannot be trusted.
std::vector<ThemeVariable> theme_variables(const model::Stylesheet& sheet);

// The reasons a variable is read-only, exactly.
inline constexpr std::string_view kImportedNote = "Imported styles may change this variable";
inline constexpr std::string_view kContextNote =
    "Requires selector, condition, layer or registration context";
inline constexpr std::string_view kCompetingReason =
    "Competing definition requires selector, condition or layer context";
inline constexpr std::string_view kOverriddenReason = "Overridden by another declaration";
inline constexpr std::string_view kAliasLimitReason = "Alias chain exceeds resolution limit";
inline constexpr std::string_view kCssWideReason = "CSS-wide keyword requires element context";
inline constexpr std::string_view kCompoundReason =
    "Compound or fallback variable expression is unresolved";
// "Cycle through {name}", "Context-dependent reference: {name}", "Missing reference: {name}"
std::string cycle_reason(std::string_view name);
std::string context_dependent_reason(std::string_view name);
std::string missing_reference_reason(std::string_view name);

// How many names an alias chain may hold before resolution stops.
inline constexpr std::size_t kAliasChainLimit = 128;

// What `theme_variables` knows while it resolves: the entries so far, and who wins each
// name. Names are decoded. Lives for one call.
struct Tables {
  std::vector<ThemeVariable> entries;
  std::vector<std::string> decoded;  // the decoded name of each entry, same order
  // Decoded name → (important, entry index), for plain root blocks.
  std::map<std::string, std::pair<bool, std::size_t>, std::less<>> root_winners;
  // (design system, decoded name) → entry index, for design-system blocks.
  std::map<std::pair<std::string, std::string>, std::size_t, std::less<>> scoped_winners;
  // Names registered with `@property` or declared where no plain context holds.
  std::set<std::string, std::less<>> context_bound;
};

// Resolves the decoded `name` against `tables`, in the scope of `system` when given (with
// the root as fallback). `chain` holds the names being resolved; callers pass it empty and
// get it back empty. Gives the plain value, or the sentence that says why there is none.
Result<std::string, Error> resolve(const Tables& tables, std::string_view name,
                                   const std::optional<std::string>& system,
                                   std::vector<std::string>& chain);

// The custom-property name `value` is one whole alias of: exactly `var(` one identifier
// beginning with `--` `)` with nothing else around but white space and comments (`var` in
// any letter case). Nothing for a fallback, a second token, `calc(var(--a))` or `var(a)`.
std::optional<std::string> whole_alias(std::string_view value);

// The decoded custom-property name `text` spells (escapes resolved, white space and
// comments around it allowed); nothing when it is not exactly one identifier beginning
// with `--`.
std::optional<std::string> decoded_custom_property_name(std::string_view text);

// Whether the text of `source` from `value_end` to `declaration_end` begins with
// `!important` (any letter case, white space and comments allowed around the `!`).
// Offsets out of order or off a character boundary answer false.
bool is_important(std::string_view source, std::uint32_t declaration_end, std::uint32_t value_end);

// The design-system name of a selector that is exactly `[data-design-system="name"]`
// (white space around it allowed) with a name made of `-`, `0`-`9` and `a`-`z`; else nothing.
std::optional<std::string> design_system_scope(std::string_view selector);

// For each block of `sheet`, whether another brace block of the sheet (a block's body or an
// at-rule's block) encloses its body: starts before it and ends after it.
std::vector<bool> enclosed_blocks(const model::Stylesheet& sheet);

// Token helpers shared by the readers of this subsystem.
//
// Whether `kind` opens a block: a function, `(`, `[` or `{`.
bool opens_block(syntax::TokenKind kind);
// The index just past the token that closes the block opened by `tokens[open]`, walking
// nested blocks; the index of the end-of-file token when the block is never closed.
std::size_t block_end(const std::vector<syntax::Token>& tokens, std::size_t open);

}  // namespace nolda::css::variables
