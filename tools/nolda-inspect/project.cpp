// nolda-inspect project OPERATION ...: the project model. ROOT is a project folder; its
// `nolda.config.json` is read as the engine reads it (a missing file gives the defaults).
//
//   write ROOT RELATIVE FILE|-   replaces the project file RELATIVE with the input's bytes
//                                as every engine write does: {"path", "bytes": its length,
//                                "mode": its permission bits in octal ("0644"),
//                                "replacedLink": a symbolic link stood at RELATIVE before,
//                                "link": one stands there now, "temporaries": the names of
//                                the temporary files left in its folder}
//   theme-hash ROOT              {"theme": the configured theme path, "present", "hash": the
//                                digest of that state of the file, as the theme session
//                                reports it}
//   config ROOT                  the project configuration: {"pages", "components",
//                                "animations", "scenes", "publications", "vectors", "theme",
//                                "assets", "roots": {kind: literal folder or null},
//                                "spaces": {"kindFolders", "assetsFolder"}, "breakpoints":
//                                {name: px}, "retiredDesigns", "breakpointsGiven"}
//   formatting ROOT              the formatting preferences: {"indent": spaces or "tab",
//                                "quotes": "double" or "single"}
//   glob PATTERN [--literal-separator] PATH...
//                                {"pattern", "literalSeparator", "matches": [{path, match}]}:
//                                whether each PATH matches, `*`, `?` and classes crossing "/"
//                                unless --literal-separator
//   allows-name ROOT NAME...     {"allowed": {NAME: whether it may name a space}}
//   locate ROOT PATH...          {"located": [{path, space, inner}]}: the space each
//                                project-relative PATH lies in ("" for none), and the path
//                                inside it
//   history-label WORDS          {"label": the history step's label made of WORDS}
//   open-page FILE|-             how a page session opens the bytes: {"verdict": "clean",
//                                "unclean" or "not-text", "editable", "bytes", "nodeIds":
//                                elements carrying a node id (null unless clean), "limits":
//                                {"bytes", "nodeIds"} of the editable envelope, "diagnostics",
//                                "utf8": {validUpTo, errorLength} for bytes that are not text,
//                                else null}
//
// Refusals print the project layer's sentences: the configuration's, the write's ("{path}:
// {error}"), the glob compiler's.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/fs/safe_file.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"
#include "nolda/project/config.hpp"
#include "nolda/project/formatting.hpp"
#include "nolda/project/glob.hpp"
#include "nolda/project/persist.hpp"
#include "nolda/session/page.hpp"
#include "nolda/session/theme/theme.hpp"
#include "nolda/session/types.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace config = nolda::project::config;
namespace fs = nolda::fs;
namespace page_session = nolda::session::page;

Got<config::ProjectConfig> config_of(const std::string& root) {
  auto loaded = config::load_project_config(root);
  if (!loaded) return nolda::fail(refusal(loaded.error().to_string()));
  return std::move(*loaded);
}

bool link_at(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

Got<json::Value> write(const std::vector<std::string>& args) {
  const std::string bytes = NOLDA_TRY(read_input(args[2]));
  const std::filesystem::path target = std::filesystem::path(args[0]) / args[1];
  const bool was_link = link_at(target);
  const nolda::Outcome<void> written =
      nolda::project::persist::write_atomically(args[0], args[1], bytes);
  if (!written) return nolda::fail(refusal(written.error().message));
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0)
    return nolda::fail(refusal(fmt::format("{}: written, then not found", args[1])));
  json::Value temporaries = json::Value::array();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (fs::is_temp_name(name)) temporaries.push(text_value(name));
  }
  json::Value out = json::Value::object();
  out.set("path", text_value(args[1]));
  out.set("bytes", static_cast<std::uint64_t>(st.st_size));
  out.set("mode", fmt::format("{:04o}", st.st_mode & 07777));
  out.set("replacedLink", was_link);
  out.set("link", S_ISLNK(st.st_mode));
  out.set("temporaries", std::move(temporaries));
  return out;
}

Got<json::Value> theme_hash(const std::vector<std::string>& args) {
  const config::ProjectConfig project = NOLDA_TRY(config_of(args[0]));
  const auto state = config::read_theme_state(args[0], project.theme);
  if (!state) return nolda::fail(refusal(state.error().to_string()));
  json::Value out = json::Value::object();
  out.set("theme", text_value(project.theme));
  out.set("present", state->present);
  out.set("hash", nolda::session::theme::file_state_hash(state->present, state->bytes));
  return out;
}

Got<json::Value> project_config(const std::vector<std::string>& args) {
  const config::ProjectConfig c = NOLDA_TRY(config_of(args[0]));
  json::Value roots = json::Value::object();
  roots.set("pages", optional_text_value(c.pages_root));
  roots.set("components", optional_text_value(c.components_root));
  roots.set("animations", optional_text_value(c.animations_root));
  roots.set("scenes", optional_text_value(c.scenes_root));
  roots.set("publications", optional_text_value(c.publications_root));
  roots.set("vectors", optional_text_value(c.vectors_root));
  roots.set("animationScripts", optional_text_value(c.animation_scripts_root));
  json::Value spaces = json::Value::object();
  spaces.set("kindFolders", names_value(c.spaces.kind_folders));
  spaces.set("assetsFolder", text_value(c.spaces.assets_folder));
  json::Value breakpoints = json::Value::object();
  for (const auto& [name, px] : c.breakpoints) breakpoints.set(valid_utf8(name), px);
  json::Value out = json::Value::object();
  out.set("pages", text_value(c.pages));
  out.set("components", text_value(c.components));
  out.set("animations", text_value(c.animations));
  out.set("scenes", text_value(c.scenes));
  out.set("publications", text_value(c.publications));
  out.set("vectors", text_value(c.vectors));
  out.set("theme", text_value(c.theme));
  out.set("assets", text_value(c.assets));
  out.set("roots", std::move(roots));
  out.set("spaces", std::move(spaces));
  out.set("breakpoints", std::move(breakpoints));
  out.set("retiredDesigns", c.retired_designs);
  out.set("breakpointsGiven", c.breakpoints_given);
  return out;
}

