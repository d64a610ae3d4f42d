// nolda-inspect project DIR [SCRIPT|-]: the open project. DIR is opened as the engine opens
// a project (with a working copy when NOLDA_WORKING_COPY is set); a failure prints
// {"error": sentence} and exits 1. The first line is the open record:
//
//   {"root", "theme": {"path", "present"}, "entries": [{path, kind, token, frameOf?}],
//    "pages": [{path, id, coldOpen: "Clean"|"Unclean"|"NotText", envelope}],
//    "vectors": [{path, sourceHash, revision, writerSessionId, canUndo, canRedo}],
//    "assetFolders": [{path, space}]}
//
// with `envelope` null, {"kind":"TooLarge","size","limit"}, {"kind":"TooManyNodeIds",
// "count","limit"} or {"kind":"ReadOnly"}. Then the script runs, one JSON operation a line,
// one printed line each:
//
//   {"op":"scan"}                    the entries a fresh listing of DIR gives
//   {"op":"entries"}                 the project's entries now
//   {"op":"arrived"|"rewritten"|"gone","path":P}
//                                    the page event (the file read safely), {"none":true} or
//                                    {"error": sentence}
//   {"op":"adopt","path":P}          {"added":n}, {"nothing":true} or {"refused": sentence}
//   {"op":"write","path":P,"expectedSourceHash":H,"label":L,"edits":[{start,end,text}],
//    "patch":{"positions":{key:[x,y]},"widths":{key:w},"marks":{id:bool}}}
//                                    the road of every write step: the expected-source check
//                                    before L, the preparation, the layout check when the
//                                    patch holds anything, the confirmation; prints
//                                    {sourceHash, minted, sidecar, wrotePage} or {"refused": s}
//   {"op":"flush"}                   the events of flushing the working copy
//   {"op":"history","path":P}        {"undo": labels newest first, "redo": …}
//   {"op":"session","path":P}        {id, revision, unsaved, editable}
//   {"op":"reconcile","path":P}      the event, or {"error": sentence}
//   {"op":"openSystem"|"removeSystem"|"followSystem","system":S}
//                                    {"pages": [paths]} / {"ok":true}, or {"error": s}
//   {"op":"vectorSynced","path":P}   the events, or {"error": s}
//
// Events print as {"kind": the variant's name, …its fields under camelCase keys}. Standard
// error passes through (the engine's own "[nolda] …" lines). A line that is not such an
// operation is a usage error (exit status 2).
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nolda/fs/safe_file.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"
#include "nolda/project/confirm.hpp"
#include "nolda/project/examples.hpp"
#include "nolda/project/page_events.hpp"
#include "nolda/project/project.hpp"
#include "nolda/project/read_only.hpp"
#include "nolda/session/prepare.hpp"
#include "nolda/sidecar/patch.hpp"
#include "tools/nolda-inspect/inspect.hpp"

