#include "nolda/project/project.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdio>
#include <system_error>

#include "nolda/animation/takes.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/fs/walk.hpp"
#include "nolda/page/id_source.hpp"
#include "nolda/page/node_id.hpp"
#include "nolda/project/confirm.hpp"
#include "nolda/project/examples.hpp"
#include "nolda/project/held.hpp"
#include "nolda/project/kinds.hpp"
#include "nolda/project/page_events.hpp"
#include "nolda/project/persist.hpp"
#include "nolda/project/read_only.hpp"
#include "nolda/session/document.hpp"
#include "nolda/session/prepare.hpp"
#include "nolda/sidecar/document.hpp"

namespace nolda::project {

namespace {

Result<std::filesystem::path, ProjectError> canonical_root(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path root = std::filesystem::canonical(folder, error);
  if (error) {
    return std::unexpected(
        ProjectError::filesystem(folder.string(), fs::FsError::os(error.value())));
  }
  return root;
}

// The text in front of the pages pattern's first wildcard segment, its segments unchecked:
// the link test below compares paths with it as they are.
std::string pattern_root(std::string_view pattern) {
  std::string root;
  while (true) {
    const std::size_t slash = pattern.find('/');
    const std::string_view segment = pattern.substr(0, slash);
    if (segment.find_first_of("*?[{") != std::string_view::npos) break;
    if (!root.empty()) root += '/';
    root += segment;
    if (slash == std::string_view::npos) break;
    pattern.remove_prefix(slash + 1);
  }
  return root;
}

// Whether a link at `located` stands where pages are looked for: at, below, or in front of
// the literal root (an empty root takes every path).
bool relates_to_root(std::string_view located, std::string_view root) {
  if (root.empty() || located == root) return true;
  if (located.size() < root.size() && root.starts_with(located) && root[located.size()] == '/') {
    return true;
  }
  return located.size() > root.size() && located.starts_with(root) && located[root.size()] == '/';
}

struct Matchers {
  glob::GlobMatcher pages;
  glob::GlobMatcher components;
  glob::GlobMatcher animations;
  glob::GlobMatcher scenes;
  glob::GlobMatcher publications;
};

Result<Matchers, ProjectError> compile_matchers(const config::ProjectConfig& config) {
  glob::GlobMatcher pages = NOLDA_TRY(kinds::pages_matcher(config.pages));
  glob::GlobMatcher components = NOLDA_TRY(config::path_matcher(config.components));
  glob::GlobMatcher animations = NOLDA_TRY(config::path_matcher(config.animations));
  glob::GlobMatcher scenes = NOLDA_TRY(config::scenes_matcher(config.scenes));
  glob::GlobMatcher publications = NOLDA_TRY(config::scenes_matcher(config.publications));
  return Matchers{std::move(pages), std::move(components), std::move(animations), std::move(scenes),
                  std::move(publications)};
}

// The candidates of the open: every file a kind pattern takes, found in one walk.
Result<std::vector<entries::Candidate>, ProjectError> find_candidates(
    const std::filesystem::path& root, const config::ProjectConfig& config,
    const Matchers& matchers) {
  const std::string literal = pattern_root(config.pages);
  std::vector<entries::Candidate> candidates;
  std::optional<ProjectError> failed;
  fs::WalkOptions options;
  options.max_depth = kWalkDepth;
  const fs::FsResult<void> walked = fs::walk(
      root,
      [&](const fs::WalkEntry& entry) {
        const std::filesystem::path full = root / entry.path;
        if (read_only::walk_leaves_out(root, full)) return fs::Visit::Skip;
        const std::string& path = entry.path;
        switch (entry.type) {
          case fs::EntryType::Folder:
            if (entry.depth >= kWalkDepth) {
              fmt::print(stderr,
                         "[nolda] {} lies more than {} folders deep: what it holds is not "
                         "opened\n",
                         path, kWalkDepth);
            }
            return fs::Visit::Continue;
          case fs::EntryType::Symlink: {
            const std::string text = utf8::replace_invalid(path);
            if (animation::takes::in_takes_folder(text + "/") || config::is_system_example(text)) {
              return fs::Visit::Continue;
            }
            const std::string_view located = config.locate(text).inner;
            if (matchers.pages.is_match(located) || matchers.components.is_match(text) ||
                matchers.animations.is_match(located) || relates_to_root(located, literal)) {
              failed = ProjectError::page_symlink(text);
              return fs::Visit::Stop;
            }
            return fs::Visit::Continue;
          }
          case fs::EntryType::File:
            break;
          case fs::EntryType::Missing:
          case fs::EntryType::Other:
            return fs::Visit::Continue;
        }
        if (!utf8::is_valid(path)) {
          failed = ProjectError::non_utf8_page_path(path);
          return fs::Visit::Stop;
        }
        if (config::is_system_example(path)) return fs::Visit::Continue;
        const std::string_view located = config.locate(path).inner;
        const bool in_takes = animation::takes::in_takes_folder(path);
        std::optional<entries::Admit> admit;
        if (matchers.pages.is_match(located) || matchers.components.is_match(path)) {
          admit = entries::Admit::Page;
        } else if (!in_takes && matchers.animations.is_match(located)) {
          admit = entries::Admit::Composition;
        } else if (!in_takes && matchers.scenes.is_match(located)) {
          admit = entries::Admit::Scene;
        } else if (matchers.publications.is_match(located)) {
          admit = entries::Admit::Publication;
        }
        if (admit) candidates.push_back(entries::Candidate{path, full, *admit});
        return fs::Visit::Continue;
      },
      [&](const fs::WalkFailure& failure) {
        failed = ProjectError::filesystem((root / failure.path).string(), failure.error);
        return fs::Visit::Stop;
      },
      options);
  if (failed) return std::unexpected(std::move(*failed));
  if (!walked) return std::unexpected(ProjectError::filesystem(root.string(), walked.error()));
  return candidates;
}

std::string settings_detail(const formatting::ConfigError& error) {
  if (const auto* parse = std::get_if<formatting::ParseFailure>(&error.kind)) return parse->error;
  return error.to_string();
}

// The open example pages of the project, in path order.
std::vector<std::string> open_examples(const Project& project) {
  std::vector<std::string> paths;
  for (const auto& [path, page] : project.pages) {
    if (examples::example_path_parts(path)) paths.push_back(path);
  }
  return paths;
}

bool same_listing(const entries::EntryMap& a, const entries::EntryMap& b) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (x->second.path != y->second.path || x->second.kind != y->second.kind ||
        x->second.token != y->second.token || x->second.frame_of != y->second.frame_of) {
      return false;
    }
  }
  return true;
}

}  // namespace

