#include "nolda-app/server/command_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nolda-app/application/capabilities.hpp"
#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/dispatch_testing.hpp"
#include "nolda-app/backend/host.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::server {
namespace {

using backend::CommandRow;
using backend::FlatKey;
using backend::KeyKind;
using backend::Request;
using backend::RequestSource;
using backend::Route;
using backend::ServerError;
using backend::ServerFailure;
using nolda::json::Value;
using Names = std::set<std::string_view>;

Value json(std::string_view text) { return nolda::json::parse(text).value(); }

// The request a message makes, as the reader reads it.
Request request_of(std::string_view message, std::string body = {}) {
  return backend::read_request(backend::testing_support::frame_of(json(message), std::move(body)));
}

// Runs a row as dispatch does: its arm, or the answer of a command not built yet.
backend::Answer run_row(const CommandRow& row, const backend::Host& host, const Value& args) {
  Request request;
  request.args = args;
  if (row.arm == nullptr) return backend::answer_not_built(row, request.args);
  return row.arm(host, request);
}

const CommandRow& row(std::string_view name) {
  const CommandRow* found = find_command(name);
  if (found == nullptr) {
    ADD_FAILURE() << "no row " << name;
    static const CommandRow none{};
    return none;
  }
  return *found;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The commands, by family, as the host knows them.
const std::vector<std::string_view> kAllCommands = {
    "open_project",
    "close_project",
    "create_project",
    "prepare_project",
    "demo_project",
    "startup_state",
    "read_project_untouched",
    "get_settings",
    "set_setting",
    "report_platform_capabilities",
    "release_notes",
    "agent_skills",
    "reveal_agent_skills",
    "shutdown",
    "list_design_systems",
    "rename_design_system",
    "design_system_details",
    "resolve_design_system",
    "read_project_design_system",
    "design_system_usage",
    "design_system_menu",
    "design_system_examples",
    "add_nolda_examples",
    "set_design_system_cover",
    "create_page",
    "create_map",
    "create_scene",
    "create_section",
    "create_folder",
    "copy_page",
    "move_project_entry",
    "move_project_entries",
    "rename_project_entry",
    "trash_project_entry",
    "page_file_action",
    "resource",
    "add_asset",
    "asset_action",
    "asset_uses",
    "list_assets",
    "import_assets",
    "cancel_asset_import",
    "export_selection",
    "select_page",
    "resync_page",
    "compile_page",
    "release_board",
    "open_live_page",
    "close_live_page",
    "read_sidebar_state",
    "write_sidebar_state",
    "read_local_state",
    "write_local_state",
    "focus",
    "undo",
    "redo",
    "insert_node",
    "delete_node",
    "wrap_nodes",
    "copy_nodes",
    "paste_nodes",
    "move_node_between_pages",
    "move_node_to_design_space",
    "convert_figma_clipboard",
    "figma_token",
    "edit_declaration",
    "set_text_content",
    "toggle_auto_layout",
    "toggle_layout_model",
    "set_image_source",
    "set_nodes_hidden",
    "set_node_attribute",
    "preview_gesture",
    "commit_gesture",
    "cancel_gesture",
    "set_frame",
    "set_board_positions",
    "patch_layout_sidecar",
    "post_comment",
    "resolve_comment",
    "delete_comment",
    "add_comment_attachment",
    "theme_history",
    "mutate_theme_variable",
    "theme_variable_references",
    "font_catalog",
    "import_font_family",
    "create_component",
    "detach_instance",
    "place_component",
    "update_instances",
    "duplicate_variant",
    "set_instance_prop",
    "set_component_marker",
    "edit_variant_properties",
    "add_design_system",
    "remove_design_system",
    "set_node_design_system",
    "open_design_system",
    "design_system_names",
    "open_system_copy",
    "close_system_copy",
    "example_action",
    "system_history_step",
    "change_system_value",
    "project_system_action",
    "system_value_reach",
    "design_system_guide",
    "made_system",
    "save_made_system",
    "add_made_examples",
    "discard_made_system",
    "brief_capture",
    "brief_progress",
    "save_brief_attachment",
    "create_composition",
    "animation_edit",
    "animation_review",
    "animation_options",
    "precompose_layers",
    "motion_edit",
    "motion_preview",
    "composition_picture",
    "save_motion_preset",
    "save_animation_template",
    "edit_animation_template",
    "set_timeline_markers",
    "animation_script_url",
    "export_animation",
    "animation_export_file",
    "animation_used_on",
    "list_media",
    "add_drawing",
    "add_recording",
    "create_scene_from_template",
    "scene_edit",
    "scene_add_mesh",
    "scene_review",
    "scene_resources",
    "scene_locks",
    "set_scene_locks",
    "create_scene_component",
    "detach_scene_instance",
    "render_requests",
    "store_scene_render",
    "finish_scene_render",
    "write_scene_export",
    "write_scene_picture",
    "store_scene_thumbnail",
    "create_turntable",
    "page_history",
    "create_vector",
    "import_vector",
    "vector_facts",
    "vector_edit",
    "vector_cancel",
    "vector_snapshot",
    "vector_export",
    "vector_asset",
    "vector_picture",
    "doc_open",
    "doc_edit",
    "map_edit",
    "save_doc_template",
    "create_publication",
    "publication_edit",
    "publication_cover",
    "store_publication_cover",
    "export_publication",
    "export_design_pdf",
    "set_publication_guides",
    "share_plan",
    "share_prepare",
    "unpack_link_copy",
    "link_comments_merge",
    "link_comments_outbox",
    "link_comment_sent",
    "kit_plan",
    "land_kit",
    "cancel_kit_landing",
    "installed_kits",
    "load_board_preview",
    "store_board_preview",
    "record_selection",
    "answer_canvas_map",
    "answer_computed_query",
    "admit_remote",
    "capture_requests",
    "answer_capture_request",
    "import_page_from_url",
    "cancel_page_import",
    "retry_page_import",
};

TEST(CommandTable, HasThe192CommandsInFamilyOrder) {
  ASSERT_EQ(command_table().size(), 192u);
  ASSERT_EQ(kAllCommands.size(), 192u);
  for (std::size_t i = 0; i < kAllCommands.size(); ++i) {
    SCOPED_TRACE(kAllCommands[i]);
    EXPECT_EQ(command_table()[i].name, kAllCommands[i]);
  }
}

TEST(CommandTable, NamesAreUniqueLowerCaseWordsOf4To28Bytes) {
  Names seen;
  for (const CommandRow& r : command_table()) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(seen.insert(r.name).second) << "duplicate";
    EXPECT_GE(r.name.size(), 4u);
    EXPECT_LE(r.name.size(), 28u);
    EXPECT_NE(r.name.front(), '_');
    EXPECT_NE(r.name.back(), '_');
    EXPECT_EQ(r.name.find("__"), std::string_view::npos);
    for (char c : r.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << c;
  }
  EXPECT_EQ(seen.size(), 192u);
}

TEST(CommandTable, TheBodyFlagIsSetOnExactlyTheTwelveThatAcceptABody) {
  const Names body = {"add_drawing",           "add_recording",          "vector_picture",
                      "export_selection",      "store_scene_render",     "write_scene_export",
                      "store_board_preview",   "write_scene_picture",    "save_brief_attachment",
                      "store_scene_thumbnail", "add_comment_attachment", "store_publication_cover"};
  ASSERT_EQ(body.size(), 12u);
  for (const CommandRow& r : command_table()) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.takes_body, body.contains(r.name));
    EXPECT_EQ(accepts_body(r.name), body.contains(r.name));
  }
  EXPECT_FALSE(row("load_board_preview").takes_body);
}

