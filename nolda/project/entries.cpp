#include "nolda/project/entries.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <exception>
#include <set>
#include <thread>

#include "nolda/animation/animation.hpp"
#include "nolda/animation/takes.hpp"
#include "nolda/comments/attachments.hpp"
#include "nolda/comments/comments.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/map/read.hpp"
#include "nolda/page/frame.hpp"
#include "nolda/project/examples.hpp"
#include "nolda/project/kinds.hpp"
#include "nolda/project/read_only.hpp"
#include "nolda/project/spaces.hpp"
#include "nolda/project/vectors.hpp"
#include "nolda/publication/root.hpp"
#include "nolda/scene/scene.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::project::entries {

namespace {

constexpr std::array<std::string_view, 10> kWire = {"page",        "folder",    "frame", "map",
                                                    "component",   "animation", "scene", "vector",
                                                    "publication", "example"};

}  // namespace

std::string_view to_wire(EntryKind kind) {
  switch (kind) {
    case EntryKind::Page:
    case EntryKind::Folder:
    case EntryKind::Frame:
    case EntryKind::Map:
    case EntryKind::Component:
    case EntryKind::Animation:
    case EntryKind::Scene:
    case EntryKind::Vector:
    case EntryKind::Publication:
    case EntryKind::Example:
      return kWire[static_cast<std::size_t>(kind)];
  }
  return {};
}

std::optional<EntryKind> from_wire(std::string_view text) {
  for (std::size_t i = 0; i < kWire.size(); ++i) {
    if (kWire[i] == text) return static_cast<EntryKind>(i);
  }
  return std::nullopt;
}

std::optional<EntryKind> from_number(std::uint8_t value) {
  if (value >= kWire.size()) return std::nullopt;
  return static_cast<EntryKind>(value);
}

json::Value to_json(const ProjectEntry& entry) {
  json::Value out = json::Value::object();
  json::Object& members = *out.as_object();
  members.set("path", json::Value(entry.path));
  members.set("kind", json::Value(std::string(to_wire(entry.kind))));
  members.set("token", json::Value(entry.token));
  if (entry.frame_of) members.set("frameOf", json::Value(*entry.frame_of));
  return out;
}

