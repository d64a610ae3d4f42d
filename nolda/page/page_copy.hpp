// Preparing a page for another path of the same project.
//
// A page copied or moved to another folder keeps working because every relative reference
// in it (links, pictures, sources, CSS `url()` values and `@import`s) is rewritten to reach
// the same file from the new folder, optionally redirected through renames when the files
// it reaches move too. A copy also gets fresh node ids, so it never shares an identity with
// its original; the selectors of the page's own style sheets that name an element by
// `[data-node-id=...]` (its motion states among them) follow the element to its new id.
//
// Pure text functions: nothing is read from or written to disk, every change is a minimal
// replacement inside the source (untouched bytes stay identical), and every failure leaves
// the caller's data as it was.
//
// Paths are project-relative with `/` separators ("pages/home.html"); the folder of a path
// is the part before its last `/`, and "" (the project root) when there is none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/page/node_id.hpp"

namespace nolda::page::page_copy {

// A file or folder that moves along: references that reach `old_path` or anything inside
// it are redirected to `new_path`.
struct Rename {
  std::string old_path;
  std::string new_path;
  bool operator==(const Rename&) const = default;
};

struct NotCleanlyParsed {
  bool operator==(const NotCleanlyParsed&) const = default;
};
struct BaseHref {
  bool operator==(const BaseHref&) const = default;
};
struct Reference {
  std::string message;
  bool operator==(const Reference&) const = default;
};
struct NoFreshId {
  bool operator==(const NoFreshId&) const = default;
};
struct Unwritable {
  std::string sentence;  // why the edit list could not be applied
  bool operator==(const Unwritable&) const = default;
};

struct PageCopyError {
  std::variant<NotCleanlyParsed, BaseHref, Reference, NoFreshId, Unwritable> kind;
  bool operator==(const PageCopyError&) const = default;

  // "the source Page is not cleanly parsed"
  // "a Page with <base href> cannot be copied or moved"
  // the reference message as it stands
  // "could not mint a fresh node id"
  // "the prepared Page could not be written: {sentence}"
  std::string to_string() const;
};

// A prepared page and the ids it was given: each old `data-node-id` value (raw, as written)
// with its replacement, in document order. Empty when ids were kept.
struct Prepared {
  std::string source;
  std::vector<std::pair<std::string, std::string>> renamed_ids;
  bool operator==(const Prepared&) const = default;
};

// A CSS text with its references relocated, and how many of them changed.
struct RewrittenCss {
  std::string text;
  std::size_t changed = 0;
  bool operator==(const RewrittenCss&) const = default;
};

// The folder part of a project path.
std::string_view folder_of(std::string_view path);

// The text `source` (the page at `source_path`) must have at `destination_path`.
// With `taken_ids` (never modified) every `data-node-id` value is replaced by a fresh
// random id that is in neither `taken_ids` nor the page, and the page's style sheets
// follow; without it ids are kept. The source must read cleanly and carry no
// `<base href>`; the result is checked to read cleanly too. With nothing to change the
// result is the source unchanged.
Result<std::string, PageCopyError> prepare(std::string_view source, std::string_view source_path,
                                           std::string_view destination_path,
                                           const page::node_id::IdSet* taken_ids,
                                           const std::vector<Rename>& renames);
// `prepare`, also telling which ids were replaced by which.
Result<Prepared, PageCopyError> prepare_with_ids(std::string_view source,
                                                 std::string_view source_path,
                                                 std::string_view destination_path,
                                                 const page::node_id::IdSet* taken_ids,
                                                 const std::vector<Rename>& renames);

// A move: `prepare` keeping the ids, with the one rename when given.
Result<std::string, PageCopyError> prepare_page_move(std::string_view source,
                                                     std::string_view source_path,
                                                     std::string_view destination_path,
                                                     const std::optional<Rename>& rename);

// Relocates the references of a CSS text: every `url(...)` and every `@import ` (one
// space, case as written) followed by a quoted or bare reference. The scan is textual: it
// knows nothing of comments or strings. Fails with the message of `relocated_reference`.
Result<RewrittenCss, Error> rewrite_css(std::string_view css, std::string_view source_folder,
                                        std::string_view destination_folder,
                                        const std::vector<Rename>& renames);

// One reference, written in `source_folder`, as it must be written in `destination_folder`:
// unchanged when it is not relative; else redirected through the rename with the longest
// matching old path (the later of two equally long), else re-expressed from the new
// folder. A reference that climbs above the project root fails with
// "{reference} resolves outside the project root".
Result<std::string, Error> relocated_reference(std::string_view reference,
                                               std::string_view source_folder,
                                               std::string_view destination_folder,
                                               const std::vector<Rename>& renames);

// The attribute selectors `[data-node-id=X]` of a CSS text (X quoted or bare, any spacing
// and letter case of the name CSS allows, an `i`/`s` flag or none) whose X, as written,
// is a key of `renamed`, with X replaced by its new id; comments and strings are left
// alone. A bare X whose new id would not read as a CSS identifier is written in double
// quotes. Gives the new text and the number of selectors changed.
RewrittenCss rename_id_selectors(std::string_view css,
                                 const std::vector<std::pair<std::string, std::string>>& renamed);

}  // namespace nolda::page::page_copy

template <>
struct fmt::formatter<nolda::page::page_copy::PageCopyError> : fmt::formatter<std::string_view> {
  auto format(const nolda::page::page_copy::PageCopyError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