TEST(CommandTable, RoutesFollowTheLanes) {
  const std::map<std::string_view, Route> routes = {
      {"resource", Route::ResourceLane},
      {"load_board_preview", Route::ResourceLane},
      {"store_board_preview", Route::ResourceLane},
      {"store_publication_cover", Route::ResourceLane},
      {"compile_page", Route::CompileLane},
      {"open_live_page", Route::CompileLane},
      {"motion_preview", Route::MotionPreviewLane},
      {"kit_plan", Route::OwnThread},
      {"share_plan", Route::OwnThread},
      {"asset_uses", Route::OwnThread},
      {"admit_remote", Route::OwnThread},
      {"share_prepare", Route::OwnThread},
      {"brief_progress", Route::OwnThread},
      {"unpack_link_copy", Route::OwnThread},
      {"export_design_pdf", Route::OwnThread},
      {"system_value_reach", Route::OwnThread},
      {"read_project_untouched", Route::OwnThread},
      {"answer_canvas_map", Route::Reader},
      {"answer_computed_query", Route::Reader},
      {"shutdown", Route::Shutdown},
  };
  for (const CommandRow& r : command_table()) {
    SCOPED_TRACE(r.name);
    auto listed = routes.find(r.name);
    const Route expected = listed != routes.end() ? listed->second : Route::DefaultLane;
    EXPECT_EQ(r.route, expected);
    Request request;
    request.command = std::string(r.name);
    EXPECT_EQ(route_of(request), expected);
  }
}

