// Page sessions: the engine's view of one open page file.
//
// A session holds the bytes the engine believes are the page's current source, the last
// clean parse of them, whether the page may be edited, and the page's undo and redo history.
// The project thread owns one session per open page and is the only thread that touches it
// (cold-open workers build their own sessions and hand them over).
//
// State of a session:
//
//   open(bytes) ──► clean parse ──► page set, editable by the envelope
//                └─ unclean / not UTF-8 ──► no page, never editable until an outside change
//                                           that reads cleanly arrives
//
//   observe(bytes on disk):
//     == own_write   → OwnWrite  (the echo of our own write; nothing else changes)
//     == source      → Unchanged
//     otherwise      → outside change: revision + 1, own_write and unsaved cleared,
//                      source = bytes, then
//         not UTF-8 / unclean → history cleared; `page` kept for display only
//                               (`page_stale`), not editable, every write refused
//         clean               → page replaced, editable decided again, history cleared
//                               (or, for a scene page, kept as one mergeable agent step)
//
//   install(prepared write) → only into the (id, revision) it was prepared against.
//
// `id` and `revision` together name one state of the session: anything planned against an
// older state is stale and never lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/hash/hash.hpp"
#include "nolda/session/types.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/text/parse.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::session::page {

// The editable envelope: larger pages, or pages with more elements carrying node ids, are
// shown but not edited.
inline constexpr std::size_t kMaxEditableBytes = 2'097'152;
inline constexpr std::size_t kMaxEditableNodeIds = 5'000;

inline constexpr std::string_view kAgentSceneLabel = "An agent changed the scene";
inline constexpr std::string_view kMoveLabel = "Move";

// The engine's own last write of the page, kept until the watch reports it back.
struct OwnWrite {
  std::string bytes;
  hash::Digest digest{};
  bool operator==(const OwnWrite&) const = default;
};

struct Opened;

struct PageSession {
  // Opens a session over a page's bytes; never fails. The session takes a fresh id whatever
  // the bytes; bytes that are not UTF-8 or do not parse cleanly give a session without a
  // page that refuses every edit.
  static Opened open(std::string_view bytes);

  std::string source;              // the current source as the session knows it (maybe not UTF-8)
  std::vector<HistoryEntry> undo;  // newest last
  std::vector<HistoryEntry> redo;  // newest last
  std::optional<OwnWrite> own_write;
  std::shared_ptr<const tree::page::Page> page;  // the last clean parse, or none
  std::uint64_t revision = 0;
  std::uint64_t id = 0;  // from NEXT_SESSION_ID
  bool editable = false;
  bool unsaved = false;    // the page's text is held by the working copy, not on disk
  bool merging = false;    // the newest undo entry is mergeable and open to the next change
  bool read_only = false;  // a page of a read-only area: never editable
  // `source` changed outside the engine into text that does not read cleanly (or is not
  // UTF-8): `page` is the last clean parse, kept for display, and nothing may be planned
  // on it. Cleared by the next outside change that reads cleanly.
  bool page_stale = false;
};

// How a page's bytes read when its session was opened.
struct ColdOpen {
  struct Clean {
    std::vector<Diagnostic> diagnostics;
    bool operator==(const Clean&) const = default;
  };
  struct Unclean {
    std::vector<Diagnostic> diagnostics;
    bool operator==(const Unclean&) const = default;
  };
  struct NotText {
    Utf8Error error;
    bool operator==(const NotText&) const = default;
  };
  std::variant<Clean, Unclean, NotText> value;
  bool operator==(const ColdOpen&) const = default;
};

struct Opened {
  PageSession session;
  ColdOpen cold_open;
};

// What `observe` found on disk.
struct Observation {
  struct OwnWrite {  // the file holds exactly the engine's own last write
    bool operator==(const OwnWrite&) const = default;
  };
  struct Unchanged {  // the file holds exactly the session's source
    bool operator==(const Unchanged&) const = default;
  };
  struct Reparsed {  // a clean outside change, now the session's page
    std::vector<Diagnostic> diagnostics;
    std::optional<Edit> edit;  // the minimal replacement from the previous page's source
    bool operator==(const Reparsed&) const = default;
  };
  struct Unclean {
    std::vector<Diagnostic> diagnostics;
    bool operator==(const Unclean&) const = default;
  };
  struct NotText {
    Utf8Error error;
    bool operator==(const NotText&) const = default;
  };
  std::variant<OwnWrite, Unchanged, Reparsed, Unclean, NotText> value;
  bool operator==(const Observation&) const = default;
};

// Whether a clean page lies in the editable envelope: not read-only, its source at most
// kMaxEditableBytes, at most kMaxEditableNodeIds elements carrying a node id.
bool within_envelope(const tree::page::Page& page, bool read_only);

// Takes in the file's bytes after a change on disk and answers what was found (see the state
// drawing above). Never fails.
Observation observe(PageSession& session, std::string_view bytes);

// The page a write may be planned on: the session's page when it is present and still reads
// the session's text (not `page_stale`); else nothing.
const tree::page::Page* plannable_page(const PageSession& session);

// Empties undo and redo and clears `merging`.
void clear_history(PageSession& session);

// Appends a paired "Move" entry for the move `link` with `step` (no edits or transitions, not
// mergeable) onto `undo`, or onto `redo` when `onto_undo` is false.
void push_paired_move(PageSession& session, std::uint64_t link, std::uint64_t step, bool onto_undo);

enum class InstallOutcome : std::uint8_t {
  Stale,    // prepared against another state of the session (or the session's page is
            // stale): nothing changed
  Nothing,  // the write records nothing and was not installed
  Installed,
};

// Moves a prepared write into the session. `on_disk` tells whether its bytes were written to
// the file (they become `source` and the awaited `own_write`) or are held by the working
// copy (the session becomes `unsaved`). Records history by the write's action. Never fails.
InstallOutcome install(PageSession& session, PreparedWrite write, bool on_disk);

// Gives a page moved into place the history of its earlier self (`earlier`, when there was
// one) with redo emptied and a paired "Move" entry for `link` appended to undo.
void record_paired_move(PageSession& session, const PageSession* earlier, std::uint64_t link,
                        std::uint64_t step);

// Marks a session whose `source` was just written back to the file: the awaited echo becomes
// that source, `merging` is cleared, and the session continues `replaced` (its id, its
// revision + 1) or, without one, takes a new id and raises its own revision.
void restored(PageSession& session, const PageSession* replaced);

}  // namespace nolda::session::page
