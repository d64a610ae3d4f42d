// nolda-inspect sidecar DIR [SCRIPT|-]: the layout sidecar `.nolda/layout.json` of the
// project folder DIR, driven by a script of JSON operations, one per line, all in one
// process (so what was seen and written of the file carries from line to line). Each
// operation prints one compact JSON line as soon as it has run; without a script, one
// `read` is run.
//
//   {"op":"read"}                 {"document": the document in use (the file's, else the last
//                                 good one, else {}), "boards": {key: [x, y]}, "widths":
//                                 {key: w}, "marks": [node ids], "reason": null, or the
//                                 sentence while the file cannot be read}
//   {"op":"patch","positions":{key:[x,y]},"widths":{key:w},"marks":{id:bool}}
//                                 the check before a page write, then the patch after it:
//                                 {"ok":true} or {"error": sentence}; each map may be left out
//   {"op":"observe"}              what the watch reports for the file: {"own":true},
//                                 {"unreadable": sentence} or {"changed": [{"key", "before",
//                                 "after"}]}, positions as [x, y] or null
//   {"op":"writeBoards","positions":{key:[x,y]},"retire":[keys]}
//   {"op":"forgetBoards","keys":[keys]}
//                                 {"ok":true} or {"error": sentence}
//
// A line that is not such an operation is a usage error (exit status 2) and ends the run;
// blank lines are skipped. DIR that is not a folder prints {"error": "DIR: reason"} and
// exits with status 1.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"
#include "nolda/sidecar/boards.hpp"
#include "nolda/sidecar/document.hpp"
#include "nolda/sidecar/marks.hpp"
#include "nolda/sidecar/patch.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace sidecar = nolda::sidecar;
using sidecar::moves::BoardPosition;

Failure bad(std::string_view what) { return usage(std::string(what)); }

// A JSON integer within the signed 32-bit range (never a float).
Got<std::int32_t> int32_of(const json::Value& v, std::string_view what) {
  const auto i = v.is_u64() || v.is_i64() ? v.as_i64() : std::nullopt;
  if (!i || *i < std::numeric_limits<std::int32_t>::min() ||
      *i > std::numeric_limits<std::int32_t>::max())
    return nolda::fail(bad(fmt::format("{} must be a 32-bit integer", what)));
  return static_cast<std::int32_t>(*i);
}

// The object under `key` of the operation, {} when it is left out.
Got<json::Object> object_field(const json::Value& op, std::string_view key) {
  const json::Value* v = op.find(key);
  if (v == nullptr) return json::Object{};
  if (!v->is_object()) return nolda::fail(bad(fmt::format("\"{}\" must be an object", key)));
  return *v->as_object();
}

Got<std::vector<std::string>> keys_field(const json::Value& op, std::string_view key) {
  std::vector<std::string> out;
  const json::Value* v = op.find(key);
  if (v == nullptr) return out;
  if (!v->is_array()) return nolda::fail(bad(fmt::format("\"{}\" must be an array", key)));
  for (const json::Value& item : *v->as_array()) {
    if (!item.is_string()) return nolda::fail(bad(fmt::format("\"{}\" must hold strings", key)));
    out.emplace_back(*item.as_string());
  }
  return out;
}

Got<std::map<std::string, BoardPosition>> positions_field(const json::Value& op) {
  std::map<std::string, BoardPosition> out;
  for (const json::Member& m : NOLDA_TRY(object_field(op, "positions"))) {
    const json::Array* xy = m.value.as_array();
    if (xy == nullptr || xy->size() != 2) return nolda::fail(bad("a position must be [x, y]"));
    out[m.key] = {NOLDA_TRY(int32_of((*xy)[0], "x")), NOLDA_TRY(int32_of((*xy)[1], "y"))};
  }
  return out;
}

json::Value position_value(const std::optional<BoardPosition>& p) {
  if (!p) return json::Value();
  return json::Value::array({p->x, p->y});
}

json::Value outcome_value(const nolda::Outcome<void>& done) {
  json::Value out = json::Value::object();
  if (done) {
    out.set("ok", true);
  } else {
    out.set("error", text_value(done.error().message));
  }
  return out;
}

