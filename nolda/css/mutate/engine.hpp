// The stylesheet edit engine: theme variables and design-system values of `theme.css` are
// created, changed, renamed and deleted as short edit lists planned against the sheet's
// source. Every byte an operation does not touch stays as it was, and new text copies the
// file's own habits: its line ending, its indentation (with the project's indent unit),
// the spacing around its colons and whether a block's last declaration ends with `;`.
//
// The engine holds no state; each operation reads the `Stylesheet` and the indentation it
// is given and plans; none changes the stylesheet. A refusal returns the error and no edit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/mutate/error.hpp"
#include "nolda/css/mutate/mutation.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/text/indent.hpp"

namespace nolda::css::mutate::engine {

using text::indent::Indent;

// What an operation gives: the plan against the old source and the new source it makes.
struct Planned {
  std::vector<Edit> edits;
  std::string text;
  bool operator==(const Planned&) const = default;
};

class Engine {
 public:
  // Appends the declaration `name: value` to `block`, after its last declaration (copying
  // that declaration's lead, separator and semicolon habit) or, in an empty block, just
  // after its `{`. Refused when the block already declares the name or either text cannot
  // be written.
  Result<std::vector<Edit>, MutateError> add_declaration(const Indent& indent,
                                                         const model::Stylesheet& sheet,
                                                         const model::Block& block,
                                                         std::string_view name,
                                                         std::string_view value) const;

  // Appends a new `:root` block holding `name: value` at the end of the sheet.
  std::vector<Edit> create_root_block(const Indent& indent, const model::Stylesheet& sheet,
                                      std::string_view name, std::string_view value) const;

  // The one minimal edit that replaces the value at `value` by `new_value`; empty when the
  // value already reads so. Refused when the new value cannot be written; a span off the
  // source or off a character boundary is refused rather than planned blindly.
  Result<std::vector<Edit>, MutateError> set_declaration_value(std::string_view source, Span value,
                                                               std::string_view new_value,
                                                               OpKind op) const;

  // Renames `declaration` to `new_name`, keeping the old name as an alias: the old value
  // becomes `var(new_name)` and the declaration `new_name: old value` follows it.
  Result<std::vector<Edit>, MutateError> rename_declaration(const model::Stylesheet& sheet,
                                                            const model::Declaration& declaration,
                                                            std::string_view new_name,
                                                            OpKind op) const;

  // The text before and after a first declaration written into the empty block whose
  // braces span `body`: on its own line indented one unit deeper than the `{` line when the
  // block spans lines, else one space on each side.
  std::pair<std::string, std::string> empty_block_padding(const Indent& indent,
                                                          std::string_view source, Span body) const;

  // New design-system declarations after a lead text: each pair becomes
  // `lead name separator value`, joined with ";".
  std::string insert_after_the_last(
      std::string_view lead, std::string_view separator,
      const std::vector<std::pair<std::string, std::string>>& pairs) const;

  // Plans one theme-variable edit and splices it. A sheet whose read was not clean is
  // refused with `Unparsed`.
  Result<Planned, MutateError> apply(const Indent& indent, const model::Stylesheet& sheet,
                                     const mutation::VariableMutation& mutation) const;
};

// The separator a new declaration takes when it stands next to none: the sheet's first,
// else ": ".
std::string separator_of(const model::Stylesheet& sheet);

}  // namespace nolda::css::mutate::engine
