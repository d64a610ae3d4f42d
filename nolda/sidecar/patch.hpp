// The layout share of a canvas edit: board positions, frozen widths and auto-layout marks
// that change together with a page. A write step checks with `preflight` that the layout
// can be rewritten before it touches the page, and applies the patch after the page write
// is confirmed; a patch that fails then is kept so that it can be retried.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "nolda/core/result.hpp"
#include "nolda/sidecar/moves.hpp"

namespace nolda::sidecar::patch {

struct SidecarPatch {
  std::map<std::string, moves::BoardPosition> positions;  // board key to x and y
  std::map<std::string, std::int32_t> widths;             // board key to w
  std::map<std::string, bool> marks;  // node id: true marks it, false takes the mark away
  bool empty() const { return positions.empty() && widths.empty() && marks.empty(); }
  bool operator==(const SidecarPatch&) const = default;
};

// Reads the layout as a writer does and throws the document away: a missing file passes,
// one a writer would refuse is refused with the same sentence.
Outcome<void> preflight(const std::filesystem::path& root);

// Creates `.nolda` when missing, reads the layout strictly, sets `x`/`y` and `w` of the
// patched board entries (keeping their other keys; a new entry is `x`, `y`, `w`), sets or
// removes marks in `autoLayout`, sorts both sections and writes the whole document, also
// when nothing changed. Nothing is written unless every step before the write succeeded.
Outcome<void> apply_patch(const std::filesystem::path& root, const SidecarPatch& patch);

}  // namespace nolda::sidecar::patch
