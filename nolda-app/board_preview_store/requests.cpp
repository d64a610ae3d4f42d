#include "nolda-app/board_preview_store/requests.hpp"

#include "nolda-app/backend/handler.hpp"

namespace nolda_app::board_preview_store {

const char* to_wire(PictureSize s) {
  switch (s) {
    case PictureSize::Blur:
      return "blur";
    case PictureSize::Tiny:
      return "tiny";
    case PictureSize::Small:
      return "small";
    case PictureSize::Large:
      return "large";
    case PictureSize::Sharp:
      return "sharp";
  }
  return "small";
}

nolda::Result<NativeLoadBoardPreview, backend::ServerError> read_load_board_preview(
    nolda::json::View args) {
  return backend::preview_request<NativeLoadBoardPreview>(args);
}

nolda::Result<NativeStoreBoardPreview, backend::ServerError> read_store_board_preview(
    nolda::json::View args) {
  return backend::preview_request<NativeStoreBoardPreview>(args);
}

}  // namespace nolda_app::board_preview_store
