#include "nolda/sidecar/document.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "nolda/fs/safe_file.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda::sidecar::document {

namespace {

std::mutex SEEN_LOCK;
std::map<std::filesystem::path, Seen>& seen_map() {
  static std::map<std::filesystem::path, Seen> map;
  return map;
}
std::atomic<std::uint64_t> READER_PARSES{0};
// Set while this thread runs a `with_sidecar` reader, which holds the lock.
thread_local bool IN_READER = false;

// The lock on `SEEN`. A reader that calls back into the sidecar would wait on its own
// lock forever; stop loudly instead.
std::unique_lock<std::mutex> lock_seen() {
  if (IN_READER) {
    std::fputs(
        "nolda: a layout sidecar reader called a sidecar operation while it holds the "
        "layout lock\n",
        stderr);
    std::abort();
  }
  return std::unique_lock<std::mutex>(SEEN_LOCK);
}

Seen& entry_of(const std::filesystem::path& key) { return seen_map()[key]; }

// Runs a `with_sidecar` reader; the caller holds the lock.
void run_reader(const std::function<void(const Document&)>& reader, const Document* document) {
  static const Document kEmpty;
  IN_READER = true;
  // The flag must not outlive a reader that throws.
  struct Clear {
    ~Clear() { IN_READER = false; }
  } clear;
  reader(document != nullptr ? *document : kEmpty);
}

std::string unreadable_sentence(const std::filesystem::path& layout) {
  return fmt::format("{} could not be read as JSON; the last good layout is in use",
                     layout.string());
}

// The project root of a layout path: its parent's parent; empty when there is none.
std::filesystem::path root_of(const std::filesystem::path& layout) {
  return layout.parent_path().parent_path();
}

// The folder holding the layout's folder, opened for lookups; the current folder when the
// path names none.
fs::FsResult<fs::Fd> open_above(const std::filesystem::path& layout) {
  std::filesystem::path above = root_of(layout);
  if (above.empty()) above = ".";
  return fs::open_folder_path(above, fs::FolderUse::Lookup);
}

// A JSON object parsed from `bytes`, or nothing when they are not one.
std::optional<Document> parse_object(std::string_view bytes) {
  auto parsed = json::parse(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed->as_object());
}

}  // namespace

std::filesystem::path sidecar_path(const std::filesystem::path& root) {
  return root / ".nolda" / "layout.json";
}

DiskState on_disk(const std::filesystem::path& layout) {
  const std::string name = layout.filename().string();
  const std::filesystem::path parent = layout.parent_path();
  fs::Fd folder;
  if (!parent.empty()) {
    auto above = open_above(layout);
    if (!above) {
      if (above.error().not_found()) return Missing{};
      return Refused{above.error().text};
    }
    const std::string folder_name = parent.filename().string();
    auto type = fs::type_at(above->get(), folder_name);
    if (!type) return Refused{type.error().text};
    switch (*type) {
      case fs::EntryType::Missing:
      case fs::EntryType::File:
        return Missing{};
      case fs::EntryType::Symlink:
        return Refused{"the layout's folder is a symbolic link"};
      case fs::EntryType::Other:
        return Refused{std::string(fs::kNotRegularFile)};
      case fs::EntryType::Folder:
        break;
    }
    // Opened without following a link, so a folder swapped for one since the look is
    // refused here.
    auto opened = fs::open_folder_at(above->get(), folder_name, fs::FolderUse::Lookup);
    if (!opened) {
      if (opened.error().not_found() || opened.error().code == ENOTDIR) return Missing{};
      return Refused{opened.error().text};
    }
    folder = std::move(*opened);
  } else {
    auto here = fs::open_folder_path(".", fs::FolderUse::Lookup);
    if (!here) return Refused{here.error().text};
    folder = std::move(*here);
  }
  // `read_at` looks without following a link, refuses a FIFO or device before opening it,
  // opens without blocking, and stops past the cap.
  auto bytes = fs::read_at(folder.get(), name, kMaxLayoutBytes);
  if (!bytes) {
    if (bytes.error().not_found()) return Missing{};
    return Refused{bytes.error().text};
  }
  return Bytes{std::move(*bytes)};
}

std::filesystem::path seen_key(const std::filesystem::path& layout) {
  const std::filesystem::path root = root_of(layout);
  if (root.empty()) return layout;
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(root, ec);
  if (ec) return layout;
  return canonical / ".nolda" / "layout.json";
}

