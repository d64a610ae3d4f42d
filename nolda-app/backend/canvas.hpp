// The engine state that every handler receives: `NativeCanvas`.
//
// One canvas is made by `run` at start-up and shared by every `Host` clone. Each part
// sits behind a lock of its own, and nobody holds two of them at once. It grows as the
// engine's features arrive; what is here now:
//
//   writer slot       the open project's writer and its held store of outside
//                     changes; empty while no project is open
//   capabilities      the platform capabilities the host last reported
//   narrow pieces     the motion preview's narrow-pieces switch
#pragma once

#include <optional>
#include <string>

#include "nolda-app/backend/capabilities.hpp"
#include "nolda/core/guarded.hpp"
#include "nolda/core/result.hpp"

namespace nolda_app::backend {

// What the writer slot holds while a project is open: its writer and a shared handle to
// its held store. Opening projects comes later, so nothing fills the slot yet.
struct OpenProjectWriter {};

struct NativeCanvas {
  // Empty while no project is open.
  nolda::Guarded<std::optional<OpenProjectWriter>> writer_slot;
  // The platform capabilities the host last reported; empty until its first report.
  PlatformCapabilitiesSlot platform_capabilities;
  // The motion preview's narrow-pieces switch, read once at start-up.
  bool motion_narrow_pieces = true;
};

// The narrow-pieces switch for a value of NOLDA_MOTION_NARROW_PIECES (null when unset):
// off exactly for "0", on for anything else.
bool narrow_pieces_switch(const char* value);

// Closes the open project, if any; nothing to do while none is open. Fails with the
// closing's sentence.
nolda::Result<void, std::string> close_open_project(NativeCanvas& canvas);

}  // namespace nolda_app::backend
