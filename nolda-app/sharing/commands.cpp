#include "nolda-app/sharing/commands.hpp"

namespace nolda_app::sharing::commands {

namespace {

using namespace backend::row;

constexpr backend::CommandRow kRows[] = {
    {"share_plan", kFromRequest, kRequest, kThread},
    {"share_prepare", kFromRequest, kRequest, kThread},
    {"unpack_link_copy", kFromRequest, kRequest, kThread},
    {"link_comments_merge", kFromRequest, kRequest, kDefault},
    {"link_comments_outbox", kFromRequest, kRequest, kDefault},
    {"link_comment_sent", kFromRequest, kRequest, kDefault},
    {"kit_plan", kFromRequest, kRequest, kThread},
    {"land_kit", kFromRequest, kRequest, kDefault},
    {"cancel_kit_landing", kFromRequest, kRequest, kDefault},
    {"installed_kits", kFromRequest, kRequest, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::sharing::commands