TEST(CommandTable, AnimationOptionsDrawsOnTheCompileLane) {
  struct Case {
    const char* message;
    Route route;
  };
  const Case cases[] = {
      {R"({"args":{"request":{"action":"draw"}}})", Route::CompileLane},
      {R"({"args":{"request":{"action":"draw","more":1}}})", Route::CompileLane},
      {R"({"args":{"request":{"action":"Draw"}}})", Route::DefaultLane},
      {R"({"args":{"request":{"action":"list"}}})", Route::DefaultLane},
      {R"({"args":{"request":{}}})", Route::DefaultLane},
      {R"({"args":{"request":[{"action":"draw"}]}})", Route::DefaultLane},
      {R"({"args":{"action":"draw"}})", Route::DefaultLane},
      {R"({"args":null})", Route::DefaultLane},
      {R"({})", Route::DefaultLane},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Request request = request_of(c.message);
    request.command = "animation_options";
    EXPECT_EQ(route_of(request), c.route);
  }
  // Only that command looks at the action.
  EXPECT_EQ(
      route_of(request_of(R"({"command":"animation_edit","args":{"request":{"action":"draw"}}})")),
      Route::DefaultLane);
}

TEST(CommandTable, UnknownCommandsGoToTheDefaultLane) {
  for (std::string_view name : {"", "Resource", "resource ", "no_such_command", "shutdow"}) {
    SCOPED_TRACE(name);
    Request request;
    request.command = std::string(name);
    EXPECT_EQ(route_of(request), Route::DefaultLane);
  }
  // A request without a command name too.
  EXPECT_EQ(route_of(request_of(R"({"command":5})")), Route::DefaultLane);
}

