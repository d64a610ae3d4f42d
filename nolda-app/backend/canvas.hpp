// The engine state that every handler receives: `NativeCanvas`.
//
// One canvas is made by `run` at start-up and shared by every `Host` clone. Each part
// sits behind a lock of its own, and nobody holds two of them at once. What is here:
//
//   writer slot       the open project's writer and its held store of outside
//                     changes; empty while no project is open
//   feature states    each feature's own state (the platform capabilities the host
//                     reported, the motion preview's switches, ...), one value per type,
//                     which the canvas holds without knowing what they are
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "nolda-app/backend/error.hpp"
#include "nolda/core/guarded.hpp"
#include "nolda/core/result.hpp"

namespace nolda_app::backend {

// What the writer slot holds while a project is open: its writer and a shared handle to
// its held store. Opening projects comes later, so nothing fills the slot yet.
struct OpenProjectWriter {};

// The features' states, found by their type. A feature names its own state type and
// asks for it with `get`; adding a feature adds nothing here.
class FeatureStates {
 public:
  // The one `State` of this canvas, default-made on first use; it lives as long as the
  // canvas. The lock is held only to find or make it: `State` keeps locks of its own for
  // what it holds.
  template <class State>
  State& get() {
    std::lock_guard lock(mutex_);
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(State))];
    if (!slot) slot = std::make_shared<State>();
    return *static_cast<State*>(slot.get());
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

struct NativeCanvas {
  // Empty while no project is open.
  nolda::Guarded<std::optional<OpenProjectWriter>> writer_slot;
  FeatureStates features;
};

// Closes the open project, if any; nothing to do while none is open. Fails with the
// closing's error.
nolda::Result<void, ServerError> close_open_project(NativeCanvas& canvas);

}  // namespace nolda_app::backend
