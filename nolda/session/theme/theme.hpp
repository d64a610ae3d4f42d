// The session of the project stylesheet `theme.css`: the engine's view of the file, whether
// it exists, its undo and redo history and the engine's own last write.
//
// Every change is two-phase. A prepare operation plans a `PreparedThemeWrite` against the
// session without changing it; the caller puts the bytes on disk (or removes the file when
// the prepared source is absent) and then calls `confirm_write`, which installs the new
// state, remembers it as the engine's own write so that its file-system echo is recognised,
// and moves the history. The session belongs to the project thread; nothing here locks.
//
//   prepare_edits / prepare_variable / prepare_undo / prepare_history   (session unchanged)
//          │ write or remove theme.css
//          ▼
//   confirm_write ── revision moved since the prepare ──► PreparedStale (session unchanged)
//          │
//          ▼ source, present, pending write, revision + 1, history moved
//   observe(disk) ── pending write seen ──► OwnWrite (pending cleared)
//                 ── same as the session ──► Unchanged
//                 ── anything else ───────► ChangedOutside (adopted, history emptied,
//                                           revision + 1)
//
// A prepared write is valid only at the revision it was prepared at; every confirmed write
// and every adopted outside change raises the revision.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/css/model.hpp"
#include "nolda/css/mutate/error.hpp"
#include "nolda/css/mutate/mutation.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/session/theme/history.hpp"
#include "nolda/text/edit.hpp"
#include "nolda/text/indent.hpp"

namespace nolda::session::theme {

// The digest of a theme file state: BLAKE3 over "present\0" (or "missing\0" while the file
// does not exist) followed by the bytes (none when missing). A missing theme and an empty
// theme file therefore differ.
hash::Digest file_state_digest(bool present, std::string_view bytes);
// The same digest as 64 lower-case hex digits.
std::string file_state_hash(bool present, std::string_view bytes);

// The design system a theme-variable edit changed: the one scope (root or design system)
// whose declarations differ between `old_sheet` and `new_text`, named "default" for the
// root scope. Nothing when no scope or more than one differs, or when the new text cannot
// be read.
std::optional<SystemPart> changed_system(const css::model::Stylesheet& old_sheet,
                                         std::string_view new_text);

// What a confirmed write does to the history.
namespace action {
struct Unchanged {  // nothing to write, nothing to record
  bool operator==(const Unchanged&) const = default;
};
struct Edit {  // a new step: `entry` (the inverse) goes on undo, redo is emptied
  HistoryEntry entry;
  bool operator==(const Edit&) const = default;
};
struct Undo {  // the top of undo is taken; `entry` (its redo) goes on redo
  HistoryEntry entry;
  bool operator==(const Undo&) const = default;
};
struct Redo {  // the top of redo is taken; `entry` (its undo) goes on undo
  HistoryEntry entry;
  bool operator==(const Redo&) const = default;
};
struct Beside {  // an edit made outside the history; both stacks are carried across it
  nolda::Edit edit;
  bool operator==(const Beside&) const = default;
};
}  // namespace action

struct WriteAction {
  std::variant<action::Unchanged, action::Edit, action::Undo, action::Redo, action::Beside> kind;
  bool operator==(const WriteAction&) const = default;

  // 0 Unchanged, 1 Edit, 2 Undo, 3 Redo, 4 Beside.
  std::uint8_t tag() const { return static_cast<std::uint8_t>(kind.index()); }
  bool unchanged() const { return std::holds_alternative<action::Unchanged>(kind); }
};

// A planned theme write, ready to be put on disk and confirmed.
struct PreparedThemeWrite {
  WriteAction action;
  std::optional<std::string> source;  // the whole new file; absent: the file is removed
  std::uint64_t revision = 0;         // the session's revision when prepared
  bool operator==(const PreparedThemeWrite&) const = default;
};

// What callers and the host see of the session.
struct ThemeSnapshot {
  std::string source;
  std::string source_hash;  // 64 lower-case hex digits, see `file_state_hash`
  std::uint64_t revision = 0;
  bool can_undo = false;
  bool can_redo = false;
  bool present = false;
  bool operator==(const ThemeSnapshot&) const = default;
};

// Why a session operation refused.
namespace error {
struct Stale {
  bool operator==(const Stale&) const = default;
};
struct NotUtf8 {
  bool operator==(const NotUtf8&) const = default;
};
struct NotClean {
  bool operator==(const NotClean&) const = default;
};
struct NothingToUndo {
  bool operator==(const NothingToUndo&) const = default;
};
struct NothingToRedo {
  bool operator==(const NothingToRedo&) const = default;
};
struct PreparedStale {
  bool operator==(const PreparedStale&) const = default;
};
}  // namespace error

struct ThemeSessionError {
  std::variant<error::Stale, error::NotUtf8, error::NotClean, error::NothingToUndo,
               error::NothingToRedo, error::PreparedStale, css::mutate::MutateError, ApplyError>
      kind;
  bool operator==(const ThemeSessionError&) const = default;

