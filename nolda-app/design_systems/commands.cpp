#include "nolda-app/design_systems/commands.hpp"

namespace nolda_app::design_systems::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

constexpr FlatKey kRenameDesignSystem[] = {{"id", KeyKind::RequiredString},
                                           {"name", KeyKind::RequiredString}};
constexpr FlatKey kDesignSystemDetails[] = {{"id", KeyKind::RequiredString},
                                            {"included", KeyKind::OptionalBoolSet}};
constexpr FlatKey kResolveDesignSystem[] = {{"id", KeyKind::RequiredString}};
constexpr FlatKey kReadProjectDesignSystem[] = {{"root", KeyKind::RequiredPath}};
constexpr FlatKey kDesignSystemMenu[] = {{"root", KeyKind::OptionalStringSet}};

constexpr backend::CommandRow kRows[] = {
    {"list_design_systems", kFromNothing, kNoKeys, kDefault},
    {"rename_design_system", kFromKeys, kRenameDesignSystem, kDefault},
    {"design_system_details", kFromKeys, kDesignSystemDetails, kDefault},
    {"resolve_design_system", kFromKeys, kResolveDesignSystem, kDefault},
    {"read_project_design_system", kFromKeys, kReadProjectDesignSystem, kDefault},
    {"design_system_usage", kFromNothing, kNoKeys, kDefault},
    {"design_system_menu", kFromKeys, kDesignSystemMenu, kDefault},
    {"design_system_examples", kFromRequest, kRequest, kDefault},
    {"add_nolda_examples", kFromRequest, kRequest, kDefault},
    {"set_design_system_cover", kFromRequest, kRequest, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::design_systems::commands
