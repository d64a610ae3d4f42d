// The checks and small planners the stylesheet edit operations share: whether a text may
// be written, where the theme's `:root` block is, which declaration an address means, and
// the splice that applies a plan.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/mutate/error.hpp"
#include "nolda/css/mutate/mutation.hpp"
#include "nolda/text/edit.hpp"

namespace nolda::css::mutate::resolve {

// Whether `text` can be written as a `kind` ("property" or "value") inside a stylesheet
// block without ending the declaration, the block or the style element early. Refused with
// the `Unwritable` sentence of the declaration writers (terminators `{` and `}`), and also
// for what those rules let through but would break the sheet: an unbalanced `[` or `]`, a
// line break inside a quoted string, and `</style` in any letter case.
Result<void, MutateError> ensure_writable(OpKind op, std::string_view kind, std::string_view text);

// The index of the first block that is a top-level `:root` block (selector exactly
// `:root`, no brace block around it); nothing when there is none.
std::optional<std::size_t> first_plain_root(const model::Stylesheet& sheet);

// The edit that removes a declaration from its `span` start to its `statement` end, with
// the white space before it. Fails with the span error when the end lies before the start.
Result<std::vector<Edit>, MutateError> delete_declaration(std::string_view source,
                                                          ByteOffset span_start,
                                                          ByteOffset statement_end);

// The declaration `address` names, when it still holds a custom property of the expected
// name; else `Refused` with the reason.
Result<model::Declaration, MutateError> resolve_declaration(
    const model::Stylesheet& sheet, const mutation::DeclarationAddress& address, OpKind op);

// The decoded name of `name` when it is writable and one complete custom-property
// identifier; else `Refused`.
Result<std::string, MutateError> ensure_variable_name(OpKind op, std::string_view name);

// The separator (`: `, ` : `…) of the first declaration of the sheet that has one.
std::optional<std::string_view> document_colon_spacing(const model::Stylesheet& sheet);

// Refuses when any declaration of the sheet other than `skip` (block, declaration)
// declares the decoded name `name`, escapes resolved.
Result<void, MutateError> ensure_no_variable_conflict(
    const model::Stylesheet& sheet, std::string_view name,
    std::optional<std::pair<std::size_t, std::size_t>> skip, OpKind op);

// The source with `edits` applied: every edit inside the source and on character
// boundaries (`PastEnd`, `SpliceBoundary`), then applied as one list (`Apply`).
Result<std::string, MutateError> splice(std::string_view source, const std::vector<Edit>& edits);

// "\r\n" when `text` holds a CRLF anywhere, else "\n".
std::string_view line_ending_of(std::string_view text);

}  // namespace nolda::css::mutate::resolve