Seen seen_entry(const std::filesystem::path& layout) {
  const auto key = seen_key(layout);
  const auto lock = lock_seen();
  const auto found = seen_map().find(key);
  return found == seen_map().end() ? Seen{} : found->second;
}

namespace detail {

void run_with_sidecar(const std::filesystem::path& root,
                      const std::function<void(const Document&)>& reader) {
  const std::filesystem::path layout = sidecar_path(root);
  const std::filesystem::path key = seen_key(layout);
  const DiskState state = on_disk(layout);

  enum class Read { Unchanged, Parsed, Unreadable };
  Read read = Read::Unreadable;
  std::optional<Document> parsed;
  const std::string* bytes = std::get_if<Bytes>(&state) ? &std::get<Bytes>(state).bytes : nullptr;
  if (std::holds_alternative<Missing>(state)) {
    auto lock = lock_seen();
    Seen& seen = entry_of(key);
    seen.good.reset();
    seen.good_bytes.reset();
    seen.reason.reset();
    run_reader(reader, nullptr);
    return;
  }
  if (bytes != nullptr) {
    {
      auto lock = lock_seen();
      const Seen& seen = entry_of(key);
      if (seen.good && seen.good_bytes && *seen.good_bytes == *bytes) read = Read::Unchanged;
    }
    if (read != Read::Unchanged) {
      READER_PARSES.fetch_add(1, std::memory_order_relaxed);
      parsed = parse_object(*bytes);
      read = parsed ? Read::Parsed : Read::Unreadable;
    }
  }

  auto lock = lock_seen();
  Seen& seen = entry_of(key);
  switch (read) {
    case Read::Unreadable:
      seen.reason = unreadable_sentence(layout);
      break;
    case Read::Parsed:
      seen.good = std::move(parsed);
      seen.good_bytes = *bytes;
      [[fallthrough]];
    case Read::Unchanged:
      if (!seen.baseline) seen.baseline = seen.good;
      seen.reason.reset();
      break;
  }
  run_reader(reader, seen.good ? &*seen.good : nullptr);
}

}  // namespace detail

Document read_sidecar(const std::filesystem::path& root) {
  return with_sidecar(root, [](const Document& d) { return d; });
}

Outcome<Document> read_document(const std::filesystem::path& layout) {
  const DiskState state = on_disk(layout);
  if (std::holds_alternative<Missing>(state)) return Document{};
  if (std::holds_alternative<Refused>(state))
    return fail_with(
        fmt::format("{} is a link, a pipe, or too large to be a layout; nothing was overwritten",
                    layout.string()));
  std::optional<Document> document = parse_object(std::get<Bytes>(state).bytes);
  if (!document)
    return fail_with(fmt::format(
        "{} exists but could not be read as JSON; fix or remove it — nothing was overwritten",
        layout.string()));
  const auto key = seen_key(layout);
  auto lock = lock_seen();
  Seen& seen = entry_of(key);
  if (seen.baseline && !(*seen.baseline == *document)) {
    seen.pending_moves =
        joined_moves(seen.pending_moves, moves::board_moves(*seen.baseline, *document));
    seen.baseline = *document;
  }
  return std::move(*document);
}

Outcome<void> refuse_links(const std::filesystem::path& layout) {
  auto link_sentence = [](const std::filesystem::path& p) {
    return fail_with(
        fmt::format("{} is a link; the layout is never written through one", p.string()));
  };
  const std::filesystem::path parent = layout.parent_path();
  const std::string name = layout.filename().string();
  fs::Fd folder;
  if (!parent.empty()) {
    auto above = open_above(layout);
    if (!above) return {};
    const std::string folder_name = parent.filename().string();
    auto type = fs::type_at(above->get(), folder_name);
    if (type && *type == fs::EntryType::Symlink) return link_sentence(parent);
    auto opened = fs::open_folder_at(above->get(), folder_name, fs::FolderUse::Lookup);
    if (!opened) {
      if (opened.error().is_link()) return link_sentence(parent);
      return {};
    }
    folder = std::move(*opened);
  } else {
    auto here = fs::open_folder_path(".", fs::FolderUse::Lookup);
    if (!here) return {};
    folder = std::move(*here);
  }
  auto type = fs::type_at(folder.get(), name);
  if (type && *type == fs::EntryType::Symlink) return link_sentence(layout);
  return {};
}

