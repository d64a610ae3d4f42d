#include "nolda-app/motion/commands.hpp"

#include <optional>
#include <string_view>

namespace nolda_app::motion::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

// `animation_options` draws on the compile lane when its request's action is "draw"; its
// other actions are quick and stay on the default lane.
backend::Route route_by_action(nolda::json::View args) {
  const std::optional<nolda::json::View> request = args.find("request");
  const std::optional<nolda::json::View> action = request ? request->find("action") : std::nullopt;
  const bool draws = action && action->as_string() == std::string_view("draw");
  return draws ? backend::Route::CompileLane : backend::Route::DefaultLane;
}

constexpr FlatKey kAnimationScriptUrl[] = {{"page", KeyKind::RequiredString},
                                           {"module", KeyKind::RequiredString}};
constexpr FlatKey kExportAnimation[] = {{"composition", KeyKind::RequiredString},
                                        {"format", KeyKind::Word},
                                        {"resolution", KeyKind::Word}};
constexpr FlatKey kAnimationExportFile[] = {{"id", KeyKind::RequiredString},
                                            {"action", KeyKind::Word}};
constexpr FlatKey kAnimationUsedOn[] = {{"composition", KeyKind::RequiredString}};

constexpr backend::CommandRow kRows[] = {
    {"create_composition", kFromRequest, kRequest, kDefault},
    {"animation_edit", kFromRequest, kRequest, kDefault},
    {"animation_review", kFromRequest, kRequest, kDefault},
    {.name = "animation_options",
     .source = kFromRequest,
     .keys = kRequest,
     .route = kDefault,
     .route_by = &route_by_action},
    {"precompose_layers", kFromRequest, kRequest, kDefault},
    {"motion_edit", kFromRequest, kRequest, kDefault},
    {"motion_preview", kFromRequest, kRequest, kMotion},
    {"composition_picture", kFromRequest, kRequest, kDefault},
    {"save_motion_preset", kFromRequest, kRequest, kDefault},
    {"save_animation_template", kFromRequest, kRequest, kDefault},
    {"edit_animation_template", kFromRequest, kRequest, kDefault},
    {"set_timeline_markers", kFromRequest, kRequest, kDefault},
    {"animation_script_url", kFromKeys, kAnimationScriptUrl, kDefault},
    {"export_animation", kFromKeys, kExportAnimation, kDefault},
    {"animation_export_file", kFromKeys, kAnimationExportFile, kDefault},
    {"animation_used_on", kFromKeys, kAnimationUsedOn, kDefault},
    {"list_media", kFromRequest, kRequest, kDefault},
    {"add_drawing", kFromRequest, kRequest, kDefault, kBody},
    {"add_recording", kFromRequest, kRequest, kDefault, kBody},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::motion::commands