namespace nolda_inspect {
namespace {

namespace json = nolda::json;
namespace project = nolda::project;
namespace events = nolda::project::events;
using nolda::session::page::ColdOpen;

json::Value object_of(std::initializer_list<std::pair<const char*, json::Value>> members) {
  json::Value out = json::Value::object();
  for (const auto& [key, value] : members) out.set(key, value);
  return out;
}

json::Value texts(const std::vector<std::string>& items) {
  json::Value out = json::Value::array();
  for (const std::string& item : items) out.push(text_value(item));
  return out;
}

std::string cold_name(const ColdOpen& cold) {
  if (std::holds_alternative<ColdOpen::Clean>(cold.value)) return "Clean";
  if (std::holds_alternative<ColdOpen::Unclean>(cold.value)) return "Unclean";
  return "NotText";
}

json::Value envelope_value(const std::optional<events::Envelope>& envelope) {
  if (!envelope) return json::Value();
  if (const auto* large = std::get_if<events::TooLarge>(&*envelope)) {
    return object_of({{"kind", "TooLarge"},
                      {"size", json::Value(large->size)},
                      {"limit", json::Value(large->limit)}});
  }
  if (const auto* many = std::get_if<events::TooManyNodeIds>(&*envelope)) {
    return object_of({{"kind", "TooManyNodeIds"},
                      {"count", json::Value(many->count)},
                      {"limit", json::Value(many->limit)}});
  }
  return object_of({{"kind", "ReadOnly"}});
}

json::Value entry_value(const project::entries::ProjectEntry& entry) {
  json::Value out = object_of({{"path", text_value(entry.path)},
                               {"kind", json::Value(project::entries::to_wire(entry.kind))},
                               {"token", text_value(entry.token)}});
  if (entry.frame_of) out.set("frameOf", text_value(*entry.frame_of));
  return out;
}

json::Value position_value(const std::optional<nolda::session::types::BoardPosition>& at) {
  if (!at) return json::Value();
  return json::Value::array({json::Value(static_cast<std::int64_t>(at->x)),
                             json::Value(static_cast<std::int64_t>(at->y))});
}

json::Value observation_value(const nolda::sidecar::document::SidecarObservation& seen) {
  namespace document = nolda::sidecar::document;
  if (std::holds_alternative<document::Own>(seen)) return object_of({{"own", json::Value(true)}});
  if (const auto* bad = std::get_if<document::Unreadable>(&seen)) {
    return object_of({{"unreadable", text_value(bad->sentence)}});
  }
  json::Value moved = json::Value::array();
  for (const auto& move : std::get<document::Changed>(seen).moves) {
    moved.push(object_of({{"key", text_value(move.key)},
                          {"before", position_value(move.before)},
                          {"after", position_value(move.after)}}));
  }
  return object_of({{"changed", moved}});
}

std::string page_observation_name(const nolda::session::page::Observation& observation) {
  using O = nolda::session::page::Observation;
  if (std::holds_alternative<O::OwnWrite>(observation.value)) return "OwnWrite";
  if (std::holds_alternative<O::Unchanged>(observation.value)) return "Unchanged";
  if (std::holds_alternative<O::Reparsed>(observation.value)) return "Reparsed";
  if (std::holds_alternative<O::Unclean>(observation.value)) return "Unclean";
  return "NotText";
}

json::Value event_value(const events::ProjectEvent& event) {
  json::Value out = object_of({{"kind", json::Value(events::kind_name(event))}});
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, events::LayoutChanged>) {
          out.set("observation", observation_value(e.observation));
        } else if constexpr (std::is_same_v<E, events::NodeIdsAdded> ||
                             std::is_same_v<E, events::CommentsChanged>) {
          out.set("paths", texts(e.paths));
        } else if constexpr (std::is_same_v<E, events::SystemCoverChanged>) {
          out.set("id", text_value(e.id));
        } else if constexpr (std::is_same_v<E, events::ExampleMoved>) {
          out.set("paths", texts({e.from, e.to}));
        } else if constexpr (std::is_same_v<E, events::ThemeChanged>) {
          out.set("path", text_value(e.path));
          out.set("source", text_value(e.source));
          out.set("sourceHash", text_value(e.source_hash));
          out.set("revision", json::Value(e.revision));
          out.set("canUndo", json::Value(e.can_undo));
          out.set("canRedo", json::Value(e.can_redo));
          out.set("present", json::Value(e.present));
          out.set("outside", json::Value(e.outside));
        } else if constexpr (std::is_same_v<E, events::AssetStylesheetChanged> ||
                             std::is_same_v<E, events::AssetChanged> ||
                             std::is_same_v<E, events::AssetFileChanged> ||
                             std::is_same_v<E, events::TakesChanged> ||
                             std::is_same_v<E, events::AnimationScriptChanged> ||
                             std::is_same_v<E, events::PrototypeScriptChanged>) {
          out.set("path", text_value(e.path));
        } else if constexpr (std::is_same_v<E, events::VectorDocument>) {
          static const char* const kStates[] = {"Opened", "Changed", "Closed"};
          out.set("path", text_value(e.path));
          out.set("outside", json::Value(e.outside));
          out.set("vectorState", json::Value(kStates[static_cast<int>(e.vector_state)]));
        } else if constexpr (std::is_same_v<E, events::PageOpened>) {
          out.set("coldOpen", json::Value(cold_name(e.cold_open)));
          out.set("envelope", envelope_value(e.envelope));
          out.set("path", text_value(e.path));
          out.set("id", json::Value(e.id));
        } else if constexpr (std::is_same_v<E, events::PageChanged>) {
          static const char* const kArrivals[] = {"Arrived", "Returned", "Gone"};
          out.set("open", json::Value(e.open));
          if (e.id) out.set("id", json::Value(*e.id));
          if (e.cold_open) out.set("coldOpen", json::Value(cold_name(*e.cold_open)));
          if (e.envelope) out.set("envelope", envelope_value(e.envelope));
          out.set("path", text_value(e.path));
          if (e.arrival) out.set("arrival", json::Value(kArrivals[static_cast<int>(*e.arrival)]));
        } else if constexpr (std::is_same_v<E, events::PageRewritten>) {
          out.set("id", json::Value(e.id));
          out.set("envelope", envelope_value(e.envelope));
          out.set("path", text_value(e.path));
          out.set("observation", json::Value(page_observation_name(e.observation)));
        } else if constexpr (std::is_same_v<E, events::Problem>) {
          out.set("path", text_value(e.path));
          out.set("sentence", text_value(e.sentence));
        } else if constexpr (std::is_same_v<E, events::WorkingCopy>) {
          json::Value outcome;
          if (std::holds_alternative<events::Written>(e.outcome)) {
            outcome = object_of({{"kind", "Written"}});
          } else if (const auto* failed = std::get_if<events::Failed>(&e.outcome)) {
            outcome = object_of({{"kind", "Failed"}, {"sentence", text_value(failed->sentence)}});
          } else {
            outcome =
                object_of({{"kind", "Kept"},
                           {"recovery", text_value(std::get<events::Kept>(e.outcome).recovery)}});
          }
          out.set("outcome", outcome);
          out.set("path", text_value(e.path));
        }
      },
      event);
  return out;
}

