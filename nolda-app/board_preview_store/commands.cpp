#include "nolda-app/board_preview_store/commands.hpp"

#include "nolda-app/board_preview_store/requests.hpp"

namespace nolda_app::board_preview_store::commands {

namespace {

using namespace backend::row;

// The whole arguments are each command's record; until the store is built they are read
// and let go.
nolda::Result<void, backend::ServerError> read_load(nolda::json::View args) {
  NOLDA_TRY_VOID(read_load_board_preview(args));
  return {};
}
nolda::Result<void, backend::ServerError> read_store(nolda::json::View args) {
  NOLDA_TRY_VOID(read_store_board_preview(args));
  return {};
}

constexpr backend::CommandRow kRows[] = {
    {.name = "load_board_preview",
     .source = kFromArgs,
     .route = kResourceLane,
     .read_args = &read_load},
    {.name = "store_board_preview",
     .source = kFromArgs,
     .route = kResourceLane,
     .takes_body = kBody,
     .read_args = &read_store},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::board_preview_store::commands