TEST(CommandTable, RequestSourcesAndKeys) {
  using K = KeyKind;
  const std::map<std::string_view, std::vector<std::pair<std::string_view, KeyKind>>> flat = {
      {"resource",
       {{"url", K::RequiredString}, {"origin", K::OptionalString}, {"range", K::OptionalString}}},
      {"admit_remote", {{"url", K::RequiredString}}},
      {"set_setting", {{"id", K::RequiredString}, {"value", K::AnyValue}}},
      {"agent_skills", {{"agent", K::OptionalString}, {"claudeConfigDir", K::OptionalString}}},
      {"reveal_agent_skills",
       {{"agent", K::RequiredString}, {"claudeConfigDir", K::OptionalString}}},
      {"prepare_project",
       {{"root", K::RequiredPath}, {"confirmed", K::RequiredBool}, {"firstPage", K::OptionalBool}}},
      {"read_project_untouched", {{"root", K::RequiredPath}}},
      {"read_project_design_system", {{"root", K::RequiredPath}}},
      {"design_system_details", {{"id", K::RequiredString}, {"included", K::OptionalBoolSet}}},
      {"design_system_menu", {{"root", K::OptionalStringSet}}},
      {"resolve_design_system", {{"id", K::RequiredString}}},
      {"rename_design_system", {{"id", K::RequiredString}, {"name", K::RequiredString}}},
      {"read_sidebar_state", {{"expectedRoot", K::RequiredPath}}},
      {"animation_script_url", {{"page", K::RequiredString}, {"module", K::RequiredString}}},
      {"animation_used_on", {{"composition", K::RequiredString}}},
      {"export_animation",
       {{"composition", K::RequiredString}, {"format", K::Word}, {"resolution", K::Word}}},
      {"animation_export_file", {{"id", K::RequiredString}, {"action", K::Word}}},
      {"store_scene_render", {{"id", K::RequiredString}, {"view", K::RequiredString}}},
      {"finish_scene_render",
       {{"id", K::RequiredString}, {"problems", K::List}, {"error", K::OptionalString}}},
      {"save_brief_attachment", {{"brief", K::RequiredString}, {"name", K::RequiredString}}},
      {"add_comment_attachment", {{"pagePath", K::RequiredString}}},
      {"answer_capture_request", {{"id", K::RequiredString}, {"allow", K::RequiredBool}}},
      {"answer_canvas_map", {{"id", K::Unsigned}, {"answer", K::Record}}},
      {"answer_computed_query", {{"id", K::Unsigned}, {"answer", K::Record}}},
      {"report_platform_capabilities", {{"report", K::Record}}},
  };
  const Names nothing = {"shutdown",
                         "focus",
                         "close_project",
                         "demo_project",
                         "get_settings",
                         "list_design_systems",
                         "design_system_usage",
                         "render_requests",
                         "capture_requests"};
  const Names whole = {"load_board_preview", "store_board_preview"};
  const Names then_root = {"copy_page",
                           "create_folder",
                           "move_project_entry",
                           "move_project_entries",
                           "rename_project_entry",
                           "trash_project_entry",
                           "write_sidebar_state"};
  for (const CommandRow& r : command_table()) {
    SCOPED_TRACE(r.name);
    std::vector<std::pair<std::string_view, KeyKind>> keys;
    for (const FlatKey& k : r.keys) keys.emplace_back(k.name, k.kind);
    if (auto f = flat.find(r.name); f != flat.end()) {
      EXPECT_EQ(r.source, RequestSource::FlatKeys);
      EXPECT_EQ(keys, f->second);
    } else if (nothing.contains(r.name)) {
      EXPECT_EQ(r.source, RequestSource::Nothing);
      EXPECT_TRUE(keys.empty());
    } else if (whole.contains(r.name)) {
      EXPECT_EQ(r.source, RequestSource::WholeArgs);
      EXPECT_TRUE(keys.empty());
      EXPECT_NE(r.read_args, nullptr);
    } else {
      EXPECT_EQ(r.source, RequestSource::Request);
      ASSERT_FALSE(keys.empty());
      EXPECT_EQ(keys[0], std::make_pair(std::string_view("request"), K::Record));
      EXPECT_EQ(keys.size(), then_root.contains(r.name) ? 2u : 1u);
      if (keys.size() == 2) {
        EXPECT_EQ(keys[1], std::make_pair(std::string_view("expectedRoot"), K::RequiredPath));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Lookup

TEST(CommandTable, FindsEveryRowByItsExactName) {
  for (const CommandRow& r : command_table()) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(find_command(std::string(r.name)), &r);
  }
  const std::string too_long(29, 'a');
  for (std::string_view name :
       {std::string_view("Undo"), std::string_view("undo "), std::string_view(" undo"),
        std::string_view("und"), std::string_view(""), std::string_view(too_long),
        std::string_view("undo\0", 5), std::string_view("UNDO"), std::string_view("create_pag")}) {
    SCOPED_TRACE(testing::PrintToString(std::string(name)));
    EXPECT_EQ(find_command(name), nullptr);
  }
}

TEST(CommandTable, TheTestSeamExistsOnlyUnderItsVariable) {
  {
    ScopedEnv unset("NOLDA_E2E_HOOKS", nullptr);
    EXPECT_EQ(find_command("e2e_ask_host"), nullptr);
  }
  for (const char* other : {"", "0", "true", "1 ", "11"}) {
    SCOPED_TRACE(other);
    ScopedEnv set("NOLDA_E2E_HOOKS", other);
    EXPECT_EQ(find_command("e2e_ask_host"), nullptr);
  }
  ScopedEnv on("NOLDA_E2E_HOOKS", "1");
  const CommandRow* seam = find_command("e2e_ask_host");
  ASSERT_NE(seam, nullptr);
  EXPECT_EQ(seam->route, Route::DefaultLane);
  EXPECT_EQ(route_of(request_of(R"({"command":"e2e_ask_host"})")), Route::DefaultLane);
  for (const CommandRow& r : command_table()) EXPECT_NE(r.name, "e2e_ask_host");
  EXPECT_EQ(command_table().size(), 192u);
  EXPECT_TRUE(is_built("e2e_ask_host"));
}

// ---------------------------------------------------------------------------------------
// What remains

TEST(CommandTable, TheNotBuiltListNamesOnlyTableRowsOnce) {
  Names listed;
  for (std::string_view name : not_built_commands()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(listed.insert(name).second) << "listed twice";
    EXPECT_NE(find_command(name), nullptr);
    EXPECT_FALSE(is_built(name));
  }
  // Everything is on it but the commands built so far.
  const Names built = {"shutdown", "close_project", "report_platform_capabilities"};
  for (const CommandRow& r : command_table()) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(listed.contains(r.name), !built.contains(r.name));
    EXPECT_EQ(is_built(r.name), built.contains(r.name));
  }
  EXPECT_FALSE(is_built("no_such_command"));
}

// Arguments that every reader of a row accepts.
Value acceptable_args(const CommandRow& r) {
  Value args = Value::object();
  for (const FlatKey& k : r.keys) {
    switch (k.kind) {
      case KeyKind::RequiredString:
      case KeyKind::RequiredPath:
      case KeyKind::OptionalString:
      case KeyKind::OptionalStringSet:
      case KeyKind::Word:
        args.set(k.name, "x");
        break;
      case KeyKind::RequiredBool:
      case KeyKind::OptionalBool:
      case KeyKind::OptionalBoolSet:
        args.set(k.name, true);
        break;
      case KeyKind::Unsigned:
        args.set(k.name, 7);
        break;
      case KeyKind::List:
        args.set(k.name, Value::array());
        break;
      case KeyKind::AnyValue:
      case KeyKind::Record:
        args.set(k.name, Value::object());
        break;
    }
  }
  return args;
}

TEST(CommandTable, EveryRowOnTheListAnswersThatItIsNotAvailableYet) {
  backend::testing_support::PipeHost pipe;
  for (std::string_view name : not_built_commands()) {
    SCOPED_TRACE(name);
    const CommandRow& r = row(name);
    if (r.source == RequestSource::WholeArgs) continue;  // their records are read first
    auto answer = backend::answer_not_built(r, acceptable_args(r));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), ServerError(ServerFailure::NotAvailableYet));
  }
  pipe.expect_only_marker_next();
}