Stamp stamp_at(int dir, std::string_view name) {
  const std::string owned(name);
  struct stat st {};
  if (::fstatat(dir, owned.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (st.st_mtim.tv_nsec < 0 || st.st_mtim.tv_nsec >= 1'000'000'000 || st.st_size < 0) return {};
  return Stamp{StampValue{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                          static_cast<std::uint32_t>(st.st_mtim.tv_nsec),
                          static_cast<std::uint64_t>(st.st_size)}};
}

Stamp stamp_of(const fs::WalkEntry& entry) {
  if (entry.folder < 0) return {};
  return stamp_at(entry.folder, entry.name());
}

namespace {

// The marks and frame name of a clean parse.
void classify_page(const tree::page::Page& page, KnownEntry& known) {
  known.scene = scene::scene_root(page).has_value();
  known.publication = publication::publication_root(page).has_value();
  known.composition = animation::animation_root(page).has_value();
  known.map = map::read::map_root(page).has_value();
  known.frame_of = page::frame::frame_of(page);
}

// The marks and frame name a file's bytes give. `cold` is the cold-open reading, which
// takes no frame name or map from a page that did not parse cleanly.
void classify(std::string_view bytes, bool cold, KnownEntry& known) {
  known.frame_of.reset();
  known.map = known.scene = known.composition = known.publication = false;
  if (!utf8::is_valid(bytes)) {
    known.scene = scene::bytes_are_scene(bytes);
    known.publication = publication::bytes_are_publication(bytes);
    return;
  }
  ParseOutcome<tree::page::Page> outcome = tree::page::Page::parse(bytes);
  if (!outcome.value) {
    known.scene = scene::bytes_are_scene(bytes);
    known.publication = publication::bytes_are_publication(bytes);
    return;
  }
  const tree::page::Page& page = *outcome.value;
  if (page.clean && outcome.clean()) {
    known.scene = scene::scene_root(page).has_value();
    known.publication = publication::publication_root(page).has_value();
  } else {
    known.scene = scene::bytes_are_scene(bytes);
    known.publication = publication::bytes_are_publication(bytes);
    if (cold) {
      known.composition = animation::animation_root(page).has_value();
      return;
    }
  }
  known.frame_of = page::frame::frame_of(page);
  known.map = map::read::map_root(page).has_value();
  known.composition = animation::animation_root(page).has_value();
}

bool is_decided(const ScanFlags& flags) { return flags.kind != kDecideFromContent; }

std::string joined(std::string_view base, std::string_view rest) {
  if (base.empty()) return std::string(rest);
  std::string path(base);
  path += '/';
  path += rest;
  return path;
}

// One walk of a kind folder: the folder itself is met first (as a walk meets its root),
// then everything below it. `visit` answers an error to end the scan.
using ScanVisit =
    std::function<Result<fs::Visit, ProjectError>(const fs::WalkEntry&, const std::string& path)>;

// Walks the folder `start` (project-relative) below `root`, without following links. The
// start is handed over as an entry of its own (depth 0, no open folder). A folder that
// cannot be read ends the scan with `Filesystem` naming it.
Result<void, ProjectError> walk_kind_root(const std::filesystem::path& root,
                                          const std::string& start, const ScanVisit& visit) {
  const std::filesystem::path top = root / start;
  fs::WalkEntry first;
  first.path = "";
  first.depth = 0;
  {
    struct stat info {};
    if (::lstat(top.c_str(), &info) != 0) {
      return std::unexpected(ProjectError::filesystem(top.string(), fs::FsError::os(errno)));
    }
    first.type = S_ISLNK(info.st_mode)   ? fs::EntryType::Symlink
                 : S_ISDIR(info.st_mode) ? fs::EntryType::Folder
                 : S_ISREG(info.st_mode) ? fs::EntryType::File
                                         : fs::EntryType::Other;
  }
  const Result<fs::Visit, ProjectError> at_top = visit(first, start);
  if (!at_top) return std::unexpected(at_top.error());
  if (*at_top != fs::Visit::Continue || first.type != fs::EntryType::Folder) return {};

  std::optional<ProjectError> failed;
  const fs::FsResult<void> walked = fs::walk(
      top,
      [&](const fs::WalkEntry& entry) {
        Result<fs::Visit, ProjectError> answer = visit(entry, joined(start, entry.path));
        if (!answer) {
          failed = std::move(answer.error());
          return fs::Visit::Stop;
        }
        return *answer;
      },
      [&](const fs::WalkFailure& failure) {
        failed = ProjectError::filesystem((top / failure.path).string(), failure.error);
        return fs::Visit::Stop;
      });
  if (failed) return std::unexpected(std::move(*failed));
  if (!walked) return std::unexpected(ProjectError::filesystem(top.string(), walked.error()));
  return {};
}

// Reads the walked file from the folder the walk holds open (the start itself by path).
// The reader is used only during the visit of `entry`, so it holds references: a file whose
// stamp did not change is never read, and its reader should cost nothing to make.
FileReader reader_of(const std::filesystem::path& root, const fs::WalkEntry& entry,
                     const std::string& path) {
  if (entry.folder >= 0) return [&entry] { return fs::read_at(entry.folder, entry.name()); };
  return [&root, &path] { return fs::read_beneath(root, path); };
}

Stamp stamp_of_walked(const std::filesystem::path& root, const fs::WalkEntry& entry,
                      const std::string& path) {
  if (entry.folder >= 0) return stamp_of(entry);
  return stamp_at(AT_FDCWD, (root / path).string());
}

const KnownEntry* find_known(const KnownMap& known, std::string_view path) {
  const auto found = known.find(path);
  return found == known.end() ? nullptr : &found->second;
}

// The entry of a walked file, read (only when it must be) from the folder the walk holds open.
Result<std::pair<ProjectEntry, KnownEntry>, ProjectError> walked_entry(
    const std::filesystem::path& root, const fs::WalkEntry& entry, const std::string& path,
    const ScanFlags& flags, const KnownMap& previous, const Scanned& into) {
  return file_entry(root / path, path, flags, find_known(previous, path),
                    stamp_of_walked(root, entry, path), reader_of(root, entry, path), into.parsed);
}

// Walks the kind folder `folder` below every space in turn; a space without it is passed.
Result<void, ProjectError> walk_spaces(const std::filesystem::path& root,
                                       std::span<const std::string> spaces, std::string_view folder,
                                       const ScanVisit& visit) {
  for (const std::string& space : spaces) {
    const std::optional<std::string> start = kind_root(root, space, folder);
    if (!start) continue;
    NOLDA_TRY_VOID(walk_kind_root(root, *start, visit));
  }
  return {};
}

// The scenes or publications walk: only files the matcher takes whose content is of the kind.
Result<void, ProjectError> scan_marked(const std::filesystem::path& root,
                                       const config::ProjectConfig& config,
                                       std::span<const std::string> spaces,
                                       const std::optional<std::string>& folder,
                                       const glob::GlobMatcher& matcher, bool scenes,
                                       const KnownMap& previous, Scanned& into) {
  if (!folder) return {};
  NOLDA_TRY_VOID(walk_spaces(
      root, spaces, *folder,
      [&](const fs::WalkEntry& entry, const std::string& path) -> Result<fs::Visit, ProjectError> {
        if (!utf8::is_valid(path)) {
          return std::unexpected(ProjectError::non_utf8_page_path(path));
        }
        if (entry.type != fs::EntryType::File) return fs::Visit::Continue;
        if (!matcher.is_match(config.locate(path).inner)) return fs::Visit::Continue;
        if (scenes && animation::takes::in_takes_folder(path)) return fs::Visit::Continue;
        const ScanFlags flags{.kind = kDecideFromContent, .scene = scenes, .publication = !scenes};
        auto [listing, known] = NOLDA_TRY(walked_entry(root, entry, path, flags, previous, into));
        const EntryKind wanted = scenes ? EntryKind::Scene : EntryKind::Publication;
        if (listing.kind == wanted) {
          into.entries[path] = std::move(listing);
          into.known[path] = std::move(known);
        }
        return fs::Visit::Continue;
      }));
  return {};
}

}  // namespace

ProjectEntry listed(std::string_view path, const ScanFlags& flags, const KnownEntry& known) {
  ProjectEntry entry{.path = std::string(path),
                     .kind = EntryKind::Page,
                     .token = known.token,
                     .frame_of = std::nullopt};
  if (is_decided(flags)) {
    entry.kind = from_number(flags.kind).value_or(EntryKind::Page);
    return entry;
  }
  if (known.frame_of) {
    entry.kind = EntryKind::Frame;
    entry.frame_of = known.frame_of;
  } else if (flags.scene && known.scene) {
    entry.kind = EntryKind::Scene;
  } else if (flags.publication && known.publication) {
    entry.kind = EntryKind::Publication;
  } else if (known.map) {
    entry.kind = EntryKind::Map;
  }
  return entry;
}

Result<std::pair<ProjectEntry, KnownEntry>, ProjectError> file_entry(
    const std::filesystem::path& absolute, std::string_view path, const ScanFlags& flags,
    const KnownEntry* previous, const Stamp& stamp, const FileReader& read,
    const ParsedLookup& parsed) {
  if (previous && previous->stamp == stamp) {
    return std::pair{listed(path, flags, *previous), *previous};
  }
  fs::FsResult<std::string> bytes = read();
  if (!bytes) return std::unexpected(ProjectError::filesystem(absolute.string(), bytes.error()));
  KnownEntry known;
  known.token = hash::blake3_hex(*bytes);
  known.stamp = stamp;
  if (is_decided(flags)) {
    // A decided kind needs no look at the content.
  } else if (previous && previous->token == known.token) {
    known.frame_of = previous->frame_of;
    known.map = previous->map;
    known.scene = previous->scene;
    known.composition = previous->composition;
    known.publication = previous->publication;
  } else if (const tree::page::Page* page = parsed ? parsed(path, *bytes) : nullptr) {
    classify_page(*page, known);
  } else {
    classify(*bytes, false, known);
  }
  return std::pair{listed(path, flags, known), std::move(known)};
}

bool admits_animation(std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return false;
  ParseOutcome<tree::page::Page> outcome = tree::page::Page::parse(bytes);
  return outcome.value && animation::animation_root(*outcome.value).has_value();
}

std::optional<std::string> kind_root(const std::filesystem::path& root, std::string_view space,
                                     std::string_view folder) {
  std::string relative(space);
  std::string_view rest = folder;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (step.empty() || step == "." || step == ".." || step.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    if (!relative.empty()) relative += '/';
    relative += step;
    struct stat info {};
    if (::lstat((root / relative).c_str(), &info) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode)) return relative;
  }
  if (relative.empty()) return std::nullopt;
  return relative;
}

Result<void, ProjectError> scan_components(const std::filesystem::path& root,
                                           const config::ProjectConfig& config,
                                           const glob::GlobMatcher& components,
                                           const KnownMap& previous, Scanned& into) {
  if (!config.components_root) return {};
  const std::optional<std::string> start = kind_root(root, "", *config.components_root);
  if (!start) return {};
  return walk_kind_root(
      root, *start,
      [&](const fs::WalkEntry& entry, const std::string& path) -> Result<fs::Visit, ProjectError> {
        if (!utf8::is_valid(path)) return std::unexpected(ProjectError::non_utf8_page_path(path));
        if (entry.type != fs::EntryType::File || !components.is_match(path)) {
          return fs::Visit::Continue;
        }
        const ScanFlags flags{.kind = static_cast<std::uint8_t>(EntryKind::Component)};
        auto [listing, known] = NOLDA_TRY(walked_entry(root, entry, path, flags, previous, into));
        into.entries[path] = std::move(listing);
        into.known[path] = std::move(known);
        return fs::Visit::Continue;
      });
}

Result<void, ProjectError> scan_animations(const std::filesystem::path& root,
                                           const config::ProjectConfig& config,
                                           std::span<const std::string> spaces,
                                           const KnownMap& previous, Scanned& into) {
  const glob::GlobMatcher animations = NOLDA_TRY(config::path_matcher(config.animations));
  if (!config.animations_root) return {};
  NOLDA_TRY_VOID(walk_spaces(
      root, spaces, *config.animations_root,
      [&](const fs::WalkEntry& entry, const std::string& path) -> Result<fs::Visit, ProjectError> {
        if (!utf8::is_valid(path)) {
          return std::unexpected(ProjectError::non_utf8_page_path(path));
        }
        if (entry.type != fs::EntryType::File) return fs::Visit::Continue;
        if (!animations.is_match(config.locate(path).inner)) return fs::Visit::Continue;
        if (into.entries.contains(path) || animation::takes::in_takes_folder(path)) {
          return fs::Visit::Continue;
        }
        auto [listing, known] =
            NOLDA_TRY(walked_entry(root, entry, path, ScanFlags{}, previous, into));
        if (known.composition) {
          into.entries[path] = ProjectEntry{.path = path,
                                            .kind = EntryKind::Animation,
                                            .token = known.token,
                                            .frame_of = std::nullopt};
          into.known[path] = std::move(known);
        }
        return fs::Visit::Continue;
      }));
  return {};
}

void fill_folder_tokens(EntryMap& entries) {
  // Every token is computed before any is set, so a sub-folder counts with its empty token;
  // the listing itself is read in place, not copied.
  std::vector<std::pair<ProjectEntry*, std::string>> tokens;
  for (auto& [path, entry] : entries) {
    if (entry.kind != EntryKind::Folder) continue;
    const std::string prefix = path + "/";
    hash::Blake3 hasher;
    for (auto it = entries.lower_bound(prefix);
         it != entries.end() && it->first.starts_with(prefix); ++it) {
      const char kind = static_cast<char>(it->second.kind);
      hasher.update(it->first);
      hasher.update(std::string_view(&kind, 1));
      if (it->second.kind != EntryKind::Folder) hasher.update(it->second.token);
    }
    tokens.emplace_back(&entry, hasher.finish_hex());
  }
  for (auto& [entry, token] : tokens) entry->token = std::move(token);
}

namespace examples {

void scan(const std::filesystem::path& root, std::span<const std::string> open_examples,
          const KnownMap& previous, Scanned& into) {
  const ScanFlags flags{.kind = static_cast<std::uint8_t>(EntryKind::Example)};
  for (const std::string& path : open_examples) {
    if (!project::examples::is_example_file(root, path)) continue;
    const Stamp stamp = stamp_at(AT_FDCWD, (root / path).string());
    auto found = file_entry(root / path, path, flags, find_known(previous, path), stamp,
                            [&] { return fs::read_beneath(root, path); });
    if (!found) continue;
    into.entries[path] = std::move(found->first);
    into.known[path] = std::move(found->second);
  }
}

}  // namespace examples

Result<Scanned, ProjectError> scan_entries_with(const std::filesystem::path& root,
                                                const config::ProjectConfig& config,
                                                const KnownMap& previous,
                                                std::span<const std::string> open_examples,
                                                ParsedLookup parsed) {
  const std::vector<std::string> spaces = NOLDA_TRY(spaces::space_list(root, config.spaces));
  const glob::GlobMatcher pages = NOLDA_TRY(kinds::pages_matcher(config.pages));
  const glob::GlobMatcher components = NOLDA_TRY(config::path_matcher(config.components));
  const glob::GlobMatcher scenes = NOLDA_TRY(config::scenes_matcher(config.scenes));
  const glob::GlobMatcher publications = NOLDA_TRY(config::scenes_matcher(config.publications));

  Scanned into;
  into.parsed = std::move(parsed);
  if (config.pages_root) {
    NOLDA_TRY_VOID(walk_spaces(
        root, spaces, *config.pages_root,
        [&](const fs::WalkEntry& entry,
            const std::string& path) -> Result<fs::Visit, ProjectError> {
          // Only `.nolda` holds read-only areas; other paths need no look.
          if (path.starts_with(".nolda") && read_only::walk_leaves_out(root, root / path)) {
            return fs::Visit::Skip;
          }
          if (!utf8::is_valid(path)) {
            return std::unexpected(ProjectError::non_utf8_page_path(path));
          }
          if (config::is_system_example(path)) return fs::Visit::Continue;
          switch (entry.type) {
            case fs::EntryType::Folder:
              into.entries[path] = ProjectEntry{
                  .path = path, .kind = EntryKind::Folder, .token = {}, .frame_of = std::nullopt};
              return fs::Visit::Continue;
            case fs::EntryType::Symlink:
              return std::unexpected(ProjectError::page_symlink(path));
            case fs::EntryType::File:
              break;
            case fs::EntryType::Missing:
            case fs::EntryType::Other:
              return fs::Visit::Continue;
          }
          const std::string_view inner = config.locate(path).inner;
          if (!pages.is_match(inner)) return fs::Visit::Continue;
          ScanFlags flags;
          if (components.is_match(path)) {
            flags.kind = static_cast<std::uint8_t>(EntryKind::Component);
          } else {
            flags.scene = scenes.is_match(inner);
            flags.publication = publications.is_match(inner);
          }
          auto [listing, known] = NOLDA_TRY(walked_entry(root, entry, path, flags, previous, into));
          into.entries[path] = std::move(listing);
          into.known[path] = std::move(known);
          return fs::Visit::Continue;
        }));
  }
  NOLDA_TRY_VOID(scan_components(root, config, components, previous, into));
  NOLDA_TRY_VOID(scan_animations(root, config, spaces, previous, into));
  NOLDA_TRY_VOID(
      scan_marked(root, config, spaces, config.scenes_root, scenes, true, previous, into));
  NOLDA_TRY_VOID(scan_marked(root, config, spaces, config.publications_root, publications, false,
                             previous, into));
  examples::scan(root, open_examples, previous, into);
  NOLDA_TRY_VOID(vectors::scan(root, config, previous, into.entries, into.known));
  fill_folder_tokens(into.entries);
  into.parsed = nullptr;
  return into;
}

std::vector<std::string> comment_pages_for(const std::filesystem::path& root,
                                           std::string_view rest) {
  if ((rest.size() > 11 && rest.starts_with("attachments/")) ||
      (rest.size() > 8 && rest.starts_with("drawings/"))) {
    // A stored file concerns the pages whose documents name it; a document that cannot be
    // read names nothing.
    std::vector<std::string> pages;
    for (std::string& page : comments::attachments::page_paths_in(root)) {
      auto document = comments::read_page(root, page);
      if (!document) continue;
      std::set<std::string> references;
      comments::attachments::collect_references(*document, references);
      if (references.contains(std::string(rest))) pages.push_back(std::move(page));
    }
    return pages;
  }
  if (!rest.ends_with(".json")) return {};
  const std::string_view stem = rest.substr(0, rest.size() - 5);
  if (stem.find('/') != std::string_view::npos) return {};
  return {comments::page_of_stem(stem)};
}

std::size_t worker_count(std::size_t count) {
  std::size_t workers = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    workers = static_cast<std::size_t>(CPU_COUNT(&set));
  }
  if (workers == 0) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    workers = online > 0 ? static_cast<std::size_t>(online) : 4;
  }
  workers = std::min<std::size_t>(workers, 8);
  return std::max<std::size_t>(1, std::min(workers, count));
}

