// Pieces of the structural write that other steps share: the refusal of a copy made from a
// page that changed meanwhile, the labelled preparation of a copy to the canvas, and the
// one-shot write of a file the step has just created.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/mutate/error.hpp"
#include "nolda/session/page.hpp"
#include "nolda/session/types.hpp"
#include "nolda/text/edit.hpp"

namespace nolda::project::steps::structural {

inline constexpr std::string_view kStaleCopy =
    "The page changed since the copy began; nothing was written.";
inline constexpr std::string_view kCopyLabel = "Copy to canvas";

// The expected-source check before copying (or, with `label` "adding copied styles", before
// adding copied styles): any failure answers the stale-copy sentence instead of its own.
Result<void, std::string> ensure_copy_source(const std::filesystem::path& root,
                                             std::string_view path,
                                             const session::page::PageSession& session,
                                             std::string_view expected, std::string_view label);

// The copy's page change prepared on the session, labelled "Copy to canvas".
Result<session::types::PreparedWrite, mutate::MutateError> prepare_copy_to_canvas(
    const session::page::PageSession& session, std::string source,
    const std::vector<text::edit::Edit>& edits);

// Writes all of `bytes` to the freshly created file `fd`, makes them durable and closes it,
// whatever happens. A failed write, sync or close is the write's failure: a file reported
// written is on disk.
fs::FsResult<void> write_new_file(fs::Fd fd, std::string_view bytes);

}  // namespace nolda::project::steps::structural
