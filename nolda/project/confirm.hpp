// The checks every page write step runs: the page must still be what the host last saw
// before anything is planned, and an insert must land where it was asked to, before
// anything is written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/mutate/mutation.hpp"
#include "nolda/project/requests.hpp"
#include "nolda/project/working_copy.hpp"
#include "nolda/session/page.hpp"
#include "nolda/session/types.hpp"
#include "nolda/sidecar/patch.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::project::confirm {

// The refusal of a page in a read-only area, or of a session marked read-only; nothing for a
// page that may be written.
std::optional<std::string> read_only_gate(std::string_view path,
                                          const session::page::PageSession& session);

// Checks, before `label` (the work about to be done, e.g. "the structural write"), that the
// page may be written, that the canvas shows the page whose hash is `expected`, and that the
// file on disk still holds it (or, for an unsaved page, the session's text). The file is read
// through the safe read: a link, a FIFO or a folder is refused at once. A mismatch writes one
// "[nolda] stale receipt …" line to standard error and fails with the sentence that says
// which side moved.
Result<void, std::string> ensure_expected_source(const std::filesystem::path& root,
                                                 std::string_view path,
                                                 const session::page::PageSession& session,
                                                 std::string_view expected, std::string_view label);

// Checks an insert's prepared output before it is written: exactly one new element (every
// further minted id inside the first), found once, under the same host as the anchor named
// in `before`. Answers the inserted node's id.
Result<std::string, std::string> ensure_landed_under(const session::types::PreparedWrite& write,
                                                     const mutate::Anchor& anchor,
                                                     const tree::page::Page& before);

// Lands a prepared write of the page at `path`: with a working copy, installs it as unsaved
// and marks the page; otherwise checks that the session is still the one the write was
// prepared against, replaces the file atomically and installs it. A stale write is refused
// ("the prepared write is stale") before anything is written; a failed write answers the
// system's error and changes nothing. The parse of the landed text is handed over to the
// command that settles the write. Answers the written source.
Result<std::string, std::string> write_and_install(working_copy::WorkingCopy* copy,
                                                   const std::filesystem::path& root,
                                                   std::string_view path,
                                                   session::page::PageSession& session,
                                                   session::types::PreparedWrite write);

// Confirms a prepared write with its layout share: the write's own mark and board
// transitions join `patch` (later ones win), the page lands (`write_and_install`), and a
// patch with anything in it is applied to the layout. A failure to apply it does not undo
// the page: it comes back inside the outcome, with the patch, for the host to retry.
Result<requests::StructuralOutcome, std::string> confirm_with_sidecar(
    working_copy::WorkingCopy* copy, const std::filesystem::path& root, std::string_view path,
    session::page::PageSession& session, session::types::PreparedWrite write,
    sidecar::patch::SidecarPatch patch);

// `confirm_with_sidecar` with an empty patch; answers the written source. A layout failure
// (possible only through the write's own transitions) is reported as a failure although the
// page was written.
Result<std::string, std::string> confirm_prepared_write(working_copy::WorkingCopy* copy,
                                                        const std::filesystem::path& root,
                                                        std::string_view path,
                                                        session::page::PageSession& session,
                                                        session::types::PreparedWrite write);

}  // namespace nolda::project::confirm
