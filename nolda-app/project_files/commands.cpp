#include "nolda-app/project_files/commands.hpp"

namespace nolda_app::project_files::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

constexpr FlatKey kResourceKeys[] = {{"url", KeyKind::RequiredString},
                                     {"origin", KeyKind::OptionalString},
                                     {"range", KeyKind::OptionalString}};

constexpr backend::CommandRow kRows[] = {
    {"create_page", kFromRequest, kRequest, kDefault},
    {"create_map", kFromRequest, kRequest, kDefault},
    {"create_scene", kFromRequest, kRequest, kDefault},
    {"create_section", kFromRequest, kRequest, kDefault},
    {"create_folder", kFromRequest, kRequestThenRoot, kDefault},
    {"copy_page", kFromRequest, kRequestThenRoot, kDefault},
    {"move_project_entry", kFromRequest, kRequestThenRoot, kDefault},
    {"move_project_entries", kFromRequest, kRequestThenRoot, kDefault},
    {"rename_project_entry", kFromRequest, kRequestThenRoot, kDefault},
    {"trash_project_entry", kFromRequest, kRequestThenRoot, kDefault},
    {"page_file_action", kFromRequest, kRequest, kDefault},
    {"resource", kFromKeys, kResourceKeys, kResourceLane},
    {"add_asset", kFromRequest, kRequest, kDefault},
    {"asset_action", kFromRequest, kRequest, kDefault},
    {"asset_uses", kFromRequest, kRequest, kThread},
    {"list_assets", kFromRequest, kRequest, kDefault},
    {"import_assets", kFromRequest, kRequest, kDefault},
    {"cancel_asset_import", kFromRequest, kRequest, kDefault},
    {"export_selection", kFromRequest, kRequest, kDefault, kBody},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::project_files::commands
