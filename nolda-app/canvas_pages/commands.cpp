#include "nolda-app/canvas_pages/commands.hpp"

namespace nolda_app::canvas_pages::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

constexpr FlatKey kReadSidebarState[] = {{"expectedRoot", KeyKind::RequiredPath}};

constexpr backend::CommandRow kRows[] = {
    {"select_page", kFromRequest, kRequest, kDefault},
    {"resync_page", kFromRequest, kRequest, kDefault},
    {"compile_page", kFromRequest, kRequest, kCompile},
    {"release_board", kFromRequest, kRequest, kDefault},
    {"open_live_page", kFromRequest, kRequest, kCompile},
    {"close_live_page", kFromRequest, kRequest, kDefault},
    {"read_sidebar_state", kFromKeys, kReadSidebarState, kDefault},
    {"write_sidebar_state", kFromRequest, kRequestThenRoot, kDefault},
    {"read_local_state", kFromRequest, kRequest, kDefault},
    {"write_local_state", kFromRequest, kRequest, kDefault},
    {"focus", kFromNothing, kNoKeys, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::canvas_pages::commands
