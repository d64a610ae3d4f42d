// Keeping the theme's history usable across an edit made to `theme.css` outside it.
//
// An outside edit (a design-system file write, for example) changes the text that the
// entries' edits were planned against. Carrying re-plans each entry for the new text: its
// edits before the edited region stay, those after it move by the change in length, and
// those the edit overwrote are dropped (there is nothing of theirs left to restore). An
// entry edit that straddles a boundary of the region cannot be carried; it and every older
// entry are given up, since they would restore a text that no longer leads anywhere.
#pragma once

#include <vector>

#include "nolda/session/theme/history.hpp"
#include "nolda/text/edit.hpp"

namespace nolda::session::theme::beside {

// Takes one history stack (oldest first) whose newest entry applies to the current source,
// and `edit`, planned against that same source; gives the stack carried across the edit,
// oldest first. Entries left without edits disappear unless they belong to a group; a
// carried entry stands for a present file when it was one or the edit wrote any bytes.
std::vector<HistoryEntry> carried(const std::vector<HistoryEntry>& stack, const Edit& edit);

}  // namespace nolda::session::theme::beside
