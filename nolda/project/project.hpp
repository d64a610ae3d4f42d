// The open project: what the project thread owns while a project folder is open. `open`
// reads the configuration, walks the folder once, opens every page-like file in parallel,
// lists the entries, opens the vector documents and lists the asset folders; it is
// all-or-nothing.
//
// Limits: the walk enters folders up to 128 levels below the root; a folder deeper than
// that is listed but not entered, and the open says so on standard error. Every file is
// read through the safe read (no links, regular files only, 64 MiB at most).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/project/asset_folders.hpp"
#include "nolda/project/config.hpp"
#include "nolda/project/entries.hpp"
#include "nolda/project/error.hpp"
#include "nolda/project/events.hpp"
#include "nolda/project/example_steps.hpp"
#include "nolda/project/formatting.hpp"
#include "nolda/project/vectors.hpp"
#include "nolda/project/working_copy.hpp"
#include "nolda/session/page.hpp"
#include "nolda/session/theme/theme.hpp"

namespace nolda::project {

// Folders deeper than this below the root are listed but not entered by the open's walk.
inline constexpr std::uint32_t kWalkDepth = 128;

// One open page: how it read when opened, and its session.
struct ProjectPage {
  session::page::ColdOpen cold_open;
  session::page::PageSession session;
};

// The state of one open vector document, as the host reads it.
struct VectorState {
  std::string path;
  std::string source_hash;  // BLAKE3 of the current bytes, 64 lower-case hex digits
  std::uint64_t revision = 0;
  std::uint64_t writer_session_id = 0;
  bool can_undo = false;
  bool can_redo = false;
  bool operator==(const VectorState&) const = default;
};

struct Project {
  std::filesystem::path root;  // canonical
  config::ProjectConfig config;
  formatting::Config formatting;
  session::theme::ThemeSession theme;
  std::map<std::string, ProjectPage, std::less<>> pages;  // by project-relative path
  std::set<std::string, std::less<>> gone_pages;
  // The design systems open in the project, by id: their example pages are pages of the
  // project while they are open.
  std::set<std::string, std::less<>> design_systems;
  // The steps of the design systems' own histories, oldest first.
  std::vector<example_steps::ExampleStep> example_steps;
  vectors::OpenVectors vectors;
  std::optional<working_copy::WorkingCopy> working_copy;
  entries::EntryMap entries;
  entries::KnownMap known;
  bool entries_changed = false;
  // Events the engine's own steps queued, announced by the next publish.
  std::vector<events::ProjectEvent> queued_events;
  bool events_pending = false;
  std::vector<asset_folders::AssetFolder> asset_folders;

  // Opens the project folder `folder`; the first failure is the answer and no project.
  static Result<Project, ProjectError> open(const std::filesystem::path& folder);

  // The entries of the project at `folder` in path order, without opening it.
  static Result<std::vector<entries::ProjectEntry>, ProjectError> scan_entries(
      const std::filesystem::path& folder);

  // Lists the project again (reading only files whose stamps changed) and replaces the
  // entries and known entries; answers whether the entries changed, and marks them so. A
  // failure keeps both as they were.
  Result<bool, ProjectError> refresh_entries();

  // Writes out what the working copy holds: every pending page whose file still holds what
  // the engine last saw is written, every removed page whose file still holds the expected
  // bytes is deleted (from its folder, links not followed). Answers the waiting events, then
  // one `WorkingCopy` event per page acted on; a failed page stays pending. Nothing without
  // a working copy.
  std::vector<events::ProjectEvent> flush();

  // Gives the elements of the open page at `path` the node ids they lack and writes the page.
  // Answers the number of ids added, nothing when there was nothing to do (a read-only page,
  // none missing, or a result that would not read cleanly), or the refusal: not open, outside
  // the editable envelope, or the file changed on disk since it was accepted.
  Result<std::optional<std::size_t>, std::string> adopt_page(std::string_view path);

  // Opens design system `id`: its examples are opened (at most 24) the first time, then the
  // entries are refreshed; answers copies of its open example pages in path order. An id
  // that is not a system id is refused with the invalid page path sentence.
  Result<std::vector<std::pair<std::string, ProjectPage>>, std::string> open_design_system(
      std::string_view id);

  // Removes design system `id`: its example pages close (unsaved text kept first) and its
  // example steps are forgotten; the entries are refreshed. A system that is not open is
  // left alone.
  Result<void, std::string> remove_design_system(std::string_view id);

  // Brings the project in step with one path the watch reported changed (relative to the
  // root): decides what the path is (theme, example, asset, takes, script, vector document,
  // layout, comments, templates, page, folder) and answers exactly one event, or the error.
  // Nothing is read through a link, and a FIFO, socket or device is never read.
  Result<events::ProjectEvent, ProjectError> reconcile(std::string_view path);

  // The state of the vector document open under exactly `path`, or nothing.
  std::optional<VectorState> vector_state(std::string_view path) const;

  // Whether the link target `relative` (taken from page content while frames are upgraded)
  // names an existing regular file of the project. An absolute path or one with a `..`
  // component is never looked up; links inside the project are followed.
  bool frames_link_target_exists(std::string_view relative) const;
};

// What the asset-change test knows of one page of the canvas.
struct AssetChangePage {
  std::string path;
  bool compiled = false;       // among the lazily compiled pages
  bool animation = false;      // the page is a composition
  bool missing_asset = false;  // the page reports a missing asset
  // The files the page's previews depend on; nothing when the page has no resource view.
  std::optional<std::vector<std::string>> preview_dependencies;
};

// Whether a change of the asset at `asset` (project-relative; `asset_is_svg` tells whether
// it is an SVG picture) touches the page: never an uncompiled page or a page of a read-only
// area; always a composition; otherwise only for an SVG, then when the page has no resource
// view, reports a missing asset, or depends on that very file.
bool asset_change_touches(const AssetChangePage& page, std::string_view asset, bool asset_is_svg);

}  // namespace nolda::project
