#include "nolda/fs/walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace nolda::fs {

namespace {

struct Listed {
  std::string name;
  unsigned char d_type = DT_UNKNOWN;
};

// The names of the open folder `dir` (without "." and ".."), sorted by their bytes. The
// descriptor stays open and usable: the listing reads a duplicate of it.
FsResult<std::vector<Listed>> list_folder(int dir) {
  Fd copy(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) return fail(FsError::os(errno));
  DIR* stream = ::fdopendir(copy.get());
  if (stream == nullptr) return fail(FsError::os(errno));
  copy.release();  // the stream owns it now, and closedir closes it
  ::rewinddir(stream);
  std::vector<Listed> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      const int code = errno;
      ::closedir(stream);
      if (code != 0) return fail(FsError::os(code));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(Listed{std::string(name), entry->d_type});
  }
  std::sort(names.begin(), names.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return names;
}

EntryType type_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Folder;
  if (S_ISLNK(mode)) return EntryType::Symlink;
  return EntryType::Other;
}

EntryType type_of_dirent(unsigned char d_type) {
  switch (d_type) {
    case DT_REG:
      return EntryType::File;
    case DT_DIR:
      return EntryType::Folder;
    case DT_LNK:
      return EntryType::Symlink;
    default:
      return EntryType::Other;
  }
}

class Walker {
 public:
  Walker(const WalkVisitor& visit, const WalkFailureHandler& on_failure, const WalkOptions& options)
      : visit_(visit), on_failure_(on_failure), options_(options) {}

  // Walks the open folder `dir` whose path relative to the root is `prefix` (empty for the
  // root) at `depth` (its entries' depth). Gives false when the walk must stop.
  bool walk_folder(int dir, const std::string& prefix, std::uint32_t depth) {
    auto names = list_folder(dir);
    if (!names) return failed(prefix, names.error());
    return walk_names(dir, prefix, depth, *names);
  }

  // Visits the listed `names` of the open folder `dir`, as `walk_folder`.
  bool walk_names(int dir, const std::string& prefix, std::uint32_t depth,
                  const std::vector<Listed>& names) {
    for (const Listed& listed : names) {
      WalkEntry entry;
      entry.path = prefix.empty() ? listed.name : prefix + "/" + listed.name;
      entry.depth = depth;
      entry.folder = dir;
      entry.type = type_of_dirent(listed.d_type);
      if (listed.d_type == DT_UNKNOWN || options_.stat) {
        struct stat st {};
        if (::fstatat(dir, listed.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          // Gone since it was listed: nothing to report.
          if (errno == ENOENT) continue;
          if (!failed(entry.path, FsError::os(errno))) return false;
          continue;
        }
        entry.type = type_of(st.st_mode);
        entry.size = entry.type == EntryType::File ? static_cast<std::uint64_t>(st.st_size) : 0;
        entry.modified_ns =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
      }
      const Visit answer = visit_(entry);
      if (answer == Visit::Stop) return false;
      if (answer == Visit::Skip || entry.type != EntryType::Folder) continue;
      if (depth >= options_.max_depth) continue;
      // Opened without following a link: a folder swapped for one since the listing is
      // refused here rather than entered.
      auto child = open_folder_at(dir, listed.name);
      if (!child) {
        if (child.error().not_found()) continue;
        if (!failed(entry.path, child.error())) return false;
        continue;
      }
      if (!walk_folder(child->get(), entry.path, depth + 1)) return false;
    }
    return true;
  }

 private:
  // Reports a folder that could not be read; gives false when the walk must stop.
  bool failed(const std::string& path, FsError error) {
    if (!on_failure_) return true;
    return on_failure_(WalkFailure{path, std::move(error)}) != Visit::Stop;
  }

  const WalkVisitor& visit_;
  const WalkFailureHandler& on_failure_;
  const WalkOptions& options_;
};

}  // namespace

std::string_view WalkEntry::name() const {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

FsResult<void> walk(const std::filesystem::path& root, const WalkVisitor& visit,
                    const WalkFailureHandler& on_failure, const WalkOptions& options) {
  const Fd dir = NOLDA_TRY(open_root(root));
  // The root itself must be readable: its failure is the walk's.
  auto names = list_folder(dir.get());
  if (!names) return fail(names.error());
  if (options.max_depth == 0) return {};
  Walker walker(visit, on_failure, options);
  walker.walk_names(dir.get(), std::string(), 1, *names);
  return {};
}

FsResult<std::vector<WalkEntry>> list_tree(const std::filesystem::path& root,
                                           const WalkOptions& options) {
  std::vector<WalkEntry> entries;
  NOLDA_TRY_VOID(walk(
      root,
      [&](const WalkEntry& entry) {
        entries.push_back(entry);
        entries.back().folder = -1;
        return Visit::Continue;
      },
      {}, options));
  return entries;
}

}  // namespace nolda::fs