Got<json::Value> formatting(const std::vector<std::string>& args) {
  const auto loaded = nolda::project::formatting::Config::load(args[0]);
  if (!loaded) return nolda::fail(refusal(loaded.error().to_string()));
  return json::to_value(loaded->formatting);
}

Got<json::Value> glob(const std::vector<std::string>& args) {
  nolda::project::glob::Options options;
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--literal-separator")
      options.literal_separator = true;
    else
      paths.push_back(args[i]);
  }
  const auto matcher = nolda::project::glob::GlobMatcher::compile(args[0], options);
  if (!matcher) return nolda::fail(refusal(matcher.error().to_string()));
  json::Value matches = json::Value::array();
  for (const std::string& path : paths) {
    json::Value one = json::Value::object();
    one.set("path", text_value(path));
    one.set("match", matcher->is_match(path));
    matches.push(std::move(one));
  }
  json::Value out = json::Value::object();
  out.set("pattern", text_value(args[0]));
  out.set("literalSeparator", options.literal_separator);
  out.set("matches", std::move(matches));
  return out;
}

Got<json::Value> allows_name(const std::vector<std::string>& args) {
  const config::ProjectConfig project = NOLDA_TRY(config_of(args[0]));
  json::Value allowed = json::Value::object();
  for (std::size_t i = 1; i < args.size(); ++i)
    allowed.set(valid_utf8(args[i]), project.spaces.allows_name(args[i]));
  json::Value out = json::Value::object();
  out.set("allowed", std::move(allowed));
  return out;
}

Got<json::Value> locate(const std::vector<std::string>& args) {
  const config::ProjectConfig project = NOLDA_TRY(config_of(args[0]));
  json::Value located = json::Value::array();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const config::Located where = project.locate(args[i]);
    json::Value one = json::Value::object();
    one.set("path", text_value(args[i]));
    one.set("space", text_value(where.space));
    one.set("inner", text_value(where.inner));
    located.push(std::move(one));
  }
  json::Value out = json::Value::object();
  out.set("located", std::move(located));
  return out;
}

Got<json::Value> history_label(const std::vector<std::string>& args) {
  json::Value out = json::Value::object();
  out.set("label", text_value(nolda::session::history_label(args[0])));
  return out;
}

json::Value diagnostics_value(const std::vector<nolda::Diagnostic>& list) {
  json::Value out = json::Value::array();
  for (const nolda::Diagnostic& d : list) out.push(diagnostic_value(d));
  return out;
}

Got<json::Value> open_page(const std::vector<std::string>& args) {
  const std::string bytes = NOLDA_TRY(read_input(args[0]));
  const page_session::Opened opened = page_session::PageSession::open(bytes);
  json::Value out = json::Value::object();
  json::Value node_ids;
  json::Value utf8;
  json::Value diagnostics = json::Value::array();
  const auto& cold = opened.cold_open.value;
  if (const auto* clean = std::get_if<page_session::ColdOpen::Clean>(&cold)) {
    out.set("verdict", "clean");
    std::uint64_t with_id = 0;
    for (const nolda::tree::NodeData& node : opened.session.page->document.nodes)
      with_id += node.is_element() && node.id ? 1 : 0;
    node_ids = json::Value(with_id);
    diagnostics = diagnostics_value(clean->diagnostics);
  } else if (const auto* unclean = std::get_if<page_session::ColdOpen::Unclean>(&cold)) {
    out.set("verdict", "unclean");
    diagnostics = diagnostics_value(unclean->diagnostics);
  } else {
    const nolda::session::Utf8Error& error = std::get<page_session::ColdOpen::NotText>(cold).error;
    out.set("verdict", "not-text");
    utf8 = json::Value::object();
    utf8.set("validUpTo", error.valid_up_to);
    utf8.set("errorLength", error.error_len ? json::Value(*error.error_len) : json::Value());
  }
  json::Value limits = json::Value::object();
  limits.set("bytes", page_session::kMaxEditableBytes);
  limits.set("nodeIds", page_session::kMaxEditableNodeIds);
  out.set("editable", opened.session.editable);
  out.set("bytes", bytes.size());
  out.set("nodeIds", std::move(node_ids));
  out.set("limits", std::move(limits));
  out.set("diagnostics", std::move(diagnostics));
  out.set("utf8", std::move(utf8));
  return out;
}

constexpr std::size_t kMany = 1'000'000;

[[maybe_unused]] const bool registered =
    register_operation("project", "write", "ROOT RELATIVE FILE|-", write, 3, 3) &&
    register_operation("project", "theme-hash", "ROOT", theme_hash, 1, 1) &&
    register_operation("project", "config", "ROOT", project_config, 1, 1) &&
    register_operation("project", "formatting", "ROOT", formatting, 1, 1) &&
    register_operation("project", "glob", "PATTERN [--literal-separator] PATH...", glob, 1,
                       kMany) &&
    register_operation("project", "allows-name", "ROOT NAME...", allows_name, 1, kMany) &&
    register_operation("project", "locate", "ROOT PATH...", locate, 1, kMany) &&
    register_operation("project", "history-label", "WORDS", history_label, 1, 1) &&
    register_operation("project", "open-page", "FILE|-", open_page, 1, 1);

}  // namespace
}  // namespace nolda_inspect
