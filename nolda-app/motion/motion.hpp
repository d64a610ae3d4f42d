// The motion feature's state on the canvas.
#pragma once

namespace nolda_app::motion {

// The motion preview's switches, read once at start-up and kept among the canvas's
// feature states.
struct Switches {
  bool narrow_pieces = true;
};

// The narrow-pieces switch for a value of NOLDA_MOTION_NARROW_PIECES (null when unset):
// off exactly for "0", on for anything else.
bool narrow_pieces_switch(const char* value);

}  // namespace nolda_app::motion
