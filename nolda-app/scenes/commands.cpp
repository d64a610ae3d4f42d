#include "nolda-app/scenes/commands.hpp"

namespace nolda_app::scenes::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

constexpr FlatKey kStoreSceneRender[] = {{"id", KeyKind::RequiredString},
                                         {"view", KeyKind::RequiredString}};
constexpr FlatKey kFinishSceneRender[] = {{"id", KeyKind::RequiredString},
                                          {"problems", KeyKind::List},
                                          {"error", KeyKind::OptionalString}};

constexpr backend::CommandRow kRows[] = {
    {"create_scene_from_template", kFromRequest, kRequest, kDefault},
    {"scene_edit", kFromRequest, kRequest, kDefault},
    {"scene_add_mesh", kFromRequest, kRequest, kDefault},
    {"scene_review", kFromRequest, kRequest, kDefault},
    {"scene_resources", kFromRequest, kRequest, kDefault},
    {"scene_locks", kFromRequest, kRequest, kDefault},
    {"set_scene_locks", kFromRequest, kRequest, kDefault},
    {"create_scene_component", kFromRequest, kRequest, kDefault},
    {"detach_scene_instance", kFromRequest, kRequest, kDefault},
    {"render_requests", kFromNothing, kNoKeys, kDefault},
    {"store_scene_render", kFromKeys, kStoreSceneRender, kDefault, kBody},
    {"finish_scene_render", kFromKeys, kFinishSceneRender, kDefault},
    {"write_scene_export", kFromRequest, kRequest, kDefault, kBody},
    {"write_scene_picture", kFromRequest, kRequest, kDefault, kBody},
    {"store_scene_thumbnail", kFromRequest, kRequest, kDefault, kBody},
    {"create_turntable", kFromRequest, kRequest, kDefault},
    {"page_history", kFromRequest, kRequest, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::scenes::commands
