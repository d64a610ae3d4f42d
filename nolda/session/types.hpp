// The records a page session shares with the code that prepares, confirms and undoes page
// writes: history entries with their sidecar transitions, prepared writes with their history
// action, the process-wide step and session counters, and the label of a history step.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/text/edit.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::session::types {

// Process-wide counters, both starting at 1. Every new history entry of any file session
// (page, theme, example) takes a step, which orders changes of different files against each
// other; every opened file session takes an id. Take them only through `next_step` and
// `next_session_id`: one sequentially consistent fetch-and-add each, on any thread.
inline std::atomic<std::uint64_t> NEXT_STEP{1};
inline std::atomic<std::uint64_t> NEXT_SESSION_ID{1};

inline std::uint64_t next_step() { return NEXT_STEP.fetch_add(1, std::memory_order_seq_cst); }
inline std::uint64_t next_session_id() {
  return NEXT_SESSION_ID.fetch_add(1, std::memory_order_seq_cst);
}

// A change of the auto-layout mark of one sidecar key that goes with a history step.
struct MarkTransition {
  std::string key;
  std::uint8_t before = 0;
  std::uint8_t after = 0;
  bool operator==(const MarkTransition&) const = default;
};

struct BoardPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const BoardPosition&) const = default;
};

// A change of one board's position in the sidecar that goes with a history step.
struct BoardTransition {
  std::string key;
  BoardPosition before;
  BoardPosition after;
  bool operator==(const BoardTransition&) const = default;
};

// The same transitions with before and after exchanged: what undoing them does.
std::vector<MarkTransition> reversed(const std::vector<MarkTransition>& marks);
std::vector<BoardTransition> reversed(const std::vector<BoardTransition>& boards);

// One undoable step of a page.
struct HistoryEntry {
  // The coordinated change this entry is one half of (a paired entry, whose undo the move
  // history drives across every file of the change); nothing for a plain entry.
  std::optional<std::uint64_t> link;
  // On the undo list: the edits that take the text after the step back to the text before
  // it. On the redo list: the edits that take it forward again.
  std::vector<Edit> edits;
  std::vector<MarkTransition> marks;
  std::vector<BoardTransition> boards;
  std::string label;       // what the host shows for the step
  std::uint64_t step = 0;  // from NEXT_STEP
  // The entry holds outside changes (an agent's run of changes to a 3D scene) that the next
  // such change may fold into.
  bool mergeable = false;

  bool operator==(const HistoryEntry&) const = default;
};

// What installing a prepared write does to the history.
struct Unrecorded {  // nothing: the plan changed nothing
  bool operator==(const Unrecorded&) const = default;
};
struct Edits {  // a new change: append an undo entry with these (inverse) edits
  std::vector<Edit> edits;
  bool operator==(const Edits&) const = default;
};
struct Undo {  // the newest undo entry moves to the redo list with these edits
  std::vector<Edit> edits;
  bool operator==(const Undo&) const = default;
};
struct Redo {  // the newest redo entry moves to the undo list with these edits
  std::vector<Edit> edits;
  bool operator==(const Redo&) const = default;
};
struct Merge {  // the change folds into the newest, mergeable undo entry
  bool operator==(const Merge&) const = default;
};
using WriteAction = std::variant<Unrecorded, Edits, Undo, Redo, Merge>;

// A page write ready for confirmation, made against one state of one session (its `id` and
// `revision`); it installs into that state only.
struct PreparedWrite {
  WriteAction action;
  tree::page::Page page;             // the clean parse of `source`
  std::string source;                // the new source
  std::vector<std::string> outcome;  // what the planner reported, passed on unchanged
  std::vector<std::string> minted;   // node ids minted by the write, in minting order
  std::vector<MarkTransition> marks;
  std::vector<BoardTransition> boards;
  std::string label = "Change";
  std::uint64_t revision = 0;  // the session's revision when prepared
  std::uint64_t session = 0;   // the session's id

  bool operator==(const PreparedWrite&) const = default;
};

// The write with its mark (board) transitions replaced by `marks` (`boards`).
PreparedWrite with_marks(PreparedWrite write, std::vector<MarkTransition> marks);
PreparedWrite with_boards(PreparedWrite write, std::vector<BoardTransition> boards);

// The label of a history step from a caller's words: the first line (a carriage return
// before its line feed dropped), without control characters (U+0000..U+001F and
// U+007F..U+009F; a tab is dropped, not turned into a space), trimmed of white space; at
// most 80 characters, a longer one cut to its first 79 (trailing white space trimmed)
// followed by "…". Nothing left gives "Change".
std::string history_label(std::string_view words);

// What carries over when an entry moves between the undo and redo lists.
struct Taken {
  std::string label;
  bool mergeable = false;
  std::uint64_t step = 0;
  bool operator==(const Taken&) const = default;
};

// The label, mergeable flag and step of `entry`; for no entry "Change", false and a fresh
// step.
Taken taken(const std::optional<HistoryEntry>& entry);

// Why bytes are not UTF-8: the length of the valid prefix and the length of the ill-formed
// sequence that follows it (1 to 3 bytes), or nothing when the bytes end inside a sequence
// that could still have been completed.
struct Utf8Error {
  std::uint64_t valid_up_to = 0;
  std::optional<std::uint8_t> error_len;
  bool operator==(const Utf8Error&) const = default;
};

// Nothing when `bytes` are well-formed UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF), else the first error.
std::optional<Utf8Error> check_utf8(std::string_view bytes);

}  // namespace nolda::session::types

namespace nolda::session {
using types::BoardPosition;
using types::BoardTransition;
using types::check_utf8;
using types::history_label;
using types::HistoryEntry;
using types::MarkTransition;
using types::NEXT_SESSION_ID;
using types::next_session_id;
using types::NEXT_STEP;
using types::next_step;
using types::PreparedWrite;
using types::Taken;
using types::taken;
using types::Utf8Error;
using types::with_boards;
using types::with_marks;
using types::WriteAction;
}  // namespace nolda::session
