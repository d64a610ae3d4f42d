#include "nolda-app/made_systems/commands.hpp"

namespace nolda_app::made_systems::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

constexpr FlatKey kSaveBriefAttachment[] = {{"brief", KeyKind::RequiredString},
                                            {"name", KeyKind::RequiredString}};

constexpr backend::CommandRow kRows[] = {
    {"made_system", kFromRequest, kRequest, kDefault},
    {"save_made_system", kFromRequest, kRequest, kDefault},
    {"add_made_examples", kFromRequest, kRequest, kDefault},
    {"discard_made_system", kFromRequest, kRequest, kDefault},
    {"brief_capture", kFromRequest, kRequest, kDefault},
    {"brief_progress", kFromRequest, kRequest, kThread},
    {"save_brief_attachment", kFromKeys, kSaveBriefAttachment, kDefault, kBody},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::made_systems::commands
