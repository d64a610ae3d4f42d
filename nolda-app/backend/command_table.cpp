#include "nolda-app/backend/command_table.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

#include "nolda-app/backend/backend.hpp"
#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/capabilities.hpp"
#include "nolda-app/backend/commands/requests.hpp"
#include "nolda-app/backend/dispatch.hpp"
#include "nolda-app/backend/host_call.hpp"

namespace nolda_app::backend {

using nolda::json::Value;
using Answer = nolda::Result<Dispatched, std::string>;

const char* to_string(Route route) {
  switch (route) {
    case Route::DefaultLane:
      return "default lane";
    case Route::ResourceLane:
      return "resource lane";
    case Route::CompileLane:
      return "compile lane";
    case Route::MotionPreviewLane:
      return "motion-preview lane";
    case Route::OwnThread:
      return "own thread";
    case Route::Reader:
      return "reader";
    case Route::Shutdown:
      return "shutdown";
  }
  return "?";
}

const char* to_string(RequestSource source) {
  switch (source) {
    case RequestSource::Request:
      return "request";
    case RequestSource::FlatKeys:
      return "flat keys";
    case RequestSource::WholeArgs:
      return "whole args";
    case RequestSource::Nothing:
      return "nothing";
  }
  return "?";
}

const char* to_string(KeyKind kind) {
  switch (kind) {
    case KeyKind::Record:
      return "record";
    case KeyKind::RequiredString:
      return "required string";
    case KeyKind::RequiredPath:
      return "required path string";
    case KeyKind::OptionalString:
      return "optional string";
    case KeyKind::OptionalStringSet:
      return "optional string, null refused";
    case KeyKind::RequiredBool:
      return "required boolean";
    case KeyKind::OptionalBool:
      return "optional boolean";
    case KeyKind::OptionalBoolSet:
      return "optional boolean, null refused";
    case KeyKind::Unsigned:
      return "unsigned number";
    case KeyKind::List:
      return "list";
    case KeyKind::AnyValue:
      return "any value";
    case KeyKind::Word:
      return "word";
  }
  return "?";
}

const char* to_string(HostUse use) {
  switch (use) {
    case HostUse::None:
      return "none";
    case HostUse::Clone:
      return "clone";
    case HostUse::Borrow:
      return "borrow";
  }
  return "?";
}

const char* to_string(ResultKind kind) {
  switch (kind) {
    case ResultKind::Record:
      return "record";
    case ResultKind::JsonString:
      return "JSON string";
    case ResultKind::JsonValue:
      return "JSON value";
    case ResultKind::Boolean:
      return "boolean";
    case ResultKind::Null:
      return "null";
    case ResultKind::Preview:
      return "preview";
    case ResultKind::Own:
      return "own answer";
  }
  return "?";
}

namespace {

// ---------------------------------------------------------------------------------------
// What remains: the commands whose handler is not built yet. Their arms read what can be
// read now (flat keys, the board-preview records) and answer kNotAvailableYet. Building a
// handler means writing its arm in `built_arm` below and taking its name off this list;
// a row that is neither listed here nor given an arm does not compile.

// clang-format off
constexpr std::string_view kNotBuiltYet[] = {
    "open_project", "create_project", "prepare_project", "demo_project", "startup_state",
    "read_project_untouched", "get_settings", "set_setting", "release_notes", "agent_skills",
    "reveal_agent_skills", "list_design_systems", "rename_design_system", "design_system_details",
    "resolve_design_system", "read_project_design_system", "design_system_usage",
    "design_system_menu", "design_system_examples", "add_nolda_examples",
    "set_design_system_cover", "create_page", "create_map", "create_scene", "create_section",
    "create_folder", "copy_page", "move_project_entry", "move_project_entries",
    "rename_project_entry", "trash_project_entry", "page_file_action", "resource", "add_asset",
    "asset_action", "asset_uses", "list_assets", "import_assets", "cancel_asset_import",
    "export_selection", "select_page", "resync_page", "compile_page", "release_board",
    "open_live_page", "close_live_page", "read_sidebar_state", "write_sidebar_state",
    "read_local_state", "write_local_state", "focus", "undo", "redo", "insert_node",
    "delete_node", "wrap_nodes", "copy_nodes", "paste_nodes", "move_node_between_pages",
    "move_node_to_design_space", "convert_figma_clipboard", "figma_token", "edit_declaration",
    "set_text_content", "toggle_auto_layout", "toggle_layout_model", "set_image_source",
    "set_nodes_hidden", "set_node_attribute", "preview_gesture", "commit_gesture",
    "cancel_gesture", "set_frame", "set_board_positions", "patch_layout_sidecar", "post_comment",
    "resolve_comment", "delete_comment", "add_comment_attachment", "theme_history",
    "mutate_theme_variable", "theme_variable_references", "font_catalog", "import_font_family",
    "create_component", "detach_instance", "place_component", "update_instances",
    "duplicate_variant", "set_instance_prop", "set_component_marker", "edit_variant_properties",
    "add_design_system", "remove_design_system", "set_node_design_system", "open_design_system",
    "design_system_names", "open_system_copy", "close_system_copy", "example_action",
    "system_history_step", "change_system_value", "project_system_action", "system_value_reach",
    "design_system_guide", "made_system", "save_made_system", "add_made_examples",
    "discard_made_system", "brief_capture", "brief_progress", "save_brief_attachment",
    "create_composition", "animation_edit", "animation_review", "animation_options",
    "precompose_layers", "motion_edit", "motion_preview", "composition_picture",
    "save_motion_preset", "save_animation_template", "edit_animation_template",
    "set_timeline_markers", "animation_script_url", "export_animation", "animation_export_file",
    "animation_used_on", "list_media", "add_drawing", "add_recording",
    "create_scene_from_template", "scene_edit", "scene_add_mesh", "scene_review",
    "scene_resources", "scene_locks", "set_scene_locks", "create_scene_component",
    "detach_scene_instance", "render_requests", "store_scene_render", "finish_scene_render",
    "write_scene_export", "write_scene_picture", "store_scene_thumbnail", "create_turntable",
    "page_history", "create_vector", "import_vector", "vector_facts", "vector_edit",
    "vector_cancel", "vector_snapshot", "vector_export", "vector_asset", "vector_picture",
    "doc_open", "doc_edit", "map_edit", "save_doc_template", "create_publication",
    "publication_edit", "publication_cover", "store_publication_cover", "export_publication",
    "export_design_pdf", "set_publication_guides", "share_plan", "share_prepare",
    "unpack_link_copy", "link_comments_merge", "link_comments_outbox", "link_comment_sent",
    "kit_plan", "land_kit", "cancel_kit_landing", "installed_kits", "load_board_preview",
    "store_board_preview", "record_selection", "answer_canvas_map", "answer_computed_query",
    "admit_remote", "capture_requests", "answer_capture_request", "import_page_from_url",
    "cancel_page_import", "retry_page_import",
};
// clang-format on

// ---------------------------------------------------------------------------------------
// The keys the rows read

constexpr FlatKey kRequest[] = {{"request", KeyKind::Record}};
constexpr FlatKey kRequestThenRoot[] = {{"request", KeyKind::Record},
                                        {"expectedRoot", KeyKind::RequiredPath}};
constexpr FlatKey kPrepareProject[] = {{"root", KeyKind::RequiredPath},
                                       {"confirmed", KeyKind::RequiredBool},
                                       {"firstPage", KeyKind::OptionalBool}};
constexpr FlatKey kReadProjectUntouched[] = {{"root", KeyKind::RequiredPath}};
constexpr FlatKey kSetSetting[] = {{"id", KeyKind::RequiredString}, {"value", KeyKind::AnyValue}};
constexpr FlatKey kReportPlatformCapabilities[] = {{"report", KeyKind::Record}};
constexpr FlatKey kAgentSkills[] = {{"agent", KeyKind::OptionalString},
                                    {"claudeConfigDir", KeyKind::OptionalString}};
constexpr FlatKey kRevealAgentSkills[] = {{"agent", KeyKind::RequiredString},
                                          {"claudeConfigDir", KeyKind::OptionalString}};
constexpr FlatKey kRenameDesignSystem[] = {{"id", KeyKind::RequiredString},
                                           {"name", KeyKind::RequiredString}};
constexpr FlatKey kDesignSystemDetails[] = {{"id", KeyKind::RequiredString},
                                            {"included", KeyKind::OptionalBoolSet}};
constexpr FlatKey kResolveDesignSystem[] = {{"id", KeyKind::RequiredString}};
constexpr FlatKey kReadProjectDesignSystem[] = {{"root", KeyKind::RequiredPath}};
constexpr FlatKey kDesignSystemMenu[] = {{"root", KeyKind::OptionalStringSet}};
constexpr FlatKey kResourceKeys[] = {{"url", KeyKind::RequiredString},
                                     {"origin", KeyKind::OptionalString},
                                     {"range", KeyKind::OptionalString}};
constexpr FlatKey kReadSidebarState[] = {{"expectedRoot", KeyKind::RequiredPath}};
constexpr FlatKey kAddCommentAttachment[] = {{"pagePath", KeyKind::RequiredString}};
constexpr FlatKey kSaveBriefAttachment[] = {{"brief", KeyKind::RequiredString},
                                            {"name", KeyKind::RequiredString}};
constexpr FlatKey kAnimationScriptUrl[] = {{"page", KeyKind::RequiredString},
                                           {"module", KeyKind::RequiredString}};
constexpr FlatKey kExportAnimation[] = {{"composition", KeyKind::RequiredString},
                                        {"format", KeyKind::Word},
                                        {"resolution", KeyKind::Word}};
constexpr FlatKey kAnimationExportFile[] = {{"id", KeyKind::RequiredString},
                                            {"action", KeyKind::Word}};
constexpr FlatKey kAnimationUsedOn[] = {{"composition", KeyKind::RequiredString}};
constexpr FlatKey kStoreSceneRender[] = {{"id", KeyKind::RequiredString},
                                         {"view", KeyKind::RequiredString}};
constexpr FlatKey kFinishSceneRender[] = {{"id", KeyKind::RequiredString},
                                          {"problems", KeyKind::List},
                                          {"error", KeyKind::OptionalString}};
constexpr FlatKey kAnswerCanvasMap[] = {{"id", KeyKind::Unsigned}, {"answer", KeyKind::Record}};
constexpr FlatKey kAnswerComputedQuery[] = {{"id", KeyKind::Unsigned}, {"answer", KeyKind::Record}};
constexpr FlatKey kAdmitRemote[] = {{"url", KeyKind::RequiredString}};
constexpr FlatKey kAnswerCaptureRequest[] = {{"id", KeyKind::RequiredString},
                                             {"allow", KeyKind::RequiredBool}};

constexpr FlatKey kE2eAskHostKeys[] = {{"command", KeyKind::RequiredString},
                                       {"args", KeyKind::AnyValue},
                                       {"budgetMs", KeyKind::Unsigned}};

// Short names for the columns of the table below.
constexpr RequestSource kFromRequest = RequestSource::Request;
constexpr RequestSource kFromKeys = RequestSource::FlatKeys;
constexpr RequestSource kFromArgs = RequestSource::WholeArgs;
constexpr RequestSource kFromNothing = RequestSource::Nothing;
constexpr std::span<const FlatKey> kNoKeys{};
constexpr Route kDefault = Route::DefaultLane;
constexpr Route kResourceLane = Route::ResourceLane;
constexpr Route kCompile = Route::CompileLane;
constexpr Route kMotion = Route::MotionPreviewLane;
constexpr Route kThread = Route::OwnThread;
constexpr Route kReader = Route::Reader;
constexpr Route kShutdown = Route::Shutdown;
constexpr HostUse kNoHost = HostUse::None;
constexpr HostUse kClone = HostUse::Clone;
constexpr HostUse kBorrow = HostUse::Borrow;
constexpr bool kBody = true;
constexpr bool kNoBody = false;
constexpr ResultKind kRecord = ResultKind::Record;
constexpr ResultKind kString = ResultKind::JsonString;
constexpr ResultKind kValue = ResultKind::JsonValue;
constexpr ResultKind kBool = ResultKind::Boolean;
constexpr ResultKind kNull = ResultKind::Null;
constexpr ResultKind kPreview = ResultKind::Preview;
constexpr ResultKind kOwnAnswer = ResultKind::Own;

// ---------------------------------------------------------------------------------------
// The rows, without their arms (filled in below from the list and the built arms):
// name, request source, record, keys, route, Host handle, body, result.
// `animation_options` is routed by its action (see `route_of`).

constexpr CommandRow kRows[] = {
    // Project and application
    {"open_project", kFromRequest, "NativeOpenProject", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"close_project", kFromNothing, "", kNoKeys, kDefault, kNoHost, kNoBody, kNull},
    {"create_project", kFromRequest, "CreateProjectRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"prepare_project", kFromKeys, "", kPrepareProject, kDefault, kNoHost, kNoBody, kRecord},
    {"demo_project", kFromNothing, "", kNoKeys, kDefault, kClone, kNoBody, kString},
    {"startup_state", kFromRequest, "StartupRequest", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"read_project_untouched", kFromKeys, "", kReadProjectUntouched, kThread, kNoHost, kNoBody,
     kBool},
    {"get_settings", kFromNothing, "", kNoKeys, kDefault, kClone, kNoBody, kRecord},
    {"set_setting", kFromKeys, "", kSetSetting, kDefault, kClone, kNoBody, kRecord},
    {"report_platform_capabilities", kFromKeys, "WebviewCapabilityReport",
     kReportPlatformCapabilities, kDefault, kNoHost, kNoBody, kRecord},
    {"release_notes", kFromRequest, "NativeReleaseNotes", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"agent_skills", kFromKeys, "", kAgentSkills, kDefault, kClone, kNoBody, kRecord},
    {"reveal_agent_skills", kFromKeys, "", kRevealAgentSkills, kDefault, kClone, kNoBody, kNull},
    {"shutdown", kFromNothing, "", kNoKeys, kShutdown, kNoHost, kNoBody, kNull},
    // Library design systems
    {"list_design_systems", kFromNothing, "", kNoKeys, kDefault, kClone, kNoBody, kRecord},
    {"rename_design_system", kFromKeys, "", kRenameDesignSystem, kDefault, kClone, kNoBody,
     kRecord},
    {"design_system_details", kFromKeys, "", kDesignSystemDetails, kDefault, kClone, kNoBody,
     kRecord},
    {"resolve_design_system", kFromKeys, "", kResolveDesignSystem, kDefault, kClone, kNoBody,
     kString},
    {"read_project_design_system", kFromKeys, "", kReadProjectDesignSystem, kDefault, kNoHost,
     kNoBody, kRecord},
    {"design_system_usage", kFromNothing, "", kNoKeys, kDefault, kNoHost, kNoBody, kRecord},
    {"design_system_menu", kFromKeys, "", kDesignSystemMenu, kDefault, kClone, kNoBody, kRecord},
    {"design_system_examples", kFromRequest, "SystemExamplesRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"add_nolda_examples", kFromRequest, "AddNoldaExamplesRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"set_design_system_cover", kFromRequest, "SetCoverRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    // Pages, files and assets
    {"create_page", kFromRequest, "NativeCreatePage", kRequest, kDefault, kNoHost, kNoBody,
     kString},
    {"create_map", kFromRequest, "NativeCreatePage", kRequest, kDefault, kNoHost, kNoBody, kString},
    {"create_scene", kFromRequest, "NativeCreatePage", kRequest, kDefault, kNoHost, kNoBody,
     kString},
    {"create_section", kFromRequest, "NativeCreateSection", kRequest, kDefault, kNoHost, kNoBody,
     kString},
    {"create_folder", kFromRequest, "CreateFolderRequest", kRequestThenRoot, kDefault, kNoHost,
     kNoBody, kRecord},
    {"copy_page", kFromRequest, "CopyPageRequest", kRequestThenRoot, kDefault, kNoHost, kNoBody,
     kRecord},
    {"move_project_entry", kFromRequest, "MoveProjectEntryRequest", kRequestThenRoot, kDefault,
     kNoHost, kNoBody, kRecord},
    {"move_project_entries", kFromRequest, "MoveProjectEntriesRequest", kRequestThenRoot, kDefault,
     kNoHost, kNoBody, kRecord},
    {"rename_project_entry", kFromRequest, "RenameProjectEntryRequest", kRequestThenRoot, kDefault,
     kNoHost, kNoBody, kRecord},
    {"trash_project_entry", kFromRequest, "TrashProjectEntryRequest", kRequestThenRoot, kDefault,
     kNoHost, kNoBody, kRecord},
    {"page_file_action", kFromRequest, "NativePageFileAction", kRequest, kDefault, kNoHost, kNoBody,
     kNull},
    {"resource", kFromKeys, "", kResourceKeys, kResourceLane, kNoHost, kNoBody, kOwnAnswer},
    {"add_asset", kFromRequest, "NativeAddAsset", kRequest, kDefault, kNoHost, kNoBody, kRecord},
    {"asset_action", kFromRequest, "NativeAssetAction", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"asset_uses", kFromRequest, "NativeAssetUses", kRequest, kThread, kNoHost, kNoBody, kRecord},
    {"list_assets", kFromRequest, "NativeListAssets", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"import_assets", kFromRequest, "NativeImportAssets", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"cancel_asset_import", kFromRequest, "NativeCancelAssetImport", kRequest, kDefault, kNoHost,
     kNoBody, kNull},
    {"export_selection", kFromRequest, "NativeExportSelection", kRequest, kDefault, kClone, kBody,
     kNull},
    // Canvas pages and session state
    {"select_page", kFromRequest, "NativeSelectPage", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"resync_page", kFromRequest, "NativeResyncPage", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"compile_page", kFromRequest, "NativeCompilePage", kRequest, kCompile, kNoHost, kNoBody,
     kRecord},
    {"release_board", kFromRequest, "NativeReleaseBoard", kRequest, kDefault, kNoHost, kNoBody,
     kBool},
    {"open_live_page", kFromRequest, "NativeOpenLivePage", kRequest, kCompile, kNoHost, kNoBody,
     kRecord},
    {"close_live_page", kFromRequest, "NativeCloseLivePage", kRequest, kDefault, kNoHost, kNoBody,
     kBool},
    {"read_sidebar_state", kFromKeys, "", kReadSidebarState, kDefault, kNoHost, kNoBody, kRecord},
    {"write_sidebar_state", kFromRequest, "SidebarState", kRequestThenRoot, kDefault, kNoHost,
     kNoBody, kRecord},
    {"read_local_state", kFromRequest, "LocalStateRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"write_local_state", kFromRequest, "WriteLocalStateRequest", kRequest, kDefault, kNoHost,
     kNoBody, kValue},
    {"focus", kFromNothing, "", kNoKeys, kDefault, kNoHost, kNoBody, kNull},
    // Canvas edits
    {"undo", kFromRequest, "NativeHistoryCommand", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"redo", kFromRequest, "NativeHistoryCommand", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"insert_node", kFromRequest, "NativeInsertNode", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"delete_node", kFromRequest, "NativeDeleteNode", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"wrap_nodes", kFromRequest, "NativeWrapNodes", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"copy_nodes", kFromRequest, "NativeCopyNodes", kRequest, kDefault, kNoHost, kNoBody, kRecord},
    {"paste_nodes", kFromRequest, "NativePasteNodes", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"move_node_between_pages", kFromRequest, "NativeMoveNode", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"move_node_to_design_space", kFromRequest, "NativeMoveNodeToDesignSpace", kRequest, kDefault,
     kNoHost, kNoBody, kRecord},
    {"convert_figma_clipboard", kFromRequest, "NativeConvertFigma", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"figma_token", kFromRequest, "NativeFigmaToken", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"edit_declaration", kFromRequest, "NativeEditDeclaration", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"set_text_content", kFromRequest, "NativeSetTextContent", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"toggle_auto_layout", kFromRequest, "NativeToggleAutoLayout", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"toggle_layout_model", kFromRequest, "NativeToggleLayout", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"set_image_source", kFromRequest, "NativeSetImageSource", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"set_nodes_hidden", kFromRequest, "SetNodesHiddenRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"set_node_attribute", kFromRequest, "SetNodeAttributeRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"preview_gesture", kFromRequest, "NativeGesture", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"commit_gesture", kFromRequest, "NativeGesture", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"cancel_gesture", kFromRequest, "NativeCancelGesture", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"set_frame", kFromRequest, "NativeSetFrame", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"set_board_positions", kFromRequest, "NativeSetBoardPositions", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"patch_layout_sidecar", kFromRequest, "NativePatchLayoutSidecar", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"post_comment", kFromRequest, "NativePostComment", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"resolve_comment", kFromRequest, "NativeResolveComment", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"delete_comment", kFromRequest, "NativeDeleteComment", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"add_comment_attachment", kFromKeys, "", kAddCommentAttachment, kDefault, kNoHost, kBody,
     kString},
    {"theme_history", kFromRequest, "ThemeHistoryCommandRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"mutate_theme_variable", kFromRequest, "ThemeMutationCommandRequest", kRequest, kDefault,
     kNoHost, kNoBody, kRecord},
    {"theme_variable_references", kFromRequest, "ThemeReferencesCommandRequest", kRequest, kDefault,
     kNoHost, kNoBody, kRecord},
    {"font_catalog", kFromRequest, "FontCatalogRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"import_font_family", kFromRequest, "ImportFontRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    // Components and project design systems
    {"create_component", kFromRequest, "CreateComponentRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"detach_instance", kFromRequest, "DetachInstanceRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"place_component", kFromRequest, "PlaceComponentRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"update_instances", kFromRequest, "UpdateInstancesRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"duplicate_variant", kFromRequest, "DuplicateVariantRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"set_instance_prop", kFromRequest, "SetInstancePropRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"set_component_marker", kFromRequest, "SetComponentMarkerRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"edit_variant_properties", kFromRequest, "EditVariantPropertiesRequest", kRequest, kDefault,
     kClone, kNoBody, kRecord},
    {"add_design_system", kFromRequest, "AddDesignSystemRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"remove_design_system", kFromRequest, "RemoveDesignSystemRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"set_node_design_system", kFromRequest, "SetNodeDesignSystemRequest", kRequest, kDefault,
     kClone, kNoBody, kRecord},
    {"open_design_system", kFromRequest, "OpenDesignSystemRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"design_system_names", kFromRequest, "DesignSystemNamesRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"open_system_copy", kFromRequest, "OpenSystemCopyRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"close_system_copy", kFromRequest, "CloseSystemCopyRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"example_action", kFromRequest, "ExampleActionRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"system_history_step", kFromRequest, "SystemHistoryStepRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"change_system_value", kFromRequest, "ChangeSystemValueRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"project_system_action", kFromRequest, "ProjectSystemActionRequest", kRequest, kDefault,
     kNoHost, kNoBody, kRecord},
    {"system_value_reach", kFromRequest, "SystemValueReachRequest", kRequest, kThread, kNoHost,
     kNoBody, kRecord},
    {"design_system_guide", kFromRequest, "DesignSystemGuideRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    // Made design systems and briefs
    {"made_system", kFromRequest, "MadeSystemRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"save_made_system", kFromRequest, "SaveMadeSystemRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"add_made_examples", kFromRequest, "AddMadeExamplesRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"discard_made_system", kFromRequest, "DiscardMadeSystemRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"brief_capture", kFromRequest, "BriefCaptureRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"brief_progress", kFromRequest, "BriefProgressRequest", kRequest, kThread, kClone, kNoBody,
     kRecord},
    {"save_brief_attachment", kFromKeys, "", kSaveBriefAttachment, kDefault, kNoHost, kBody,
     kString},
    // Compositions and motion
    {"create_composition", kFromRequest, "CreateCompositionRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"animation_edit", kFromRequest, "AnimationEditRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"animation_review", kFromRequest, "AnimationReviewRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"animation_options", kFromRequest, "AnimationOptionsRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"precompose_layers", kFromRequest, "PrecomposeRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"motion_edit", kFromRequest, "MotionEditRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"motion_preview", kFromRequest, "MotionPreviewRequest", kRequest, kMotion, kNoHost, kNoBody,
     kRecord},
    {"composition_picture", kFromRequest, "CompositionPictureRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"save_motion_preset", kFromRequest, "SaveMotionPresetRequest", kRequest, kDefault, kNoHost,
     kNoBody, kString},
    {"save_animation_template", kFromRequest, "SaveAnimationTemplateRequest", kRequest, kDefault,
     kNoHost, kNoBody, kString},
    {"edit_animation_template", kFromRequest, "EditAnimationTemplateRequest", kRequest, kDefault,
     kBorrow, kNoBody, kRecord},
    {"set_timeline_markers", kFromRequest, "SetTimelineMarkersRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"animation_script_url", kFromKeys, "", kAnimationScriptUrl, kDefault, kNoHost, kNoBody,
     kRecord},
    {"export_animation", kFromKeys, "", kExportAnimation, kDefault, kNoHost, kNoBody, kValue},
    {"animation_export_file", kFromKeys, "", kAnimationExportFile, kDefault, kNoHost, kNoBody,
     kValue},
    {"animation_used_on", kFromKeys, "", kAnimationUsedOn, kDefault, kNoHost, kNoBody, kRecord},
    {"list_media", kFromRequest, "ListMediaRequest", kRequest, kDefault, kNoHost, kNoBody, kRecord},
    {"add_drawing", kFromRequest, "AddDrawingRequest", kRequest, kDefault, kNoHost, kBody, kString},
    {"add_recording", kFromRequest, "AddRecordingRequest", kRequest, kDefault, kNoHost, kBody,
     kString},
    // Scenes
    {"create_scene_from_template", kFromRequest, "CreateSceneFromTemplateRequest", kRequest,
     kDefault, kNoHost, kNoBody, kRecord},
    {"scene_edit", kFromRequest, "SceneEditRequest", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"scene_add_mesh", kFromRequest, "SceneAddMeshRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"scene_review", kFromRequest, "SceneReviewRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"scene_resources", kFromRequest, "NativeSceneResources", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"scene_locks", kFromRequest, "SceneLocksRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"set_scene_locks", kFromRequest, "SetSceneLocksRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"create_scene_component", kFromRequest, "CreateSceneComponentRequest", kRequest, kDefault,
     kClone, kNoBody, kRecord},
    {"detach_scene_instance", kFromRequest, "DetachSceneInstanceRequest", kRequest, kDefault,
     kClone, kNoBody, kRecord},
    {"render_requests", kFromNothing, "", kNoKeys, kDefault, kNoHost, kNoBody, kRecord},
    {"store_scene_render", kFromKeys, "", kStoreSceneRender, kDefault, kNoHost, kBody, kString},
    {"finish_scene_render", kFromKeys, "", kFinishSceneRender, kDefault, kNoHost, kNoBody, kNull},
    {"write_scene_export", kFromRequest, "NativeSceneExport", kRequest, kDefault, kNoHost, kBody,
     kString},
    {"write_scene_picture", kFromRequest, "ScenePictureRequest", kRequest, kDefault, kNoHost, kBody,
     kRecord},
    {"store_scene_thumbnail", kFromRequest, "SceneThumbnailRequest", kRequest, kDefault, kNoHost,
     kBody, kValue},
    {"create_turntable", kFromRequest, "CreateTurntableRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"page_history", kFromRequest, "PageHistoryRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    // Vectors
    {"create_vector", kFromRequest, "NativeCreatePage", kRequest, kDefault, kNoHost, kNoBody,
     kString},
    {"import_vector", kFromRequest, "NativeImportVector", kRequest, kDefault, kNoHost, kNoBody,
     kString},
    {"vector_facts", kFromRequest, "VectorFactsRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"vector_edit", kFromRequest, "VectorEditRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"vector_cancel", kFromRequest, "VectorCancelRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"vector_snapshot", kFromRequest, "VectorSnapshotRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"vector_export", kFromRequest, "VectorExportRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"vector_asset", kFromRequest, "VectorAssetRequest", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"vector_picture", kFromRequest, "VectorPictureRequest", kRequest, kDefault, kNoHost, kBody,
     kNull},
    // Docs, maps and publications
    {"doc_open", kFromRequest, "DocOpenRequest", kRequest, kDefault, kNoHost, kNoBody, kRecord},
    {"doc_edit", kFromRequest, "DocEditCommandRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"map_edit", kFromRequest, "MapEditCommandRequest", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"save_doc_template", kFromRequest, "SaveDocTemplateRequest", kRequest, kDefault, kNoHost,
     kNoBody, kString},
    {"create_publication", kFromRequest, "CreatePublicationRequest", kRequest, kDefault, kNoHost,
     kNoBody, kString},
    {"publication_edit", kFromRequest, "PublicationEditRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"publication_cover", kFromRequest, "PublicationCoverRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"store_publication_cover", kFromRequest, "StorePublicationCoverRequest", kRequest,
     kResourceLane, kNoHost, kBody, kValue},
    {"export_publication", kFromRequest, "ExportPublicationRequest", kRequest, kDefault, kClone,
     kNoBody, kValue},
    {"export_design_pdf", kFromRequest, "ExportDesignPdfRequest", kRequest, kThread, kClone,
     kNoBody, kValue},
    {"set_publication_guides", kFromRequest, "SetPublicationGuidesRequest", kRequest, kDefault,
     kClone, kNoBody, kRecord},
    // Shares, links and kits
    {"share_plan", kFromRequest, "NativeSharePlan", kRequest, kThread, kNoHost, kNoBody, kRecord},
    {"share_prepare", kFromRequest, "NativeSharePrepare", kRequest, kThread, kClone, kNoBody,
     kRecord},
    {"unpack_link_copy", kFromRequest, "UnpackRequest", kRequest, kThread, kClone, kNoBody,
     kRecord},
    {"link_comments_merge", kFromRequest, "LinkCommentsMergeRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"link_comments_outbox", kFromRequest, "LinkCommentsOutboxRequest", kRequest, kDefault, kNoHost,
     kNoBody, kRecord},
    {"link_comment_sent", kFromRequest, "LinkCommentSentRequest", kRequest, kDefault, kClone,
     kNoBody, kRecord},
    {"kit_plan", kFromRequest, "NativeKitRequest", kRequest, kThread, kNoHost, kNoBody, kRecord},
    {"land_kit", kFromRequest, "NativeKitRequest", kRequest, kDefault, kClone, kNoBody, kRecord},
    {"cancel_kit_landing", kFromRequest, "NativeCancelKitLanding", kRequest, kDefault, kNoHost,
     kNoBody, kNull},
    {"installed_kits", kFromRequest, "NativeInstalledKits", kRequest, kDefault, kNoHost, kNoBody,
     kRecord},
    {"load_board_preview", kFromArgs, "NativeLoadBoardPreview", kNoKeys, kResourceLane, kNoHost,
     kNoBody, kPreview},
    {"store_board_preview", kFromArgs, "NativeStoreBoardPreview", kNoKeys, kResourceLane, kNoHost,
     kBody, kPreview},
    // Agents, captures and page imports
    {"record_selection", kFromRequest, "selection record", kRequest, kDefault, kNoHost, kNoBody,
     kNull},
    {"answer_canvas_map", kFromKeys, "CanvasMapAnswer", kAnswerCanvasMap, kReader, kNoHost, kNoBody,
     kNull},
    {"answer_computed_query", kFromKeys, "ComputedAnswer", kAnswerComputedQuery, kReader, kNoHost,
     kNoBody, kNull},
    {"admit_remote", kFromKeys, "", kAdmitRemote, kThread, kNoHost, kNoBody, kBool},
    {"capture_requests", kFromNothing, "", kNoKeys, kDefault, kNoHost, kNoBody, kRecord},
    {"answer_capture_request", kFromKeys, "", kAnswerCaptureRequest, kDefault, kClone, kNoBody,
     kNull},
    {"import_page_from_url", kFromRequest, "NativeImportPage", kRequest, kDefault, kClone, kNoBody,
     kRecord},
    {"cancel_page_import", kFromRequest, "NativeCancelImport", kRequest, kDefault, kClone, kNoBody,
     kNull},
    {"retry_page_import", kFromRequest, "NativeRetryImport", kRequest, kDefault, kClone, kNoBody,
     kNull},
};

static_assert(std::size(kRows) == kCommandCount);

// ---------------------------------------------------------------------------------------
// Arms of the built handlers

// Never reached through dispatch: the reader ends its loop on `shutdown` and the shutdown
// sequence answers it. Should it be dispatched anyway, it answers what the sequence does.
Answer shutdown_arm(const Host&, const Value&, std::string_view) { return answered(value()); }

// Nothing to close while no project is open.
Answer close_project_arm(const Host& host, const Value&, std::string_view) {
  auto closed = close_open_project(host.canvas());
  if (!closed) return nolda::fail(std::move(closed.error()));
  return answered(value());
}

Answer report_platform_capabilities_arm(const Host& host, const Value& args, std::string_view) {
  WebviewCapabilityReport report = NOLDA_TRY(field<WebviewCapabilityReport>(args, "report"));
  return answered(
      value(report_platform_capabilities_command(report, host.canvas().platform_capabilities)));
}

constexpr Arm built_arm(std::string_view name) {
  if (name == "shutdown") return &shutdown_arm;
  if (name == "close_project") return &close_project_arm;
  if (name == "report_platform_capabilities") return &report_platform_capabilities_arm;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Arms of the rows on the list

Answer read_whole_args(const CommandRow& row, const Value& args) {
  if (row.name == "load_board_preview") {
    auto read = commands::requests::read_load_board_preview(args);
    if (!read) return nolda::fail(std::move(read.error()));
  } else if (row.name == "store_board_preview") {
    auto read = commands::requests::read_store_board_preview(args);
    if (!read) return nolda::fail(std::move(read.error()));
  }
  return nolda::fail(std::string(kNotAvailableYet));
}

// Reads what can be read now, then answers that the command is not available yet. A
// record under `request` is read by its handler's feature, so such rows read nothing
// yet (nor the flat keys that follow the record).
Answer read_then_not_available(const CommandRow& row, const Value& args) {
  switch (row.source) {
    case RequestSource::Nothing:
    case RequestSource::Request:
      break;
    case RequestSource::WholeArgs:
      return read_whole_args(row, args);
    case RequestSource::FlatKeys:
      NOLDA_TRY_VOID(read_flat_keys(row.keys, args));
      break;
  }
  return nolda::fail(std::string(kNotAvailableYet));
}

template <std::size_t I>
Answer not_built_arm(const Host&, const Value& args, std::string_view) {
  return read_then_not_available(kRows[I], args);
}

constexpr bool listed(std::string_view name) {
  for (std::string_view n : kNotBuiltYet)
    if (n == name) return true;
  return false;
}

template <std::size_t I>
constexpr CommandRow with_arm() {
  CommandRow row = kRows[I];
  if constexpr (listed(kRows[I].name)) {
    row.arm = &not_built_arm<I>;
  } else {
    static_assert(built_arm(kRows[I].name) != nullptr,
                  "a command off the not-built list needs an arm of its own");
    row.arm = built_arm(kRows[I].name);
  }
  return row;
}

template <std::size_t... I>
constexpr std::array<CommandRow, kCommandCount> with_arms(std::index_sequence<I...>) {
  return {with_arm<I>()...};
}

constexpr std::array<CommandRow, kCommandCount> kTable =
    with_arms(std::make_index_sequence<kCommandCount>{});

// Checks that hold for the table as written.
constexpr bool every_listed_name_is_a_row() {
  for (std::string_view n : kNotBuiltYet) {
    bool found = false;
    for (const CommandRow& row : kRows) found = found || row.name == n;
    if (!found) return false;
  }
  return true;
}
static_assert(every_listed_name_is_a_row(), "the not-built list names a command the table lacks");

constexpr bool names_are_unique() {
  for (std::size_t i = 0; i < kCommandCount; ++i)
    for (std::size_t j = i + 1; j < kCommandCount; ++j)
      if (kRows[i].name == kRows[j].name) return false;
  return true;
}
static_assert(names_are_unique(), "two rows share a name");

// ---------------------------------------------------------------------------------------
// The end-to-end test seam: asks the host what the test says, answers the host's answer.

// Budgets beyond this are cut to it, so the conversion to nanoseconds cannot overflow.
constexpr std::uint64_t kLongestTestBudgetMs = 24ull * 60 * 60 * 1000;

Answer e2e_ask_host_arm(const Host& host, const Value& args, std::string_view) {
  std::string command = NOLDA_TRY(required_string(args, "command"));
  std::optional<Value> given = NOLDA_TRY(field<std::optional<Value>>(args, "args"));
  std::uint64_t budget_ms = NOLDA_TRY(field<std::uint64_t>(args, "budgetMs"));
  budget_ms = std::min(budget_ms, kLongestTestBudgetMs);
  HostAnswer answer = ask(host, command, given ? std::move(*given) : Value::object(), nullptr,
                          std::chrono::milliseconds(budget_ms));
  if (!answer) return nolda::fail(std::move(answer.error()));
  return answered(value(*answer));
}

constexpr CommandRow kE2eAskHost = {"e2e_ask_host",  RequestSource::FlatKeys, "",
                                    kE2eAskHostKeys, Route::DefaultLane,      HostUse::Clone,
                                    false,           ResultKind::JsonValue,   &e2e_ask_host_arm};

// ---------------------------------------------------------------------------------------
// Lookup: by length first, then by bytes.

bool shorter_or_before(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

const std::array<const CommandRow*, kCommandCount>& lookup_order() {
  static const std::array<const CommandRow*, kCommandCount> order = [] {
    std::array<const CommandRow*, kCommandCount> rows{};
    for (std::size_t i = 0; i < kCommandCount; ++i) rows[i] = &kTable[i];
    std::sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
      return shorter_or_before(a->name, b->name);
    });
    return rows;
  }();
  return order;
}

constexpr std::size_t kShortestName = 4;
constexpr std::size_t kLongestName = 28;

}  // namespace

std::span<const CommandRow> command_table() { return kTable; }

const CommandRow* find_command(std::string_view name) {
  if (name.size() >= kShortestName && name.size() <= kLongestName) {
    const auto& order = lookup_order();
    auto it = std::lower_bound(order.begin(), order.end(), name,
                               [](const CommandRow* row, std::string_view wanted) {
                                 return shorter_or_before(row->name, wanted);
                               });
    if (it != order.end() && (*it)->name == name) return *it;
  }
  if (name == kE2eAskHost.name && e2e_hooks_enabled()) return &kE2eAskHost;
  return nullptr;
}

Route route_of(std::string_view command, const Value& message) {
  const CommandRow* row = find_command(command);
  if (row == nullptr) return Route::DefaultLane;
  if (row->name == "animation_options") {
    const Value* args = message.find("args");
    const Value* request = args != nullptr ? args->find("request") : nullptr;
    const Value* action = request != nullptr ? request->find("action") : nullptr;
    const bool draws = action != nullptr && action->as_string() == std::string_view("draw");
    return draws ? Route::CompileLane : Route::DefaultLane;
  }
  return row->route;
}

std::span<const std::string_view> not_built_commands() { return kNotBuiltYet; }

bool is_built(std::string_view command) {
  return find_command(command) != nullptr && !listed(command);
}

nolda::Result<void, std::string> read_flat_keys(std::span<const FlatKey> keys, const Value& args) {
  for (const FlatKey& key : keys) {
    switch (key.kind) {
      case KeyKind::Record:
      case KeyKind::Word:
        return {};
      case KeyKind::RequiredString:
        NOLDA_TRY_VOID(required_string(args, key.name));
        break;
      case KeyKind::RequiredPath:
        NOLDA_TRY_VOID(required_path(args, key.name));
        break;
      case KeyKind::OptionalString:
        NOLDA_TRY_VOID(optional_string(args, key.name));
        break;
      case KeyKind::OptionalStringSet:
        NOLDA_TRY_VOID(optional_field<std::string>(args, key.name));
        break;
      case KeyKind::RequiredBool:
        NOLDA_TRY_VOID(required_bool(args, key.name));
        break;
      case KeyKind::OptionalBool:
        NOLDA_TRY_VOID(optional_bool(args, key.name));
        break;
      case KeyKind::OptionalBoolSet:
        NOLDA_TRY_VOID(optional_field<bool>(args, key.name));
        break;
      case KeyKind::Unsigned:
        NOLDA_TRY_VOID(field<std::uint64_t>(args, key.name));
        break;
      case KeyKind::List:
        NOLDA_TRY_VOID(field<nolda::json::Array>(args, key.name));
        break;
      case KeyKind::AnyValue:
        NOLDA_TRY_VOID(field<std::optional<Value>>(args, key.name));
        break;
    }
  }
  return {};
}

bool e2e_hooks_enabled() {
  const char* hooks = std::getenv("NOLDA_E2E_HOOKS");
  return hooks != nullptr && std::string_view(hooks) == "1";
}

}  // namespace nolda_app::backend