json::Value read_value(const std::filesystem::path& root) {
  const sidecar::document::Document document = sidecar::document::read_sidecar(root);
  json::Value out = json::Value::object();
  json::Value boards = json::Value::object();
  for (const auto& [key, p] : sidecar::boards::positions_in(document))
    boards.set(key, position_value(p));
  json::Value widths = json::Value::object();
  for (const auto& [key, w] : sidecar::boards::widths_in(document)) widths.set(key, w);
  const auto seen = sidecar::document::seen_entry(sidecar::document::sidecar_path(root));
  out.set("document", json::Value(document));
  out.set("boards", std::move(boards));
  out.set("widths", std::move(widths));
  out.set("marks", names_value(sidecar::marks::marks_of(document)));
  out.set("reason", optional_text_value(seen.reason));
  return out;
}

json::Value observation_value(const sidecar::document::SidecarObservation& seen) {
  json::Value out = json::Value::object();
  if (std::holds_alternative<sidecar::document::Own>(seen)) {
    out.set("own", true);
  } else if (const auto* unreadable = std::get_if<sidecar::document::Unreadable>(&seen)) {
    out.set("unreadable", text_value(unreadable->sentence));
  } else {
    json::Value changed = json::Value::array();
    for (const auto& move : std::get<sidecar::document::Changed>(seen).moves) {
      json::Value m = json::Value::object();
      m.set("key", text_value(move.key));
      m.set("before", position_value(move.before));
      m.set("after", position_value(move.after));
      changed.push(std::move(m));
    }
    out.set("changed", std::move(changed));
  }
  return out;
}

Got<json::Value> run_line(const std::filesystem::path& root, std::string_view line) {
  auto parsed = json::parse(line);
  if (!parsed) return nolda::fail(bad(fmt::format("not JSON: {}", parsed.error().to_string())));
  const json::Value& op = *parsed;
  const json::Value* name = op.find("op");
  const std::string_view kind = name != nullptr && name->is_string() ? *name->as_string() : "";
  if (kind == "read") return read_value(root);
  if (kind == "observe") return observation_value(sidecar::document::observe_sidecar(root));
  if (kind == "patch") {
    sidecar::patch::SidecarPatch patch;
    patch.positions = NOLDA_TRY(positions_field(op));
    for (const json::Member& m : NOLDA_TRY(object_field(op, "widths")))
      patch.widths[m.key] = NOLDA_TRY(int32_of(m.value, "a width"));
    for (const json::Member& m : NOLDA_TRY(object_field(op, "marks"))) {
      if (!m.value.is_bool()) return nolda::fail(bad("a mark must be true or false"));
      patch.marks[m.key] = *m.value.as_bool();
    }
    auto checked = sidecar::patch::preflight(root);
    if (!checked) return outcome_value(checked);
    return outcome_value(sidecar::patch::apply_patch(root, patch));
  }
  if (kind == "writeBoards") {
    const auto positions = NOLDA_TRY(positions_field(op));
    const auto retire = NOLDA_TRY(keys_field(op, "retire"));
    return outcome_value(sidecar::boards::write_boards_retiring(root, positions, retire));
  }
  if (kind == "forgetBoards")
    return outcome_value(sidecar::boards::forget_boards(root, NOLDA_TRY(keys_field(op, "keys"))));
  return nolda::fail(
      bad(R"("op" must be "read", "patch", "observe", "writeBoards" or "forgetBoards")"));
}

int run(const std::string& dir, const std::vector<std::string>& args) {
  struct stat st {};
  const int code = ::stat(dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (code != 0) {
    json::Value error = json::Value::object();
    error.set("error", text_value(fmt::format("{}: {}", dir, std::strerror(code))));
    print_line(error);
    return 1;
  }
  const std::filesystem::path root(dir);
  if (args.empty()) {
    const auto answer = run_line(root, R"({"op":"read"})");
    return answer && print_line(*answer) ? 0 : 2;
  }
  return run_script("sidecar", args[0],
                    [&](std::string_view line) { return run_line(root, line); });
}

[[maybe_unused]] const bool registered =
    register_path_subcommand("sidecar", "DIR [SCRIPT|-]", run, 1);

}  // namespace
}  // namespace nolda_inspect