TEST(CommandTable, NotBuiltRowsStillReadTheirFlatKeysFirst) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  };
  const std::string not_available = ServerError(ServerFailure::NotAvailableYet).to_string();
  const Case cases[] = {
      {"prepare_project", R"({"root":"/p","confirmed":true})", not_available.c_str()},
      {"prepare_project", R"({"root":"/p","confirmed":true,"firstPage":null})",
       not_available.c_str()},
      {"prepare_project", R"({"root":"/p","confirmed":true,"firstPage":"yes"})",
       R"(Invalid firstPage: invalid type: string "yes", expected a boolean)"},
      {"prepare_project", R"({"confirmed":"yes"})",
       "Invalid root: invalid type: null, expected path string"},
      {"prepare_project", R"({"root":"/p"})",
       "Invalid confirmed: invalid type: null, expected a boolean"},
      {"design_system_menu", R"({})", not_available.c_str()},
      {"design_system_menu", R"({"root":null})",
       "Invalid root: invalid type: null, expected a string"},
      {"design_system_details", R"({"id":"a","included":null})",
       "Invalid included: invalid type: null, expected a boolean"},
      {"design_system_details", R"({"id":"a"})", not_available.c_str()},
      {"set_setting", R"({"value":1})", "Invalid id: invalid type: null, expected a string"},
      {"set_setting", R"({"id":"theme"})", not_available.c_str()},
      {"resource", R"({"url":3})", "Invalid url: invalid type: integer `3`, expected a string"},
      {"resource", R"({"url":"u","range":false})",
       "Invalid range: invalid type: boolean `false`, expected a string"},
      {"finish_scene_render", R"({"id":"r"})",
       "Invalid problems: invalid type: null, expected a sequence"},
      {"finish_scene_render", R"({"id":"r","problems":{"a":[]}})",
       "Invalid problems: invalid type: map, expected a sequence"},
      {"finish_scene_render", R"({"id":"r","problems":[{},[],"x"]})", not_available.c_str()},
      {"answer_canvas_map", R"({"id":-1})",
       "Invalid id: invalid value: integer `-1`, expected u64"},
      {"answer_canvas_map", R"({"id":1})", not_available.c_str()},
      {"export_animation", R"({"composition":"c","format":7})", not_available.c_str()},
      {"export_animation", R"({"format":"gif"})",
       "Invalid composition: invalid type: null, expected a string"},
      {"load_board_preview", R"({})", "Invalid preview request: missing field `pagePath`"},
      {"load_board_preview", R"({"pagePath":"a.html"})", not_available.c_str()},
      {"store_board_preview", R"({"pagePath":"a.html"})",
       "Invalid preview request: missing field `variant`"},
      {"undo", R"({})", not_available.c_str()},
      {"copy_page", R"({})", not_available.c_str()},
  };
  backend::testing_support::PipeHost pipe;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    auto answer = run_row(row(c.command), pipe.host(), json(c.args));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().to_string(), c.error);
  }
}

