// The one way the engine touches files by name.
//
// A project folder is shared with people, editors, git and coding agents, so nothing here
// trusts a path: folders are opened one plain name at a time relative to the folder
// before (`openat` with O_DIRECTORY | O_NOFOLLOW), so a symbolic link anywhere on the way,
// the root's own last component included, fails the call instead of being followed.
// Files are read only when they are regular files (a FIFO or a device would block or
// never end) and only up to a size cap. Files are written by replacing them whole: the
// bytes go to a temporary sibling that is synced and renamed over the target, and the
// folder is synced after the rename, so a reader sees the old file or the new one and
// never a mixture, and a link at the target is replaced rather than written through.
//
// Every failure is an `FsError`: the operating system's error number and its wording, or
// (number 0) one of this module's own refusals. Nothing here throws.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"

namespace nolda::fs {

// Why a file call failed. `code` is the errno value (ENOENT, ELOOP, ...) or 0 for a
// refusal of this module that has no operating-system number; `text` is what people read:
// the operating system's wording for `code`, or the refusal's own sentence.
struct FsError {
  int code = 0;
  std::string text;

  // The error for errno `code`, worded as the operating system words it.
  static FsError os(int code);
  // A refusal of this module, with no errno.
  static FsError refusal(std::string text);

  bool not_found() const;    // the name (or a folder on the way) does not exist
  bool is_link() const;      // a symbolic link stood where a plain name was required
  bool not_regular() const;  // a folder or a special file stood where a file was to be read
  const std::string& to_string() const { return text; }
  bool operator==(const FsError&) const = default;
};

template <class T>
using FsResult = Result<T, FsError>;

// An owned file descriptor, closed when dropped. Move-only.
//
// A close is never retried: Linux releases the descriptor even when close is interrupted
// (EINTR), and a retry could close a descriptor another thread has just been given.
// Closing when dropped or reset keeps `errno` as it was, so a failure's errno can still be
// read after the descriptor went out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the held descriptor (if any) and holds `fd` instead.
  void reset(int fd = -1);
  // Closes the held descriptor now and reports a failure of the close, which some file
  // systems use to report a deferred write error. EINTR is no failure (the descriptor is
  // released all the same). Holds nothing afterwards; with nothing held, does nothing.
  FsResult<void> close();

 private:
  int fd_ = -1;
};

// ---------------------------------------------------------------------------------------
// Relative paths and names

// True when `name` is one plain path component: not empty, not "." or "..", without "/"
// and without a NUL byte.
bool is_plain_name(std::string_view name);

// A project-relative path cut into its plain names: `folders` from the root down, then
// `name`. Views into the text it was made from.
struct RelativePath {
  std::vector<std::string_view> folders;
  std::string_view name;
  bool operator==(const RelativePath&) const = default;
};

// Splits a "/"-separated relative path. Every segment must be a plain name, so an empty
// path, a leading, doubled or trailing "/", and a "." or ".." segment all give nothing.
std::optional<RelativePath> split_relative(std::string_view relative);

// ---------------------------------------------------------------------------------------
// Folders

// Opens `root` as a folder: read-only, close-on-exec, failing (ELOOP) when its last
// component is a symbolic link and (ENOTDIR) when it is not a folder. Folders above the
// root's last component are resolved as usual. A NUL byte in the path fails with EINVAL
// before anything is opened.
FsResult<Fd> open_root(const std::filesystem::path& root);

// What a folder is opened for.
enum class FolderUse {
  List,    // listing it and reading what it holds (O_RDONLY)
  Lookup,  // looking names up inside it only (O_PATH): no read permission on the folder is
           // needed, and the descriptor reads nothing
};

// Opens the plain name `name` inside the folder `dir` as a folder, never following a link.
FsResult<Fd> open_folder_at(int dir, std::string_view name, FolderUse use = FolderUse::List);

// Opens a folder named from outside the project (a path a person chose, such as a project
// root taken as given). Links are followed, as `read_path` follows them. A NUL byte in the
// path fails with EINVAL before anything is opened.
FsResult<Fd> open_folder_path(const std::filesystem::path& path, FolderUse use = FolderUse::List);

