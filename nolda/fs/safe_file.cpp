#include "nolda/fs/safe_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <system_error>

namespace nolda::fs {

namespace {

// The armed fault of this thread, if any (see testing::ScopedFault).
struct Fault {
  bool armed = false;
  WriteStep step = WriteStep::Create;
  int code = 0;
  bool fired = false;
};
thread_local Fault t_fault;
thread_local bool t_force_rename_fallback = false;

// The errno an armed fault makes `step` fail with, or 0 to run the step for real. A fault
// fires once.
int injected(WriteStep step) {
  if (!t_fault.armed || t_fault.fired || t_fault.step != step) return 0;
  t_fault.fired = true;
  return t_fault.code;
}

FsError einval() { return FsError::os(EINVAL); }

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A NUL-terminated copy of a plain name for the C calls.
std::string c_name(std::string_view name) { return std::string(name); }

// The open flags for a folder opened for `use`.
int folder_flags(FolderUse use) {
  switch (use) {
    case FolderUse::List:
      return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    case FolderUse::Lookup:
      return O_PATH | O_DIRECTORY | O_CLOEXEC;
  }
  return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
}

// Why a regular-file read refuses a file, or nothing when `st` describes one.
std::optional<FsError> refuse_irregular(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return FsError::os(EISDIR);
  if (S_ISLNK(st.st_mode)) return FsError::os(ELOOP);
  return FsError::refusal(std::string(kNotRegularFile));
}

FsError too_large(std::uint64_t cap) {
  return FsError::refusal(fmt::format("file is larger than {} bytes", cap));
}

// The size of the open file `fd`, refusing it unless it is a regular file of at most `cap`
// bytes.
FsResult<std::uint64_t> measure_open(int fd, std::uint64_t cap) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(FsError::os(errno));
  if (auto refusal = refuse_irregular(st)) return fail(*refusal);
  if (static_cast<std::uint64_t>(st.st_size) > cap) return fail(too_large(cap));
  return static_cast<std::uint64_t>(st.st_size);
}

// Reads the open file `fd` to its end, handing each piece to `feed`, and refuses it once
// more than `cap` bytes came (it may have grown since it was measured).
template <class Feed>
FsResult<void> read_to_end(int fd, std::uint64_t cap, Feed&& feed) {
  char buffer[65536];
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(FsError::os(errno));
    }
    if (n == 0) return {};
    total += static_cast<std::uint64_t>(n);
    if (total > cap) return fail(too_large(cap));
    feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

// Reads the open regular file `fd` whole, within `cap` bytes.
FsResult<std::string> read_open(int fd, std::uint64_t cap) {
  const std::uint64_t size = NOLDA_TRY(measure_open(fd, cap));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  NOLDA_TRY_VOID(read_to_end(fd, cap, [&](std::string_view piece) { bytes.append(piece); }));
  return bytes;
}

// Writes all of `bytes` to `fd` in chunks of at most INT_MAX bytes. An armed Write fault
// fails after half of the bytes went out, as a real failure mid-way would.
FsResult<void> write_all(int fd, std::string_view bytes) {
  std::size_t limit = bytes.size();
  int code = injected(WriteStep::Write);
  if (code != 0) limit = bytes.size() / 2;
  std::size_t done = 0;
  while (done < limit) {
    const std::size_t chunk = std::min<std::size_t>(limit - done, INT_MAX);
    const ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(FsError::os(errno));
    }
    if (n == 0) return fail(FsError::refusal("failed to write whole buffer"));
    done += static_cast<std::size_t>(n);
  }
  if (code != 0) return fail(FsError::os(code));
  return {};
}

// Syncs the folder after a rename. A file system that cannot sync folders answers EINVAL;
// there is nothing more to do there, so that is not a failure.
FsResult<void> sync_folder(int dir) {
  if (const int code = injected(WriteStep::SyncFolder)) return fail(FsError::os(code));
  if (::fsync(dir) != 0 && errno != EINVAL) return fail(FsError::os(errno));
  return {};
}

