// Which changed files count as media when the project takes in changes made on disk.
#pragma once

#include <string_view>

namespace nolda::project::asset_events {

// True for videos, sounds and pictures other than SVG; false for SVG pictures (they may be
// vector documents or edited as text), fonts, models, HDR pictures, documents and the rest.
bool is_media(std::string_view path);

}  // namespace nolda::project::asset_events
