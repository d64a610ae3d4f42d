#include "nolda-app/backend/canvas.hpp"

#include <string_view>
#include <utility>

namespace nolda_app::backend {

bool narrow_pieces_switch(const char* value) {
  return value == nullptr || std::string_view(value) != "0";
}

nolda::Result<void, std::string> close_open_project(NativeCanvas& canvas) {
  // The writer is taken out under the slot's lock and let go outside of it.
  std::optional<OpenProjectWriter> writer = std::exchange(*canvas.writer_slot.lock(), std::nullopt);
  if (!writer) return {};
  writer.reset();
  return {};
}

}  // namespace nolda_app::backend