// A temporary sibling in `dir` holding `bytes`, written and synced; its name is returned.
// On failure nothing of it remains.
FsResult<std::string> stage(int dir, std::string_view bytes, const struct stat* permissions_of) {
  std::string tmp = temp_name();
  if (const int code = injected(WriteStep::Create)) return fail(FsError::os(code));
  Fd file(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return fail(FsError::os(errno));

  auto abandon = [&](FsError error) -> FsResult<std::string> {
    file.reset();
    ::unlinkat(dir, tmp.c_str(), 0);
    return fail(std::move(error));
  };

  if (const int code = injected(WriteStep::Permissions)) return abandon(FsError::os(code));
  if (permissions_of != nullptr && ::fchmod(file.get(), permissions_of->st_mode & 07777) != 0)
    return abandon(FsError::os(errno));

  if (auto written = write_all(file.get(), bytes); !written) return abandon(written.error());

  if (const int code = injected(WriteStep::Sync)) return abandon(FsError::os(code));
  if (::fsync(file.get()) != 0) return abandon(FsError::os(errno));
  if (auto closed = file.close(); !closed) return abandon(closed.error());
  return tmp;
}

}  // namespace

void Fd::reset(int fd) {
  if (fd_ >= 0) {
    const int saved = errno;
    ::close(fd_);  // a failure here has no one to report to; `close` reports it
    errno = saved;
  }
  fd_ = fd;
}

FsResult<void> Fd::close() {
  const int fd = release();
  if (fd < 0) return {};
  if (::close(fd) != 0 && errno != EINTR) return fail(FsError::os(errno));
  return {};
}

FsError FsError::os(int code) {
  return FsError{code, std::error_code(code, std::generic_category()).message()};
}

FsError FsError::refusal(std::string text) { return FsError{0, std::move(text)}; }

bool FsError::not_found() const { return code == ENOENT; }
bool FsError::is_link() const { return code == ELOOP; }
bool FsError::not_regular() const {
  return code == EISDIR || (code == 0 && text == kNotRegularFile);
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         !has_nul(name);
}

std::optional<RelativePath> split_relative(std::string_view relative) {
  RelativePath out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', at);
    const std::string_view segment =
        relative.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (!is_plain_name(segment)) return std::nullopt;
    if (slash == std::string_view::npos) {
      out.name = segment;
      return out;
    }
    out.folders.push_back(segment);
    at = slash + 1;
  }
}

