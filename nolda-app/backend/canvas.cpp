#include "nolda-app/backend/canvas.hpp"

#include <utility>

namespace nolda_app::backend {

nolda::Result<void, ServerError> close_open_project(NativeCanvas& canvas) {
  // The writer is taken out under the slot's lock and let go outside of it.
  std::optional<OpenProjectWriter> writer = std::exchange(*canvas.writer_slot.lock(), std::nullopt);
  if (!writer) return {};
  writer.reset();
  return {};
}

}  // namespace nolda_app::backend