json::Object sorted_map(json::Object map) {
  std::vector<json::Member> members;
  members.reserve(map.size());
  for (const json::Member& m : map) members.push_back(m);
  std::sort(members.begin(), members.end(),
            [](const json::Member& a, const json::Member& b) { return a.key < b.key; });
  return json::Object::from_distinct(std::move(members));
}

Outcome<void> write_document(const std::filesystem::path& layout, Document document) {
  NOLDA_TRY_VOID(refuse_links(layout));
  document = sorted_map(std::move(document));
  auto text = json::to_pretty(json::Value(document));
  if (!text)
    return fail_with(fmt::format("could not encode {}: {}", layout.string(), text.error()));
  const std::filesystem::path root = root_of(layout);
  if (root.empty()) return fail_with(fmt::format("{} has no project root", layout.string()));
  const std::string relative =
      layout.parent_path().filename().string() + "/" + layout.filename().string();
  if (fs::FsResult<void> written = fs::replace_beneath(root, relative, *text); !written) {
    return fail_with(fmt::format("{}: {}", relative, written.error().text));
  }
  const auto key = seen_key(layout);
  auto lock = lock_seen();
  Seen& seen = entry_of(key);
  seen.written = std::move(*text);
  seen.baseline = document;
  seen.good = std::move(document);
  seen.good_bytes.reset();
  seen.reason.reset();
  return {};
}

Outcome<void> make_sidecar_folder(const std::filesystem::path& root) {
  const std::filesystem::path folder = root / ".nolda";
  const auto failed = [&](const fs::FsError& error, bool at_folder = true) {
    if (at_folder && error.is_link())
      return fail_with(
          fmt::format("{} is a link; the layout is never written through one", folder.string()));
    return fail_with(
        fmt::format("could not create the {} directory: {}", folder.string(), error.text));
  };
  // Made and then opened relative to the root's descriptor, never following a link, so a
  // `.nolda` swapped for a link in between is refused, not written through.
  auto dir = fs::open_root(root);
  if (!dir) return failed(dir.error(), false);
  if (auto made = fs::make_folder_at(dir->get(), ".nolda"); !made && made.error().code != EEXIST)
    return failed(made.error());
  if (auto opened = fs::open_folder_at(dir->get(), ".nolda", fs::FolderUse::Lookup); !opened)
    return failed(opened.error());
  return {};
}

SidecarObservation unreadable_now(const std::filesystem::path& layout) {
  std::string sentence = unreadable_sentence(layout);
  const auto key = seen_key(layout);
  auto lock = lock_seen();
  Seen& seen = entry_of(key);
  seen.reason = sentence;
  seen.written.reset();
  return Unreadable{std::move(sentence)};
}

SidecarObservation observe_sidecar(const std::filesystem::path& root) {
  const std::filesystem::path layout = sidecar_path(root);
  const auto key = seen_key(layout);
  const DiskState state = on_disk(layout);
  if (std::holds_alternative<Refused>(state)) return unreadable_now(layout);
  const Bytes* found = std::get_if<Bytes>(&state);
  const std::string_view content = found != nullptr ? std::string_view(found->bytes) : "";
  {
    auto lock = lock_seen();
    Seen& seen = entry_of(key);
    if (!seen.reason && seen.written && *seen.written == content) {
      std::vector<BoardMove> taken = std::move(seen.pending_moves);
      seen.pending_moves.clear();
      if (taken.empty()) return Own{};
      return Changed{std::move(taken)};
    }
  }
  std::optional<Document> document;
  if (content.empty()) {
    document.emplace();
  } else {
    document = parse_object(content);
    if (!document) return unreadable_now(layout);
  }
  auto lock = lock_seen();
  Seen& seen = entry_of(key);
  std::vector<BoardMove> taken = std::move(seen.pending_moves);
  seen.pending_moves.clear();
  std::vector<BoardMove> moved;
  if (seen.baseline) moved = moves::board_moves(*seen.baseline, *document);
  seen.good = *document;
  if (content.empty()) {
    seen.good_bytes.reset();
  } else {
    seen.good_bytes = std::string(content);
  }
  seen.baseline = std::move(document);
  seen.reason.reset();
  seen.written.reset();
  return Changed{joined_moves(taken, moved)};
}

void forget_sidecar(const std::filesystem::path& root) {
  const auto key = seen_key(sidecar_path(root));
  auto lock = lock_seen();
  seen_map().erase(key);
}

namespace testing {
std::uint64_t reader_parses() { return READER_PARSES.load(std::memory_order_relaxed); }
}  // namespace testing

}  // namespace nolda::sidecar::document