namespace {

// What one worker found for one candidate: an opened page, nothing, or a failure.
using ColdResult = std::variant<std::monostate, OpenedPage, ProjectError>;

ColdResult open_candidate(const std::filesystem::path& root, const Candidate& candidate) {
  fs::FsResult<std::string> bytes = fs::read_beneath(root, candidate.path);
  if (!bytes) return ProjectError::filesystem(candidate.full.string(), bytes.error());
  session::page::Opened opened = session::page::PageSession::open(*bytes);
  KnownEntry known;
  known.token = hash::blake3_hex(*bytes);
  if (const std::shared_ptr<const tree::page::Page>& page = opened.session.page) {
    classify_page(*page, known);  // the session's clean parse: no second reading
  } else {
    classify(*bytes, true, known);
  }
  switch (candidate.admit) {
    case Admit::Page:
      break;
    case Admit::Composition:
      if (!known.composition) return std::monostate{};
      break;
    case Admit::Scene:
      if (!known.scene) return std::monostate{};
      break;
    case Admit::Publication:
      if (!known.publication) return std::monostate{};
      break;
  }
  return OpenedPage{.cold_open = std::move(opened.cold_open),
                    .path = candidate.path,
                    .session = std::move(opened.session),
                    .known = std::move(known)};
}

}  // namespace

