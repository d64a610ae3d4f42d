// The undo history of `theme.css`: one entry per step, with the design-system bookkeeping a
// step that changed a system's values carries for its guide file `DESIGN.md`.
//
// An entry's `edits` are planned against the theme text the session holds while the entry
// sits on top of its stack; applying them gives the state on the other side of the step,
// and `present` tells whether `theme.css` exists in that state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nolda/hash/hash.hpp"
#include "nolda/text/edit.hpp"

namespace nolda::session::theme {

// What undoing a step does to the guide: the edits that put `DESIGN.md` back as it was
// before the step, usable only on the guide text whose BLAKE3 digest is `digest` (the text
// right after the step).
struct KeptGuide {
  std::vector<Edit> edits;
  hash::Digest digest{};
  bool operator==(const KeptGuide&) const = default;
};

// The guide side of a design-system step: the variable it renamed (old name, new name),
// and the kept guide edits when the step changed the guide.
struct GuidePart {
  std::optional<std::pair<std::string, std::string>> rename;
  std::optional<KeptGuide> kept;
  bool operator==(const GuidePart&) const = default;
};

// The design system whose values a step changed ("default" for the project's own unnamed
// system), with its guide bookkeeping.
struct SystemPart {
  std::string system;
  std::optional<GuidePart> guide;
  bool operator==(const SystemPart&) const = default;
};

// One undo or redo step of the theme.
struct HistoryEntry {
  std::optional<std::uint64_t> group;  // a multi-file step this entry belongs to
  std::vector<Edit> edits;             // restore the other state from the current source
  std::optional<SystemPart> system;
  std::uint64_t step = 0;  // from the process-wide step counter; kept through undo and redo
  bool present = true;     // whether theme.css exists in the state `edits` produce
  bool operator==(const HistoryEntry&) const = default;
};

}  // namespace nolda::session::theme