// Opens `root`, then each of `folders` inside the one before, as above; with `create`,
// a missing folder is made (mode 0755) and opened. Every descriptor but the last is closed,
// also on failure. Names must be plain (`is_plain_name`); others fail with EINVAL.
FsResult<Fd> open_folders(const std::filesystem::path& root,
                          std::span<const std::string_view> folders, bool create = false);

// Creates the folder `name` inside `dir` (mode 0755, as limited by the umask). An existing
// folder, file or link of that name fails with EEXIST.
FsResult<void> make_folder_at(int dir, std::string_view name);

// ---------------------------------------------------------------------------------------
// Reading

// A read refuses files larger than this many bytes unless told otherwise. Pages are capped
// far lower by their sessions; this bounds memory for anything read by name.
inline constexpr std::uint64_t kDefaultReadCap = 64ull << 20;

// The refusal to read a FIFO, socket or device (a folder fails with EISDIR instead).
inline constexpr std::string_view kNotRegularFile = "not a regular file";

// Reads the regular file `name` inside `dir` whole, without following a link at `name`.
// A folder fails with EISDIR; a FIFO, socket or device is refused without blocking
// ("not a regular file"); a file longer than `cap` is refused without reading it all
// ("file is larger than {cap} bytes"), also when it grows while being read.
FsResult<std::string> read_at(int dir, std::string_view name, std::uint64_t cap = kDefaultReadCap);

// Reads the project file at `relative` beneath `root` (split by `split_relative`, an
// invalid path fails with EINVAL), opening every folder on the way and the file itself
// without following links.
FsResult<std::string> read_beneath(const std::filesystem::path& root, std::string_view relative,
                                   std::uint64_t cap = kDefaultReadCap);

// Reads a file named from outside the project (a path a person chose). Links are followed,
// as the person named the path, but only a regular file within `cap` is read.
FsResult<std::string> read_path(const std::filesystem::path& path,
                                std::uint64_t cap = kDefaultReadCap);

// Reads the open descriptor `fd` (a pipe or a terminal as well as a file, such as standard
// input) from where it stands to its end, refusing it once more than `cap` bytes came ("file
// is larger than {cap} bytes"), so an endless stream costs at most `cap` bytes. A folder's
// descriptor fails with EISDIR. The read blocks as long as the stream does.
FsResult<std::string> read_stream(int fd, std::uint64_t cap = kDefaultReadCap);

// For a caller that reads a file of any size in pieces (a digest): no cap at all.
inline constexpr std::uint64_t kNoReadCap = std::numeric_limits<std::uint64_t>::max();

// Opens, for reading, the file `read_path` would read, after the same checks (a FIFO,
// socket or device is refused before it is opened; so is a file longer than `cap`). It is
// opened without blocking, so that a FIFO swapped in since the look does not wait for a
// writer; `read_pieces` then refuses it.
FsResult<Fd> open_path(const std::filesystem::path& path, std::uint64_t cap = kDefaultReadCap);

// Reads the open file `fd` from where it stands to its end, handing each piece to `feed` in
// order, so that the file is never held whole. The open file must be a regular one: it may
// have been swapped since it was looked at by name.
using PieceFeed = std::function<void(std::string_view)>;
FsResult<void> read_pieces(int fd, const PieceFeed& feed);

// What stands at a name, looked at without following a link.
enum class EntryType { Missing, File, Folder, Symlink, Other };

// The type of `name` inside `dir` (fstatat with AT_SYMLINK_NOFOLLOW). A missing name is
// `Missing`, not a failure; other failures (EACCES, ...) are errors.
FsResult<EntryType> type_at(int dir, std::string_view name);

// Walks `relative` beneath `root` one name at a time without following links and gives the
// first prefix (as a slice of `relative`, for example "pages" of "pages/a.html") that is a
// symbolic link, or nothing when no component on the way is one. A missing component ends
// the walk with nothing; an invalid relative path fails with EINVAL.
FsResult<std::optional<std::string_view>> first_link(const std::filesystem::path& root,
                                                     std::string_view relative);

// ---------------------------------------------------------------------------------------
// Writing

// A temporary name for a file about to be put in place: ".nolda-save-", 16 lower-case
// hexadecimal digits of a random number from `getrandom`, ".tmp".
std::string temp_name();
inline constexpr std::string_view kTempPrefix = ".nolda-save-";
inline constexpr std::string_view kTempSuffix = ".tmp";
// True for a name `temp_name` could have made.
bool is_temp_name(std::string_view name);