  // "the expected theme source is stale"
  // "the configured theme is not valid UTF-8"
  // "the configured theme did not parse cleanly"
  // "theme history has nothing to undo"
  // "theme history has nothing to redo"
  // "the prepared theme write is stale"
  // the MutateError's or the ApplyError's own sentence
  std::string to_string() const;
};

// The answer of `observe`, numbered as the project thread reports it.
enum class Observation : std::uint8_t { OwnWrite = 0, Unchanged = 1, ChangedOutside = 2 };

struct ThemeSession {
  std::string source;              // current text; empty while the file is missing; UTF-8 expected
  std::vector<HistoryEntry> undo;  // newest last
  std::vector<HistoryEntry> redo;  // newest last
  std::optional<std::string> pending_write;  // the engine's own last write, until seen back
  hash::Digest pending_digest{};             // file-state digest of the pending write
  bool pending_present = false;              // whether the pending write is a present file
  std::uint64_t revision = 0;
  bool present = false;

  bool operator==(const ThemeSession&) const = default;

  // A session over the theme file as the project found it: its bytes, or (not present)
  // empty and marked missing, the bytes ignored.
  static ThemeSession open(bool present, std::string bytes);

  // The version stamp of the theme the host sends back with its edits: `file_state_hash`
  // of the session's state.
  std::string source_hash() const;

  // Takes in what the project thread found on disk after a change of the theme path:
  // whether the file is present and its bytes (ignored when missing). The engine's own
  // pending write seen back clears the pending record; the session's own state changes
  // nothing; anything else is adopted as an outside change, which empties both stacks and
  // raises the revision. Never fails.
  Observation observe(bool disk_present, std::string_view disk_bytes);

  // Plans `edits` (against the current source) as one new undo step, or as `Unchanged`
  // when they leave the text byte for byte as it is. `group` ties the step to a multi-file
  // step. Refuses a stale `expected_hash` first, then a source that is not UTF-8, then
  // edits that do not apply.
  Result<PreparedThemeWrite, ThemeSessionError> prepare_edits(
      std::string_view expected_hash, const std::vector<Edit>& edits,
      std::optional<std::uint64_t> group = std::nullopt) const;

  // Plans one theme-variable edit with the stylesheet edit engine (`indent` is the
  // project's indent unit for new lines). The step records the design system it changed
  // when exactly one scope's declarations differ afterwards. Refuses a stale hash, a source
  // that is not UTF-8 or does not read cleanly, and the engine's refusals.
  Result<PreparedThemeWrite, ThemeSessionError> prepare_variable(
      std::string_view expected_hash, const css::mutate::mutation::VariableMutation& mutation,
      const text::indent::Indent& indent = text::indent::Indent{}) const;

  // Plans undoing the top of the undo stack. Refuses a stale hash, then an empty stack.
  Result<PreparedThemeWrite, ThemeSessionError> prepare_undo(std::string_view expected_hash) const;

  // Plans taking `entry`, the top of undo (`undo` true) or of redo (false): the entry's
  // edits are applied to the current source and the entry for the opposite stack restores
  // the current state. A step back to a state without theme.css prepares no source.
  Result<PreparedThemeWrite, ThemeSessionError> prepare_history(const HistoryEntry& entry,
                                                                bool undo) const;

  // Installs a prepared write once its bytes are on disk (or the file is removed). A write
  // prepared at another revision is refused with `PreparedStale` and changes nothing.
  Result<ThemeSnapshot, ThemeSessionError> confirm_write(PreparedThemeWrite prepared);

  ThemeSnapshot snapshot() const;
};

}  // namespace nolda::session::theme

template <>
struct fmt::formatter<nolda::session::theme::ThemeSessionError> : fmt::formatter<std::string_view> {
  auto format(const nolda::session::theme::ThemeSessionError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