FsResult<Fd> open_root(const std::filesystem::path& root) {
  if (has_nul(root.native())) return fail(einval());
  Fd dir(::open(root.c_str(), folder_flags(FolderUse::List) | O_NOFOLLOW));
  if (dir.valid()) return dir;
  const int code = errno;
  // With O_DIRECTORY a link answers ENOTDIR; name the link as the reason instead.
  struct stat st {};
  if (code == ENOTDIR && ::lstat(root.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return fail(FsError::os(ELOOP));
  return fail(FsError::os(code));
}

FsResult<Fd> open_folder_at(int dir, std::string_view name, FolderUse use) {
  if (!is_plain_name(name)) return fail(einval());
  const std::string c = c_name(name);
  // O_NOFOLLOW with O_PATH opens a link itself rather than failing, and O_DIRECTORY then
  // refuses it, as it refuses a link with O_RDONLY.
  Fd next(::openat(dir, c.c_str(), folder_flags(use) | O_NOFOLLOW));
  if (next.valid()) return next;
  const int code = errno;
  struct stat st {};
  if (code == ENOTDIR && ::fstatat(dir, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode))
    return fail(FsError::os(ELOOP));
  return fail(FsError::os(code));
}

FsResult<Fd> open_folder_path(const std::filesystem::path& path, FolderUse use) {
  if (has_nul(path.native())) return fail(einval());
  Fd dir(::open(path.c_str(), folder_flags(use)));
  if (!dir.valid()) return fail(FsError::os(errno));
  return dir;
}

FsResult<Fd> open_folders(const std::filesystem::path& root,
                          std::span<const std::string_view> folders, bool create) {
  for (std::string_view name : folders)
    if (!is_plain_name(name)) return fail(einval());
  Fd dir = NOLDA_TRY(open_root(root));
  for (std::string_view name : folders) {
    auto next = open_folder_at(dir.get(), name);
    if (!next && create && next.error().not_found()) {
      if (auto made = make_folder_at(dir.get(), name); !made && made.error().code != EEXIST)
        return fail(made.error());
      next = open_folder_at(dir.get(), name);
    }
    if (!next) return fail(next.error());
    dir = std::move(*next);
  }
  return dir;
}

FsResult<void> make_folder_at(int dir, std::string_view name) {
  if (!is_plain_name(name)) return fail(einval());
  if (::mkdirat(dir, c_name(name).c_str(), 0755) != 0) return fail(FsError::os(errno));
  return {};
}

FsResult<std::string> read_at(int dir, std::string_view name, std::uint64_t cap) {
  if (!is_plain_name(name)) return fail(einval());
  const std::string c = c_name(name);
  // Look before opening: opening a device can have effects of its own, and a FIFO is
  // better never opened at all.
  struct stat st {};
  if (::fstatat(dir, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fail(FsError::os(errno));
  if (auto refusal = refuse_irregular(st)) return fail(*refusal);
  if (static_cast<std::uint64_t>(st.st_size) > cap) return fail(too_large(cap));
  // O_NONBLOCK and O_NOFOLLOW keep a name swapped for a FIFO or a link since the look from
  // blocking or being followed; read_open checks the type again on the open file.
  Fd file(::openat(dir, c.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return fail(FsError::os(errno));
  return read_open(file.get(), cap);
}

FsResult<std::string> read_beneath(const std::filesystem::path& root, std::string_view relative,
                                   std::uint64_t cap) {
  const auto split = split_relative(relative);
  if (!split) return fail(einval());
  const Fd dir = NOLDA_TRY(open_folders(root, split->folders));
  return read_at(dir.get(), split->name, cap);
}

FsResult<std::string> read_path(const std::filesystem::path& path, std::uint64_t cap) {
  const Fd file = NOLDA_TRY(open_path(path, cap));
  return read_open(file.get(), cap);
}

FsResult<std::string> read_stream(int fd, std::uint64_t cap) {
  std::string bytes;
  NOLDA_TRY_VOID(read_to_end(fd, cap, [&](std::string_view piece) { bytes.append(piece); }));
  return bytes;
}

FsResult<Fd> open_path(const std::filesystem::path& path, std::uint64_t cap) {
  if (has_nul(path.native())) return fail(einval());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(FsError::os(errno));
  if (auto refusal = refuse_irregular(st)) return fail(*refusal);
  if (static_cast<std::uint64_t>(st.st_size) > cap) return fail(too_large(cap));
  Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return fail(FsError::os(errno));
  return file;
}

FsResult<void> read_pieces(int fd, const PieceFeed& feed) {
  if (auto measured = measure_open(fd, kNoReadCap); !measured) return fail(measured.error());
  return read_to_end(fd, kNoReadCap, feed);
}

FsResult<EntryType> type_at(int dir, std::string_view name) {
  if (!is_plain_name(name)) return fail(einval());
  struct stat st {};
  if (::fstatat(dir, c_name(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return EntryType::Missing;
    return fail(FsError::os(errno));
  }
  if (S_ISREG(st.st_mode)) return EntryType::File;
  if (S_ISDIR(st.st_mode)) return EntryType::Folder;
  if (S_ISLNK(st.st_mode)) return EntryType::Symlink;
  return EntryType::Other;
}

FsResult<std::optional<std::string_view>> first_link(const std::filesystem::path& root,
                                                     std::string_view relative) {
  const auto split = split_relative(relative);
  if (!split) return fail(einval());
  Fd dir = NOLDA_TRY(open_root(root));
  std::size_t end = 0;
  const std::size_t count = split->folders.size() + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = i < split->folders.size() ? split->folders[i] : split->name;
    end = static_cast<std::size_t>(name.data() - relative.data()) + name.size();
    const EntryType type = NOLDA_TRY(type_at(dir.get(), name));
    if (type == EntryType::Symlink) return std::optional(relative.substr(0, end));
    if (i + 1 == count || type != EntryType::Folder) break;
    auto next = open_folder_at(dir.get(), name);
    if (!next) {
      // Replaced by a link since it was looked at.
      if (next.error().is_link()) return std::optional(relative.substr(0, end));
      if (next.error().not_found()) break;
      return fail(next.error());
    }
    dir = std::move(*next);
  }
  return std::optional<std::string_view>();
}

std::uint64_t random_u64() {
  std::uint64_t value = 0;
  auto* out = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = ::getrandom(out + got, sizeof value - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // No getrandom (a very old kernel or a sandbox): the library's device still serves.
      std::random_device device;
      return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    got += static_cast<std::size_t>(n);
  }
  return value;
}

std::string temp_name() {
  return fmt::format("{}{:016x}{}", kTempPrefix, random_u64(), kTempSuffix);
}

bool is_temp_name(std::string_view name) {
  if (name.size() != kTempPrefix.size() + 16 + kTempSuffix.size()) return false;
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
  for (char c : name.substr(kTempPrefix.size(), 16))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

FsResult<void> replace_at(int dir, std::string_view name, std::string_view bytes,
                          Permissions permissions) {
  if (!is_plain_name(name)) return fail(einval());
  const std::string target = c_name(name);

  // The permission bits of the regular file being replaced; a link is not followed.
  struct stat st {};
  const bool keep = permissions == Permissions::KeepTarget &&
                    ::fstatat(dir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(st.st_mode);

  const std::string tmp = NOLDA_TRY(stage(dir, bytes, keep ? &st : nullptr));
  int code = injected(WriteStep::Rename);
  if (code == 0 && ::renameat(dir, tmp.c_str(), dir, target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlinkat(dir, tmp.c_str(), 0);
    return fail(FsError::os(code));
  }
  return sync_folder(dir);
}

FsResult<void> replace_beneath(const std::filesystem::path& root, std::string_view relative,
                               std::string_view bytes, bool create_folders) {
  const auto split = split_relative(relative);
  if (!split) return fail(einval());
  const Fd dir = NOLDA_TRY(open_folders(root, split->folders, create_folders));
  return replace_at(dir.get(), split->name, bytes);
}

FsResult<void> create_exclusive_at(int dir, std::string_view name, std::string_view bytes) {
  if (!is_plain_name(name)) return fail(einval());
  const std::string tmp = NOLDA_TRY(stage(dir, bytes, nullptr));
  FsResult<void> renamed = [&]() -> FsResult<void> {
    if (const int code = injected(WriteStep::Rename)) return fail(FsError::os(code));
    return rename_exclusive_at(dir, tmp, dir, name);
  }();
  if (!renamed) {
    ::unlinkat(dir, tmp.c_str(), 0);
    return renamed;
  }
  return sync_folder(dir);
}

FsResult<void> rename_exclusive_at(int from_dir, std::string_view from, int to_dir,
                                   std::string_view to) {
  if (!is_plain_name(from) || !is_plain_name(to)) return fail(einval());
  const std::string a = c_name(from);
  const std::string b = c_name(to);
  if (!t_force_rename_fallback) {
    if (::renameat2(from_dir, a.c_str(), to_dir, b.c_str(), RENAME_NOREPLACE) == 0) return {};
    // EINVAL and ENOSYS: the file system (or kernel) has no RENAME_NOREPLACE.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return fail(FsError::os(errno));
  }
  // A hard link cannot replace anything, so it publishes the name exclusively; the old
  // name then goes. linkat without AT_SYMLINK_FOLLOW links a link itself.
  if (::linkat(from_dir, a.c_str(), to_dir, b.c_str(), 0) != 0) return fail(FsError::os(errno));
  if (::unlinkat(from_dir, a.c_str(), 0) != 0) {
    const int code = errno;
    // Leave things as they were rather than with the file under two names.
    ::unlinkat(to_dir, b.c_str(), 0);
    return fail(FsError::os(code));
  }
  return {};
}

FsResult<void> rename_replace_at(int from_dir, std::string_view from, int to_dir,
                                 std::string_view to) {
  if (!is_plain_name(from) || !is_plain_name(to)) return fail(einval());
  if (::renameat(from_dir, c_name(from).c_str(), to_dir, c_name(to).c_str()) != 0)
    return fail(FsError::os(errno));
  return {};
}

FsResult<void> remove_at(int dir, std::string_view name) {
  if (!is_plain_name(name)) return fail(einval());
  if (::unlinkat(dir, c_name(name).c_str(), 0) != 0) return fail(FsError::os(errno));
  return {};
}

FsResult<void> remove_folder_at(int dir, std::string_view name) {
  if (!is_plain_name(name)) return fail(einval());
  if (::unlinkat(dir, c_name(name).c_str(), AT_REMOVEDIR) != 0) return fail(FsError::os(errno));
  return {};
}

FsResult<void> sync(int fd) {
  if (::fsync(fd) != 0) return fail(FsError::os(errno));
  return {};
}

std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path) {
  if (has_nul(path.native())) return std::nullopt;
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(st.f_frsize),
                             static_cast<std::uint64_t>(st.f_bavail), &bytes))
    return UINT64_MAX;
  return bytes;
}

namespace testing {

ScopedFault::ScopedFault(WriteStep step, int code) { t_fault = Fault{true, step, code, false}; }
ScopedFault::~ScopedFault() { t_fault = Fault{}; }
bool ScopedFault::fired() const { return t_fault.fired; }

ScopedRenameFallback::ScopedRenameFallback() { t_force_rename_fallback = true; }
ScopedRenameFallback::~ScopedRenameFallback() { t_force_rename_fallback = false; }

}  // namespace testing

}  // namespace nolda::fs
