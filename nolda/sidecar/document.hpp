// The layout sidecar `.nolda/layout.json` as a whole: where it lives, how it is looked at on
// disk, how readers get the document in use and writers the document on disk, the canonical
// atomic write, and how the project thread tells outside edits from the engine's own writes.
//
// The file is committed and shared with people, editors, agents and version control, so it
// is never trusted: a link, a FIFO, anything but a regular file, or a file over 16 MiB is
// refused at once without waiting on it, and a `.nolda` folder that is a link is refused
// too. Readers never fail: while the file cannot be read they get the last good document
// (or an empty one). Writers read strictly and never overwrite what they could not read.
//
// One process-wide record (`SEEN`, one entry per layout file behind one mutex) keeps what
// was last seen and written of each file. File work happens outside the lock; the lock is
// held only to compare with or update an entry, and by `with_sidecar` while its reader runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"
#include "nolda/sidecar/moves.hpp"

namespace nolda::sidecar::document {

// The document: its top-level keys are the sections, in the order read or inserted.
using Document = json::Object;
using moves::BoardMove;
using moves::joined_moves;

// The largest layout file read; one byte more is never read.
inline constexpr std::uint64_t kMaxLayoutBytes = 16ull << 20;

// root / ".nolda" / "layout.json".
std::filesystem::path sidecar_path(const std::filesystem::path& root);

// What one look at the file found.
struct Missing {  // no file, no folder, or the folder's place holds a plain file
  bool operator==(const Missing&) const = default;
};
struct Bytes {  // the whole content
  std::string bytes;
  bool operator==(const Bytes&) const = default;
};
struct Refused {    // a link, a FIFO or other special file, too large, or another error
  std::string why;  // the system's wording, for messages only
  bool operator==(const Refused&) const = default;
};
using DiskState = std::variant<Missing, Bytes, Refused>;

// Looks at the layout file: the parent folder by its own status (a link or a special file
// refuses), then the file opened without following a link and without blocking, read only
// when it is a regular file of at most `kMaxLayoutBytes`.
DiskState on_disk(const std::filesystem::path& layout);

// What the process knows of one layout file.
struct Seen {
  std::vector<BoardMove> pending_moves;   // noticed by a writer's read, not yet observed
  std::optional<Document> good;           // the last good document
  std::optional<std::string> good_bytes;  // the bytes `good` was parsed from
  std::optional<Document> baseline;       // outside moves are counted from here
  std::optional<std::string> written;     // the bytes of the engine's own last write
  std::optional<std::string> reason;      // why the file is unreadable, while it is
};

// The key of the layout file's entry: its project root made canonical and absolute,
// joined with ".nolda/layout.json", so two spellings of one project share an entry; the
// path unchanged when it has no root or the root cannot be resolved.
std::filesystem::path seen_key(const std::filesystem::path& layout);

// A copy of the entry of `layout` (empty when there is none), for tests and diagnostics.
Seen seen_entry(const std::filesystem::path& layout);

namespace detail {
void run_with_sidecar(const std::filesystem::path& root,
                      const std::function<void(const Document&)>& reader);
}

// Runs `reader` on the document in use for `root` (the file's, else the last good one,
// else an empty one) and gives its result. Never fails: an unreadable file sets the entry's
// reason and the last good document is served.
//
// The reader runs while the process-wide `SEEN` lock is held, on the held document without
// copying it. It must not call any operation of the sidecar modules (this one, boards,
// patch, relocate): that would wait for the lock it holds. Such a call is a programming
// error and stops the process with a message instead of hanging. Readers should be short
// and pure (`marks_of`, a lookup, a copy).
template <class Reader>
auto with_sidecar(const std::filesystem::path& root, Reader&& reader)
    -> std::invoke_result_t<Reader&, const Document&> {
  using R = std::invoke_result_t<Reader&, const Document&>;
  if constexpr (std::is_void_v<R>) {
    detail::run_with_sidecar(root, [&](const Document& d) { reader(d); });
  } else {
    std::optional<R> out;
    detail::run_with_sidecar(root, [&](const Document& d) { out.emplace(reader(d)); });
    return std::move(*out);
  }
}

// A copy of the document in use (`with_sidecar` with a copying reader); never fails.
Document read_sidecar(const std::filesystem::path& root);

// The document on disk, for a writer; never a last good copy. A missing file is an empty
// document. Refuses "{path} is a link, a pipe, or too large to be a layout; nothing was
// overwritten" and "{path} exists but could not be read as JSON; fix or remove it — nothing
// was overwritten". Board moves since the file was last seen wait in the entry for the
// next observation.
Outcome<Document> read_document(const std::filesystem::path& layout);

// Refuses "{path} is a link; the layout is never written through one" when the layout's
// folder or the file itself is a symbolic link ({path} naming the link). A status that
// cannot be read (nothing there) does not refuse.
Outcome<void> refuse_links(const std::filesystem::path& layout);

// The map with its keys in ascending byte order (a prefix sorts first); values unchanged.
json::Object sorted_map(json::Object map);

// Writes `document` canonically (top-level keys sorted, the sections as they are, pretty
// JSON with two-space indentation and a final newline) with the atomic replacement, after
// `refuse_links`; the folder must exist. Failures: the link sentence, "could not encode {path}:
// {error}",
// "{path} has no project root", and the replacement's ".nolda/layout.json: {error}".
Outcome<void> write_document(const std::filesystem::path& layout, Document document);

// Creates the `.nolda` folder of `root` when missing, without following a link: what the
// section writers do before they read. A folder that is a link refuses with the link
// sentence; another failure is "could not create the {folder} directory: {error}".
Outcome<void> make_sidecar_folder(const std::filesystem::path& root);

// What an observation reports to the project thread.
struct Own {  // the engine's own write, with nothing pending
  bool operator==(const Own&) const = default;
};
struct Unreadable {
  std::string sentence;
  bool operator==(const Unreadable&) const = default;
};
struct Changed {  // the moves made outside the engine, possibly none
  std::vector<BoardMove> moves;
  bool operator==(const Changed&) const = default;
};
using SidecarObservation = std::variant<Own, Unreadable, Changed>;

// Looks at the file after the watch reported it and tells the engine's own echo from an
// outside change.
SidecarObservation observe_sidecar(const std::filesystem::path& root);

// Marks the file unreadable ("{path} could not be read as JSON; the last good layout is in
// use"), forgets the own write, and reports that; the last good document stays in use.
SidecarObservation unreadable_now(const std::filesystem::path& layout);

// Drops the entry of `root`'s layout file: opening and closing a project start afresh.
void forget_sidecar(const std::filesystem::path& root);

namespace testing {
// How many times the layout's bytes were parsed for readers, since the process started.
std::uint64_t reader_parses();
}  // namespace testing

}  // namespace nolda::sidecar::document