Result<Project, ProjectError> Project::open(const std::filesystem::path& folder) {
  Project project;
  project.root = NOLDA_TRY(canonical_root(folder));
  const std::filesystem::path& root = project.root;
  // Nothing seen of the layout in an earlier opening of this folder counts for this one.
  sidecar::document::forget_sidecar(root);
  project.config = NOLDA_TRY(config::load_project_config(root));
  auto settings = formatting::Config::load(root);
  if (!settings) {
    return std::unexpected(ProjectError::malformed_config(settings_detail(settings.error())));
  }
  project.formatting = std::move(*settings);
  const config::ThemeState theme = NOLDA_TRY(config::read_theme_state(root, project.config.theme));
  project.theme = session::theme::ThemeSession::open(theme.present, theme.bytes);
  const Matchers matchers = NOLDA_TRY(compile_matchers(project.config));
  const std::vector<entries::Candidate> candidates =
      NOLDA_TRY(find_candidates(root, project.config, matchers));
  std::vector<entries::OpenedPage> opened = NOLDA_TRY(entries::open_sessions(root, candidates));
  for (entries::OpenedPage& page : opened) {
    project.known[page.path] = std::move(page.known);
    project.pages[page.path] = ProjectPage{std::move(page.cold_open), std::move(page.session)};
  }
  // Workers number their sessions in the order they happen to finish; numbered again in
  // path order, the same folder opens the same way every time.
  for (auto& [path, page] : project.pages) page.session.id = session::next_session_id();
  entries::Scanned scanned =
      NOLDA_TRY(entries::scan_entries_with(root, project.config, project.known, {}));
  project.entries = std::move(scanned.entries);
  project.known = std::move(scanned.known);
  project.vectors = NOLDA_TRY(vectors::open_all(root, project.config));
  project.asset_folders = NOLDA_TRY(asset_folders::asset_folders(root, project.config));
  return project;
}

Result<std::vector<entries::ProjectEntry>, ProjectError> Project::scan_entries(
    const std::filesystem::path& folder) {
  const std::filesystem::path root = NOLDA_TRY(canonical_root(folder));
  const config::ProjectConfig config = NOLDA_TRY(config::load_project_config(root));
  entries::Scanned scanned = NOLDA_TRY(entries::scan_entries_with(root, config, {}, {}));
  std::vector<entries::ProjectEntry> listing;
  listing.reserve(scanned.entries.size());
  for (auto& [path, entry] : scanned.entries) listing.push_back(std::move(entry));
  return listing;
}

