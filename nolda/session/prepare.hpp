// Preparing a page write: checking that the page may be edited, inverting the planned edits
// for undo and re-parsing the result into a `PreparedWrite`. Preparing never changes the
// session; installing the write (and writing the file) comes after.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/mutate/error.hpp"
#include "nolda/session/page.hpp"
#include "nolda/session/types.hpp"
#include "nolda/text/edit.hpp"

namespace nolda::session::prepare {

inline constexpr std::string_view kReadOnlyReason =
    "Release notes can't be changed. Copy it into one of your pages to change it.";
inline constexpr std::string_view kEnvelopeReason = "the Page exceeds the M2 editable envelope";
inline constexpr std::string_view kNotCurrentReason =
    "the planned edits were not made against this Page's current source";

// The checks every preparation starts with, refusals naming `kind`: a session without a
// plannable page did not parse cleanly; a session that is not editable is read-only (its
// own sentence) or outside the editable envelope.
Result<void, mutate::MutateError> check_preparable(const page::PageSession& session,
                                                   mutate::MutationKind kind);

// Packs a planned change: inverts `edits` (planned against the session's source) for undo,
// re-parses `source` (refusing, for `kind`, a result that does not read cleanly) and records
// the session's id and revision. An empty edit list records nothing when installed.
Result<PreparedWrite, mutate::MutateError> common_tail(const page::PageSession& session,
                                                       mutate::MutationKind kind,
                                                       std::string source,
                                                       const std::vector<text::edit::Edit>& edits,
                                                       std::vector<std::string> outcome);

// A write whose edits the caller planned itself: `edits` against the session's source must
// give exactly `source`, else it is refused as not made against the current source.
Result<PreparedWrite, mutate::MutateError> prepare_applied(
    const page::PageSession& session, std::string source,
    const std::vector<text::edit::Edit>& edits, std::vector<std::string> outcome);

}  // namespace nolda::session::prepare