Result<std::vector<OpenedPage>, ProjectError> open_sessions(const std::filesystem::path& root,
                                                            std::span<const Candidate> candidates,
                                                            std::size_t workers) {
  const std::size_t threads = workers == 0
                                  ? worker_count(candidates.size())
                                  : std::max<std::size_t>(1, std::min(workers, candidates.size()));
  std::atomic<std::size_t> next{0};
  std::vector<std::vector<ColdResult>> results(threads);
  std::vector<std::uint8_t> broke(threads, 0);  // one byte per worker: no shared bits
  {
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        try {
          for (std::size_t i = next.fetch_add(1); i < candidates.size(); i = next.fetch_add(1)) {
            results[t].push_back(open_candidate(root, candidates[i]));
          }
        } catch (...) {
          broke[t] = 1;
        }
      });
    }
  }  // every worker has ended here
  std::vector<OpenedPage> opened;
  for (std::size_t t = 0; t < threads; ++t) {
    if (broke[t]) {
      return std::unexpected(
          ProjectError::filesystem("", fs::FsError::refusal("a page reader thread panicked")));
    }
    for (ColdResult& result : results[t]) {
      if (ProjectError* error = std::get_if<ProjectError>(&result)) {
        return std::unexpected(std::move(*error));
      }
      if (OpenedPage* page = std::get_if<OpenedPage>(&result)) opened.push_back(std::move(*page));
    }
  }
  return opened;
}

}  // namespace nolda::project::entries