Result<bool, ProjectError> Project::refresh_entries() {
  const std::vector<std::string> examples = open_examples(*this);
  // A changed open page is classified from its session's parse, which the page events
  // made a moment ago from the same bytes.
  entries::ParsedLookup parsed = [this](std::string_view path,
                                        std::string_view bytes) -> const tree::page::Page* {
    const auto open = pages.find(path);
    if (open == pages.end()) return nullptr;
    const session::page::PageSession& session = open->second.session;
    if (!session.page || session.page_stale || session.page->source != bytes) return nullptr;
    return session.page.get();
  };
  entries::Scanned scanned =
      NOLDA_TRY(entries::scan_entries_with(root, config, known, examples, std::move(parsed)));
  known = std::move(scanned.known);
  const bool changed = !same_listing(entries, scanned.entries);
  entries = std::move(scanned.entries);
  if (changed) entries_changed = true;
  return changed;
}

namespace {

// The outcome of writing one unsaved page, or nothing when the page is left alone.
std::optional<events::WorkingCopyOutcome> flush_page(Project& project, std::string_view path,
                                                     session::page::PageSession& session) {
  working_copy::WorkingCopy& copy = *project.working_copy;
  const std::string text = session.page->source;
  const fs::FsResult<std::string> disk = fs::read_beneath(project.root, path);
  const bool created = copy.created.contains(path);
  if (!disk) {
    if (!disk.error().not_found()) {
      return events::Failed{fmt::format("{}: {}", path, disk.error().text)};
    }
    if (!created) return std::nullopt;
  } else if (created || *disk != session.source) {
    return std::nullopt;  // another program wrote the file: never overwritten
  }
  const Outcome<void> written = persist::write_atomically(project.root, path, text);
  if (!written) return events::Failed{written.error().to_string()};
  const bool still_unsaved = session.page->source != text;
  session.source = text;
  session.own_write = session::page::OwnWrite{text, hash::blake3(text)};
  session.unsaved = still_unsaved;
  if (const auto made = copy.created.find(path); made != copy.created.end())
    copy.created.erase(made);
  return events::Written{};
}

// The outcome of carrying out one removal, or nothing when the file changed meanwhile.
std::optional<events::WorkingCopyOutcome> flush_removal(Project& project, std::string_view path) {
  working_copy::WorkingCopy& copy = *project.working_copy;
  const auto removal = copy.removals.find(path);
  const fs::FsResult<std::string> disk = fs::read_beneath(project.root, path);
  if (!disk) {
    if (disk.error().not_found()) {
      copy.removals.erase(removal);
      return events::Written{};
    }
    return events::Failed{fmt::format("{}: {}", path, disk.error().text)};
  }
  if (*disk != removal->second) return std::nullopt;
  const std::optional<held::Steps> steps = held::steps(path);
  if (!steps) return events::Failed{fmt::format("{}: invalid project-relative path", path)};
  auto folder = held::imp::folder(project.root, steps->folders);
  if (!folder) return events::Failed{fmt::format("{}: {}", path, folder.error().text)};
  const fs::FsResult<void> removed = fs::remove_at(folder->get(), steps->name);
  if (!removed) return events::Failed{fmt::format("{}: {}", path, removed.error().text)};
  copy.removals.erase(removal);
  return events::Written{};
}

}  // namespace

std::vector<events::ProjectEvent> Project::flush() {
  std::vector<events::ProjectEvent> answer;
  if (!working_copy) return answer;
  working_copy::WorkingCopy& copy = *working_copy;
  std::vector<std::string> taken = std::exchange(copy.pending, {});
  answer = std::exchange(copy.events, {});
  const auto now = working_copy::Clock::now();
  for (const std::string& path : taken) {
    if (auto marks = copy.marked.find(path); marks != copy.marked.end()) {
      marks->second.latest.reset();
      marks->second.flushed = std::max(now, copy.started) - copy.started;
    }
  }
  for (const std::string& path : taken) {
    std::optional<events::WorkingCopyOutcome> outcome;
    const auto open = pages.find(path);
    if (open != pages.end()) {
      session::page::PageSession& session = open->second.session;
      if (session.unsaved && session.page) outcome = flush_page(*this, path, session);
    } else if (copy.removals.contains(path)) {
      outcome = flush_removal(*this, path);
    }
    if (!outcome) continue;
    if (std::holds_alternative<events::Failed>(*outcome)) working_copy::mark(copy, path, now);
    answer.push_back(events::WorkingCopy{std::move(*outcome), path});
  }
  return answer;
}