json::Value events_value(const std::vector<events::ProjectEvent>& list) {
  json::Value out = json::Value::array();
  for (const events::ProjectEvent& event : list) out.push(event_value(event));
  return out;
}

json::Value error_value(std::string_view key, std::string_view sentence) {
  json::Value out = json::Value::object();
  out.set(std::string(key), text_value(sentence));
  return out;
}

json::Value open_record(const project::Project& p) {
  json::Value entries = json::Value::array();
  for (const auto& [path, entry] : p.entries) entries.push(entry_value(entry));
  json::Value pages = json::Value::array();
  for (const auto& [path, page] : p.pages) {
    pages.push(object_of({{"path", text_value(path)},
                          {"id", json::Value(page.session.id)},
                          {"coldOpen", json::Value(cold_name(page.cold_open))},
                          {"envelope", envelope_value(events::envelope_report(page.session))}}));
  }
  json::Value vectors = json::Value::array();
  for (const auto& [path, session] : p.vectors) {
    const auto state = p.vector_state(path);
    vectors.push(object_of({{"path", text_value(state->path)},
                            {"sourceHash", text_value(state->source_hash)},
                            {"revision", json::Value(state->revision)},
                            {"writerSessionId", json::Value(state->writer_session_id)},
                            {"canUndo", json::Value(state->can_undo)},
                            {"canRedo", json::Value(state->can_redo)}}));
  }
  json::Value folders = json::Value::array();
  for (const auto& folder : p.asset_folders) {
    folders.push(object_of({{"path", text_value(folder.path)},
                            {"space", folder.space ? text_value(*folder.space) : json::Value()}}));
  }
  return object_of({{"root", text_value(p.root.string())},
                    {"theme", object_of({{"path", text_value(p.config.theme)},
                                         {"present", json::Value(p.theme.present)}})},
                    {"entries", entries},
                    {"pages", pages},
                    {"vectors", vectors},
                    {"assetFolders", folders}});
}

Failure bad(std::string_view what) { return usage(std::string(what)); }

Got<std::string> text_field(const json::Value& op, std::string_view key) {
  const json::Value* v = op.find(key);
  if (v == nullptr || !v->is_string()) {
    return nolda::fail(bad(fmt::format("\"{}\" must be a string", key)));
  }
  return std::string(*v->as_string());
}