// ---------------------------------------------------------------------------------------
// Built arms

TEST(CommandTable, ReportPlatformCapabilitiesKeepsAndAnswersTheMergedRecord) {
  backend::testing_support::PipeHost pipe;
  const Value args = json(R"({"report":{
      "closedShadowDom":"holds","backdropFilterUnprefixed":"holds","cssWherePseudo":"holds",
      "customProtocolFetch":"fails","cspEvalBlocked":"holds","navigationCancellable":"holds",
      "permissionMediaDeniable":"holds","permissionClipboardDeniable":"holds",
      "permissionGeolocationDeniable":"holds"}})");
  auto answer = run_row(row("report_platform_capabilities"), pipe.host(), args);
  ASSERT_TRUE(answer) << answer.error().to_string();
  auto& slot = pipe.host().canvas().features.get<application::PlatformCapabilitiesSlot>();
  auto kept = application::reported_capabilities(slot);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->custom_protocol_fetch.status, application::CapabilityStatus::Unsupported);
  EXPECT_EQ(answer->json.text, nolda::json::to_compact(nolda::json::to_value(*kept)).value());
  EXPECT_TRUE(answer->binary.empty());

  // A refused report leaves the slot alone.
  auto refused = run_row(row("report_platform_capabilities"), pipe.host(), Value::object());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "Invalid report: invalid type: null, expected struct WebviewCapabilityReport");
  EXPECT_EQ(application::reported_capabilities(slot), kept);
}