Result<std::optional<std::size_t>, std::string> Project::adopt_page(std::string_view path) {
  using Answer = std::optional<std::size_t>;
  const auto open = pages.find(path);
  if (open == pages.end()) {
    return std::unexpected(std::string("the Page is not part of this project"));
  }
  session::page::PageSession& session = open->second.session;
  if (!session.editable) {
    return std::unexpected(std::string(session::prepare::kEnvelopeReason));
  }
  if (session.read_only || !session.page) return Answer{};
  const page::id_source::RandomIdSource ids;
  auto adoption = page::node_id::backfill(ids, formatting.formatting.quotes, *session.page);
  if (!adoption) return std::unexpected(adoption.error().to_string());
  if (adoption->minted.empty()) return Answer{};
  auto write = session::prepare::common_tail(session, mutate::MutationKind::ChangeAttribute,
                                             adoption->source, adoption->edits, {});
  if (!write) return Answer{};  // the adopted text would not read cleanly: leave it be
  const fs::FsResult<std::string> disk = fs::read_beneath(root, path);
  if (!disk) return std::unexpected(disk.error().text);
  if (*disk != session.source) {
    return std::unexpected(std::string("the file changed on disk since it was accepted"));
  }
  NOLDA_TRY(confirm::write_and_install(working_copy ? &*working_copy : nullptr, root, path, session,
                                       std::move(*write)));
  return Answer{adoption->minted.size()};
}

namespace {

std::vector<std::string> example_pages_of(const Project& project, std::string_view id) {
  std::vector<std::string> paths;
  for (const auto& [path, page] : project.pages) {
    const std::optional<examples::ExampleParts> parts = examples::example_path_parts(path);
    if (parts && parts->system == id) paths.push_back(path);
  }
  return paths;
}

}  // namespace

Result<std::vector<std::pair<std::string, ProjectPage>>, std::string> Project::open_design_system(
    std::string_view id) {
  if (!examples::is_system_id(id)) {
    return std::unexpected(
        ProjectError::page_path_escape(fmt::format("design-systems/{}", id)).to_string());
  }
  if (design_systems.emplace(id).second) {
    (void)examples::fill_examples(*this, id);
    if (auto refreshed = refresh_entries(); !refreshed) {
      return std::unexpected(refreshed.error().to_string());
    }
  }
  std::vector<std::pair<std::string, ProjectPage>> answer;
  for (const std::string& path : example_pages_of(*this, id)) {
    answer.emplace_back(path, pages.at(path));
  }
  return answer;
}

Result<void, std::string> Project::remove_design_system(std::string_view id) {
  const auto open = design_systems.find(id);
  if (open == design_systems.end()) return {};
  design_systems.erase(open);
  for (const std::string& path : example_pages_of(*this, id)) page_events::drop_page(*this, path);
  std::erase_if(example_steps,
                [&](const example_steps::ExampleStep& step) { return step.system == id; });
  if (auto refreshed = refresh_entries(); !refreshed) {
    return std::unexpected(refreshed.error().to_string());
  }
  return {};
}

std::optional<VectorState> Project::vector_state(std::string_view path) const {
  const auto found = vectors.find(path);
  if (found == vectors.end()) return std::nullopt;
  const session::document::DocumentSession& session = found->second;
  return VectorState{.path = std::string(path),
                     .source_hash = session::document::source_hash(session),
                     .revision = session.revision,
                     .writer_session_id = session.id,
                     .can_undo = !session.undo.empty(),
                     .can_redo = !session.redo.empty()};
}

bool Project::frames_link_target_exists(std::string_view relative) const {
  if (relative.empty() || relative.starts_with('/')) return false;
  for (const auto& part : std::filesystem::path(std::string(relative))) {
    if (part == "..") return false;
  }
  struct stat info {};
  return ::stat((root / std::string(relative)).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool asset_change_touches(const AssetChangePage& page, std::string_view asset, bool asset_is_svg) {
  if (!page.compiled) return false;
  if (page.path.starts_with(".nolda/release-notes/")) return false;
  if (read_only::copy_parts(page.path)) return false;
  if (page.animation) return true;
  if (!asset_is_svg) return false;
  if (!page.preview_dependencies) return true;
  if (page.missing_asset) return true;
  const std::filesystem::path changed{std::string(asset)};
  for (const std::string& dependency : *page.preview_dependencies) {
    if (std::filesystem::path(dependency) == changed) return true;
  }
  return false;
}

}  // namespace nolda::project