// A random unsigned 64-bit number from the operating system's generator.
std::uint64_t random_u64();

// How a replacement sets the new file's permission bits.
enum class Permissions {
  KeepTarget,  // those of the regular file being replaced; the default when there is none
  Default,     // 0666 as limited by the umask
};

// Replaces the file `name` inside `dir` with `bytes`, whole:
//  1. create a temporary sibling exclusively (O_CREAT | O_EXCL | O_NOFOLLOW);
//  2. give it the target's permission bits (`KeepTarget`; a link at the target is not
//     followed to find them);
//  3. write all bytes, retrying short and interrupted writes;
//  4. fsync the file;
//  5. rename it over `name` (a link at `name` is replaced, never written through);
//  6. fsync the folder.
// A failure before step 5 removes the temporary file and leaves the target untouched. A
// failure of step 6 leaves the new file in place and is still reported, as its durability
// is not assured. `name` must be a plain name; the temporary name never is `name`.
FsResult<void> replace_at(int dir, std::string_view name, std::string_view bytes,
                          Permissions permissions = Permissions::KeepTarget);

// Replaces the file at `relative` beneath `root` as `replace_at` does, after opening the
// folders on the way without following links (`create_folders` makes missing ones).
FsResult<void> replace_beneath(const std::filesystem::path& root, std::string_view relative,
                               std::string_view bytes, bool create_folders = false);

// Puts a new file `name` holding `bytes` in `dir` only when nothing of that name exists:
// the bytes are written and synced to a temporary sibling that is then renamed without
// replacing (`rename_exclusive_at`), so the name never shows a half-written file. An
// existing file, folder or link of that name fails with EEXIST and is left untouched.
FsResult<void> create_exclusive_at(int dir, std::string_view name, std::string_view bytes);

// Renames `from` in `from_dir` to `to` in `to_dir` only when `to` does not exist
// (`renameat2` with RENAME_NOREPLACE; where the file system lacks it, `linkat` then
// `unlinkat`, which works for files only). An existing `to` fails with EEXIST. Links are
// renamed as links.
FsResult<void> rename_exclusive_at(int from_dir, std::string_view from, int to_dir,
                                   std::string_view to);

// Renames `from` to `to`, replacing what `to` names (a link at `to` is replaced).
FsResult<void> rename_replace_at(int from_dir, std::string_view from, int to_dir,
                                 std::string_view to);

// Removes the file or link `name` inside `dir` (never a folder; EISDIR).
FsResult<void> remove_at(int dir, std::string_view name);
// Removes the empty folder `name` inside `dir`.
FsResult<void> remove_folder_at(int dir, std::string_view name);

// Syncs the open file or folder `fd` to the storage device.
FsResult<void> sync(int fd);

// ---------------------------------------------------------------------------------------
// Volumes

// Bytes available to an unprivileged user on the volume holding `path` (statvfs:
// f_frsize times f_bavail, saturating); nothing when that cannot be found out, also for a
// path holding a NUL byte.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------
// Fault injection, for tests of interrupted writes only

// The steps of `replace_at` and `create_exclusive_at`, in order.
enum class WriteStep { Create, Permissions, Write, Sync, Rename, SyncFolder };

namespace testing {
// While alive, the calling thread's next write that reaches `step` fails there with errno
// `code` as if the operating system had refused it (the step's real call is not made).
// Only the calling thread is affected; at most one fault is armed at a time.
class ScopedFault {
 public:
  ScopedFault(WriteStep step, int code);
  ~ScopedFault();
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
  // True once the armed step has been reached.
  bool fired() const;
};

// While alive, `rename_exclusive_at` on the calling thread skips `renameat2` and takes its
// `linkat` + `unlinkat` path, as on a file system without RENAME_NOREPLACE.
class ScopedRenameFallback {
 public:
  ScopedRenameFallback();
  ~ScopedRenameFallback();
  ScopedRenameFallback(const ScopedRenameFallback&) = delete;
  ScopedRenameFallback& operator=(const ScopedRenameFallback&) = delete;
};
}  // namespace testing

}  // namespace nolda::fs

template <>
struct fmt::formatter<nolda::fs::FsError> : fmt::formatter<std::string_view> {
  auto format(const nolda::fs::FsError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.text, ctx);
  }
};