Got<nolda::sidecar::patch::SidecarPatch> patch_field(const json::Value& op) {
  nolda::sidecar::patch::SidecarPatch patch;
  const json::Value* given = op.find("patch");
  if (given == nullptr) return patch;
  if (!given->is_object()) return nolda::fail(bad("\"patch\" must be an object"));
  const auto int32 = [](const json::Value& v) -> std::optional<std::int32_t> {
    const auto i = v.is_u64() || v.is_i64() ? v.as_i64() : std::nullopt;
    if (!i || *i < INT32_MIN || *i > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(*i);
  };
  if (const json::Value* positions = given->find("positions");
      positions && positions->is_object()) {
    for (const auto& member : *positions->as_object()) {
      const json::Array* pair = member.value.as_array();
      if (pair == nullptr || pair->size() != 2 || !int32((*pair)[0]) || !int32((*pair)[1])) {
        return nolda::fail(bad("a position must be [x, y]"));
      }
      patch.positions[member.key] = {*int32((*pair)[0]), *int32((*pair)[1])};
    }
  }
  if (const json::Value* widths = given->find("widths"); widths && widths->is_object()) {
    for (const auto& member : *widths->as_object()) {
      if (!int32(member.value)) return nolda::fail(bad("a width must be an integer"));
      patch.widths[member.key] = *int32(member.value);
    }
  }
  if (const json::Value* marks = given->find("marks"); marks && marks->is_object()) {
    for (const auto& member : *marks->as_object()) {
      if (!member.value.is_bool()) return nolda::fail(bad("a mark must be true or false"));
      patch.marks[member.key] = member.value.as_bool().value_or(false);
    }
  }
  return patch;
}

// The write road of every step, with the caller's own edits.
Got<json::Value> write_op(project::Project& p, const json::Value& op) {
  const std::string path = NOLDA_TRY(text_field(op, "path"));
  const std::string expected = NOLDA_TRY(text_field(op, "expectedSourceHash"));
  const std::string label = NOLDA_TRY(text_field(op, "label"));
  const nolda::sidecar::patch::SidecarPatch patch = NOLDA_TRY(patch_field(op));
  std::vector<nolda::text::edit::Edit> edits;
  if (const json::Value* list = op.find("edits"); list && list->is_array()) {
    for (const json::Value& item : *list->as_array()) {
      const json::Value* start = item.find("start");
      const json::Value* end = item.find("end");
      const json::Value* text = item.find("text");
      if (!start || !end || !text || !start->as_u64() || !end->as_u64() || !text->is_string() ||
          *start->as_u64() > UINT32_MAX || *end->as_u64() > UINT32_MAX ||
          *start->as_u64() > *end->as_u64()) {
        return nolda::fail(bad("an edit must be {start, end, text} with start <= end"));
      }
      edits.push_back(
          nolda::text::edit::Edit::make(nolda::Span{static_cast<std::uint32_t>(*start->as_u64()),
                                                    static_cast<std::uint32_t>(*end->as_u64())},
                                        *text->as_string()));
    }
  }
  const auto refused = [](std::string_view sentence) { return error_value("refused", sentence); };
  const auto open = p.pages.find(path);
  if (open == p.pages.end()) return refused(nolda::project::read_only::missing_page(path));
  auto& session = open->second.session;
  if (auto checked =
          project::confirm::ensure_expected_source(p.root, path, session, expected, label);
      !checked) {
    return refused(checked.error());
  }
  auto source = nolda::text::edit::apply_edits(session.source, edits);
  if (!source) return refused(source.error().to_string());
  auto write = nolda::session::prepare::prepare_applied(session, std::move(*source), edits, {});
  if (!write) return refused(write.error().to_string());
  const bool patched = !patch.positions.empty() || !patch.widths.empty() || !patch.marks.empty();
  if (patched) {
    if (auto ready = nolda::sidecar::patch::preflight(p.root); !ready) {
      return refused(ready.error().to_string());
    }
  }
  auto outcome = project::confirm::confirm_with_sidecar(
      p.working_copy ? &*p.working_copy : nullptr, p.root, path, session, std::move(*write), patch);
  if (!outcome) return refused(outcome.error());
  json::Value sidecar;
  if (outcome->sidecar) sidecar = object_of({{"reason", text_value(outcome->sidecar->message)}});
  return object_of({{"sourceHash", text_value(nolda::hash::blake3_hex(outcome->source))},
                    {"minted", texts(outcome->minted)},
                    {"sidecar", sidecar},
                    {"wrotePage", json::Value(outcome->wrote_page)}});
}

Got<json::Value> run_line(project::Project& p, const std::string& dir, std::string_view line) {
  auto parsed = json::parse(line);
  if (!parsed || !parsed->is_object()) return nolda::fail(bad("each line must be a JSON object"));
  const json::Value& op = *parsed;
  const std::string kind = NOLDA_TRY(text_field(op, "op"));
  if (kind == "scan") {
    auto listing = project::Project::scan_entries(dir);
    if (!listing) return error_value("error", listing.error().to_string());
    json::Value out = json::Value::array();
    for (const auto& entry : *listing) out.push(entry_value(entry));
    return out;
  }
  if (kind == "entries") {
    json::Value out = json::Value::array();
    for (const auto& [path, entry] : p.entries) out.push(entry_value(entry));
    return out;
  }
  if (kind == "flush") return events_value(p.flush());
  if (kind == "write") return write_op(p, op);
  if (kind == "openSystem" || kind == "removeSystem" || kind == "followSystem") {
    const std::string system = NOLDA_TRY(text_field(op, "system"));
    if (kind == "openSystem") {
      auto pages = p.open_design_system(system);
      if (!pages) return error_value("error", pages.error());
      std::vector<std::string> paths;
      for (const auto& [path, page] : *pages) paths.push_back(path);
      return object_of({{"pages", texts(paths)}});
    }
    if (kind == "removeSystem") {
      auto removed = p.remove_design_system(system);
      if (!removed) return error_value("error", removed.error());
      return object_of({{"ok", json::Value(true)}});
    }
    auto followed = project::examples::follow_system(p, system);
    if (!followed) return error_value("error", followed.error().to_string());
    return object_of({{"ok", json::Value(true)}});
  }
  const std::string path = NOLDA_TRY(text_field(op, "path"));
  if (kind == "arrived" || kind == "rewritten") {
    auto bytes = nolda::fs::read_beneath(p.root, path);
    if (!bytes) return error_value("error", bytes.error().text);
    auto event = kind == "arrived"
                     ? project::page_events::page_arrived(p, path, std::move(*bytes))
                     : project::page_events::page_rewritten(p, path, std::move(*bytes));
    if (!event) return error_value("error", event.error().to_string());
    return event_value(*event);
  }
  if (kind == "gone") {
    auto event = project::page_events::page_gone(p, path);
    if (!event) return error_value("error", event.error().to_string());
    if (!*event) return object_of({{"none", json::Value(true)}});
    return event_value(**event);
  }
  if (kind == "adopt") {
    auto added = p.adopt_page(path);
    if (!added) return error_value("refused", added.error());
    if (!*added) return object_of({{"nothing", json::Value(true)}});
    return object_of({{"added", json::Value(static_cast<std::uint64_t>(**added))}});
  }
  if (kind == "reconcile") {
    auto event = p.reconcile(path);
    if (!event) return error_value("error", event.error().to_string());
    return event_value(*event);
  }
  if (kind == "vectorSynced") {
    auto list = project::vectors::synced(p, path);
    if (!list) return error_value("error", list.error());
    return events_value(*list);
  }
  if (kind == "history" || kind == "session") {
    const auto open = p.pages.find(path);
    if (open == p.pages.end()) return error_value("error", "unknown Page " + path);
    const auto& session = open->second.session;
    if (kind == "session") {
      return object_of({{"id", json::Value(session.id)},
                        {"revision", json::Value(session.revision)},
                        {"unsaved", json::Value(session.unsaved)},
                        {"editable", json::Value(session.editable)}});
    }
    const auto labels = [](const auto& list) {
      std::vector<std::string> out;
      for (auto it = list.rbegin(); it != list.rend(); ++it) out.push_back(it->label);
      return out;
    };
    return object_of(
        {{"undo", texts(labels(session.undo))}, {"redo", texts(labels(session.redo))}});
  }
  return nolda::fail(bad(fmt::format("unknown operation \"{}\"", kind)));
}

int run(const std::string& dir, const std::vector<std::string>& args) {
  auto opened = project::Project::open(dir);
  if (!opened) {
    print_line(error_value("error", opened.error().to_string()));
    return 1;
  }
  project::Project& p = *opened;
  if (std::getenv("NOLDA_WORKING_COPY") != nullptr) {
    p.working_copy = project::working_copy::start_working_copy();
  }
  if (!print_line(open_record(p))) return 2;
  if (args.empty()) return 0;
  return run_script("project", args[0],
                    [&](std::string_view line) { return run_line(p, dir, line); });
}

[[maybe_unused]] const bool registered =
    register_path_subcommand("project", "DIR [SCRIPT|-]", run, 1);

}  // namespace
}  // namespace nolda_inspect
