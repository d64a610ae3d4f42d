#include "nolda/project/asset_events.hpp"

#include "nolda/assets/kinds.hpp"

namespace nolda::project::asset_events {

bool is_media(std::string_view path) {
  using assets::kinds::AssetKind;
  switch (assets::kinds::kind_of(path)) {
    case AssetKind::Video:
    case AssetKind::Audio:
      return true;
    case AssetKind::Image:
      return assets::kinds::extension_of(path) != "svg";
    case AssetKind::Font:
    case AssetKind::Model:
    case AssetKind::Hdri:
    case AssetKind::Document:
    case AssetKind::Other:
      return false;
  }
  return false;
}

}  // namespace nolda::project::asset_events