TEST(CommandTable, CloseProjectWithNothingOpenAnswersNull) {
  backend::testing_support::PipeHost pipe;
  for (std::string_view name : {"close_project", "shutdown"}) {
    SCOPED_TRACE(name);
    auto answer = run_row(row(name), pipe.host(), Value::object());
    ASSERT_TRUE(answer) << answer.error().to_string();
    EXPECT_EQ(answer->json.text, "null");
  }
  pipe.expect_only_marker_next();
}

// ---------------------------------------------------------------------------------------
// The test seam

Value host_response(nolda::json::View request, bool ok, Value payload) {
  Value response = Value::object();
  response.set("v", 1);
  response.set("type", "host-response");
  response.set("id", request.find("id")->to_value());
  response.set("ok", ok);
  response.set(ok ? "result" : "error", std::move(payload));
  return response;
}

TEST(E2eAskHost, AsksTheHostAndAnswersItsAnswer) {
  ScopedEnv on("NOLDA_E2E_HOOKS", "1");
  backend::testing_support::PipeHost pipe;
  const CommandRow* seam = find_command("e2e_ask_host");
  ASSERT_NE(seam, nullptr);

  auto asked = std::async(std::launch::async, [&] {
    return run_row(
        *seam, pipe.host(),
        json(R"({"command":"capture_open","args":{"url":"https://a.test"},"budgetMs":10000})"));
  });
  auto request = pipe.next_frame();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->message().find("command")->as_string(), "capture_open");
  EXPECT_EQ(*request->message().find("args"), json(R"({"url":"https://a.test"})"));
  pipe.answer(host_response(request->message(), true, json(R"({"opened":[1,2]})")));
  auto answer = asked.get();
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_EQ(answer->json.text, R"({"opened":[1,2]})");

  // The host's failure is the command's failure, word for word.
  asked = std::async(std::launch::async, [&] {
    return run_row(*seam, pipe.host(), json(R"({"command":"x","budgetMs":10000})"));
  });
  request = pipe.next_frame();
  ASSERT_TRUE(request);
  EXPECT_EQ(*request->message().find("args"), Value::object());
  pipe.answer(host_response(request->message(), false, "No such thing."));
  answer = asked.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().to_string(), "No such thing.");
}

TEST(E2eAskHost, ATimedOutAskCancelsAtTheHostAndFails) {
  ScopedEnv on("NOLDA_E2E_HOOKS", "1");
  backend::testing_support::PipeHost pipe;
  const CommandRow* seam = find_command("e2e_ask_host");
  ASSERT_NE(seam, nullptr);
  auto answer = run_row(*seam, pipe.host(), json(R"({"command":"slow","budgetMs":0})"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().to_string(), "The desktop host did not answer slow.");
  auto request = pipe.next_frame();
  ASSERT_TRUE(request);
  auto cancel = pipe.next_frame();
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->message().find("type")->as_string(), "host-cancel");
  EXPECT_EQ(*cancel->message().find("id"), *request->message().find("id"));
}

TEST(E2eAskHost, ReadsItsKeysFirst) {
  ScopedEnv on("NOLDA_E2E_HOOKS", "1");
  backend::testing_support::PipeHost pipe;
  const CommandRow* seam = find_command("e2e_ask_host");
  ASSERT_NE(seam, nullptr);
  struct Case {
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {R"({"budgetMs":1})", "Invalid command: invalid type: null, expected a string"},
      {R"({"command":"x"})", "Invalid budgetMs: invalid type: null, expected u64"},
      {R"({"command":"x","budgetMs":-5})",
       "Invalid budgetMs: invalid value: integer `-5`, expected u64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    auto answer = run_row(*seam, pipe.host(), json(c.args));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().to_string(), c.error);
  }
  pipe.expect_only_marker_next();
}

}  // namespace
}  // namespace nolda_app::server
