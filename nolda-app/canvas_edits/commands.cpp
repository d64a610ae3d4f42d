#include "nolda-app/canvas_edits/commands.hpp"

namespace nolda_app::canvas_edits::commands {

namespace {

using backend::FlatKey;
using backend::KeyKind;
using namespace backend::row;

constexpr FlatKey kAddCommentAttachment[] = {{"pagePath", KeyKind::RequiredString}};

constexpr backend::CommandRow kRows[] = {
    {"undo", kFromRequest, kRequest, kDefault},
    {"redo", kFromRequest, kRequest, kDefault},
    {"insert_node", kFromRequest, kRequest, kDefault},
    {"delete_node", kFromRequest, kRequest, kDefault},
    {"wrap_nodes", kFromRequest, kRequest, kDefault},
    {"copy_nodes", kFromRequest, kRequest, kDefault},
    {"paste_nodes", kFromRequest, kRequest, kDefault},
    {"move_node_between_pages", kFromRequest, kRequest, kDefault},
    {"move_node_to_design_space", kFromRequest, kRequest, kDefault},
    {"convert_figma_clipboard", kFromRequest, kRequest, kDefault},
    {"figma_token", kFromRequest, kRequest, kDefault},
    {"edit_declaration", kFromRequest, kRequest, kDefault},
    {"set_text_content", kFromRequest, kRequest, kDefault},
    {"toggle_auto_layout", kFromRequest, kRequest, kDefault},
    {"toggle_layout_model", kFromRequest, kRequest, kDefault},
    {"set_image_source", kFromRequest, kRequest, kDefault},
    {"set_nodes_hidden", kFromRequest, kRequest, kDefault},
    {"set_node_attribute", kFromRequest, kRequest, kDefault},
    {"preview_gesture", kFromRequest, kRequest, kDefault},
    {"commit_gesture", kFromRequest, kRequest, kDefault},
    {"cancel_gesture", kFromRequest, kRequest, kDefault},
    {"set_frame", kFromRequest, kRequest, kDefault},
    {"set_board_positions", kFromRequest, kRequest, kDefault},
    {"patch_layout_sidecar", kFromRequest, kRequest, kDefault},
    {"post_comment", kFromRequest, kRequest, kDefault},
    {"resolve_comment", kFromRequest, kRequest, kDefault},
    {"delete_comment", kFromRequest, kRequest, kDefault},
    {"add_comment_attachment", kFromKeys, kAddCommentAttachment, kDefault, kBody},
    {"theme_history", kFromRequest, kRequest, kDefault},
    {"mutate_theme_variable", kFromRequest, kRequest, kDefault},
    {"theme_variable_references", kFromRequest, kRequest, kDefault},
    {"font_catalog", kFromRequest, kRequest, kDefault},
    {"import_font_family", kFromRequest, kRequest, kDefault},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::canvas_edits::commands
