#include "nolda/fs/safe_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <type_traits>
#include <utility>

#include "nolda/test_support/temp_folder.hpp"

namespace nolda::fs {
namespace {

using test_support::get_file;
using test_support::is_link;
using test_support::names_in;
using test_support::put_file;
using test_support::TempFolder;

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

bool any_temp_in(const std::filesystem::path& folder) {
  for (const std::string& name : names_in(folder))
    if (name.starts_with(".nolda-save-")) return true;
  return false;
}

// A project with a page, a folder, links of every kind and an outside folder beside it.
struct Project {
  TempFolder temp;
  std::filesystem::path root = temp / "project";
  std::filesystem::path outside = temp / "outside";

  Project() {
    put_file(root / "pages/home.html", "<p>home</p>");
    put_file(outside / "secret.txt", "outside bytes");
    std::filesystem::create_symlink(outside, root / "linked");                // to a folder outside
    std::filesystem::create_symlink("pages", root / "pages-link");            // to a folder inside
    std::filesystem::create_symlink("home.html", root / "pages/alias.html");  // to a file inside
    std::filesystem::create_symlink(outside / "secret.txt", root / "pages/out.html");  // outside
    std::filesystem::create_symlink("nowhere", root / "pages/dangling.html");
  }
};

// Whether `fd` is an open descriptor of this process.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(SafeFileDescriptor, OwnsOneDescriptorAndClosesItOnce) {
  TempFolder temp;
  put_file(temp / "f", "x");
  const auto open_file = [&] { return ::open((temp / "f").c_str(), O_RDONLY | O_CLOEXEC); };
  static_assert(!std::is_copy_constructible_v<Fd> && std::is_nothrow_move_constructible_v<Fd>);

  int raw = -1;
  {
    Fd fd(open_file());
    ASSERT_TRUE(fd.valid());
    raw = fd.get();
    Fd moved(std::move(fd));  // the new owner holds it; the old one holds nothing
    EXPECT_FALSE(fd.valid());
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(is_open(raw));
    // Dropping keeps errno as a failed call before it left it.
    errno = ENOENT;
  }
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(is_open(raw));

  Fd kept(open_file());
  raw = kept.release();  // given up without closing
  EXPECT_FALSE(kept.valid());
  EXPECT_TRUE(is_open(raw));
  Fd adopted(raw);
  EXPECT_TRUE(adopted.close().has_value());
  EXPECT_FALSE(adopted.valid());
  EXPECT_FALSE(is_open(raw));
  EXPECT_TRUE(adopted.close().has_value());  // nothing held, nothing to do
  EXPECT_FALSE(Fd().valid());
}

TEST(SafeFileNames, PlainNamesAndRelativePaths) {
  struct Case {
    std::string_view path;
    bool ok;
    std::vector<std::string_view> folders;
    std::string_view name;
  };
  const Case cases[] = {
      {"a.html", true, {}, "a.html"},
      {"pages/home.html", true, {"pages"}, "home.html"},
      {"a/b/c", true, {"a", "b"}, "c"},
      {".hidden/x", true, {".hidden"}, "x"},
      {"...", true, {}, "..."},
      {"", false},
      {"/a", false},
      {"/", false},
      {"a/", false},
      {"a//b", false},
      {"./a", false},
      {"a/./b", false},
      {"a/../b", false},
      {"..", false},
      {std::string_view("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto split = split_relative(c.path);
    ASSERT_EQ(split.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(split->folders, c.folders);
    EXPECT_EQ(split->name, c.name);
  }
}

TEST(SafeFileFolders, RootMustBeARealFolder) {
  Project p;
  EXPECT_TRUE(open_root(p.root).has_value());
  // A root whose parent is reached through a link is fine; only its own name may not be one.
  EXPECT_TRUE(open_root(p.root / "linked" / ".").has_value());

  struct Case {
    std::filesystem::path root;
    int code;
  };
  const Case cases[] = {
      {p.root / "linked", ELOOP},
      {p.root / "pages-link", ELOOP},
      {p.root / "pages/home.html", ENOTDIR},
      {p.root / "missing", ENOENT},
      {std::filesystem::path(std::string("a\0b", 3)), EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root.string());
    auto dir = open_root(c.root);
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().code, c.code);
    EXPECT_EQ(dir.error().text, FsError::os(c.code).text);
  }
}

TEST(SafeFileFolders, OpenFoldersNeverFollowsLinks) {
  Project p;
  EXPECT_TRUE(open_folders(p.root, std::vector<std::string_view>{"pages"}).has_value());

  struct Case {
    std::vector<std::string_view> folders;
    int code;
  };
  const Case cases[] = {
      {{"linked"}, ELOOP},
      {{"pages-link"}, ELOOP},
      {{"pages", "home.html"}, ENOTDIR},
      {{"pages", "missing"}, ENOENT},
      {{".."}, EINVAL},
      {{"pages/x"}, EINVAL},
      {{""}, EINVAL},
  };
  for (const Case& c : cases) {
    for (bool create : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.folders.back() << " create=" << create);
      auto dir = open_folders(p.root, c.folders, create);
      if (create && c.code == ENOENT) {
        EXPECT_TRUE(dir.has_value());
        continue;
      }
      ASSERT_FALSE(dir.has_value());
      EXPECT_EQ(dir.error().code, c.code);
    }
  }
  // Creating beneath a linked folder never creates anything where the link points.
  auto made = open_folders(p.root, std::vector<std::string_view>{"linked", "new"}, true);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().code, ELOOP);
  EXPECT_EQ(names_in(p.outside), std::vector<std::string>{"secret.txt"});
}

TEST(SafeFileFolders, FoldersNamedFromOutsideFollowLinks) {
  Project p;
  ASSERT_EQ(::mkfifo((p.root / "pages/fifo").c_str(), 0644), 0);
  for (FolderUse use : {FolderUse::List, FolderUse::Lookup}) {
    SCOPED_TRACE(use == FolderUse::List ? "list" : "lookup");
    // A person's path may end in a link, unlike a project root.
    auto linked = open_folder_path(p.root / "linked", use);
    ASSERT_TRUE(linked.has_value()) << linked.error().text;
    EXPECT_EQ(type_at(linked->get(), "secret.txt").value(), EntryType::File);
    for (const auto& [path, code] :
         {std::pair{p.root / "pages/home.html", ENOTDIR}, std::pair{p.root / "missing", ENOENT},
          std::pair{std::filesystem::path(std::string("a\0b", 3)), EINVAL}}) {
      SCOPED_TRACE(path.string());
      EXPECT_EQ(open_folder_path(path, use).error().code, code);
    }
    // Below it, folders are opened as names without following a link, for either use.
    auto root = open_folder_path(p.root, use);
    ASSERT_TRUE(root.has_value());
    auto pages = open_folder_at(root->get(), "pages", use);
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(type_at(pages->get(), "home.html").value(), EntryType::File);
    EXPECT_EQ(open_folder_at(root->get(), "linked", use).error().code, ELOOP);
    EXPECT_EQ(open_folder_at(root->get(), "pages-link", use).error().code, ELOOP);
    EXPECT_EQ(open_folder_at(pages->get(), "home.html", use).error().code, ENOTDIR);
    EXPECT_EQ(open_folder_at(pages->get(), "fifo", use).error().code, ENOTDIR);
  }
}

TEST(SafeFileFolders, LookupsPassFoldersThatCannotBeListed) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempFolder temp;
  put_file(temp / "a/b/f", "x");
  ASSERT_EQ(::chmod((temp / "a").c_str(), 0311), 0);  // may be searched, not listed
  auto root = open_folder_path(temp.path(), FolderUse::Lookup);
  ASSERT_TRUE(root.has_value());
  auto a = open_folder_at(root->get(), "a", FolderUse::Lookup);
  ASSERT_TRUE(a.has_value()) << a.error().text;
  EXPECT_EQ(type_at(a->get(), "b").value(), EntryType::Folder);
  EXPECT_EQ(open_folder_at(root->get(), "a").error().code, EACCES);
}

TEST(SafeFileFolders, CreatesMissingFoldersWithMode0755) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "a");
  auto dir = open_folders(temp.path(), std::vector<std::string_view>{"a", "b", "c"}, true);
  ASSERT_TRUE(dir.has_value()) << dir.error().text;
  EXPECT_EQ(mode_of(temp / "a/b"), 0755 & ~current_umask());
  EXPECT_EQ(mode_of(temp / "a/b/c"), 0755 & ~current_umask());
  // The descriptor is the innermost folder.
  EXPECT_TRUE(replace_at(dir->get(), "f", "x").has_value());
  EXPECT_EQ(get_file(temp / "a/b/c/f"), "x");
}

TEST(SafeFileRead, ReadsRegularFilesOnly) {
  Project p;
  ASSERT_EQ(::mkfifo((p.root / "pages/fifo.html").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((p.temp / "outside-fifo").c_str(), 0644), 0);

  auto page = read_beneath(p.root, "pages/home.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, "<p>home</p>");

  struct Case {
    std::string_view relative;
    int code;
    std::string_view text;
  };
  const Case cases[] = {
      {"pages/alias.html", ELOOP, ""},               // a link to a file in the project
      {"pages/out.html", ELOOP, ""},                 // a link to a file outside
      {"pages/dangling.html", ELOOP, ""},            // a link to nothing
      {"linked/secret.txt", ELOOP, ""},              // through a link to an outside folder
      {"pages-link/home.html", ELOOP, ""},           // through a link to a folder inside
      {"pages", EISDIR, ""},                         // a folder
      {"pages/missing.html", ENOENT, ""},            // nothing
      {"missing/home.html", ENOENT, ""},             // a missing folder
      {"pages/fifo.html", 0, "not a regular file"},  // would block forever if opened to read
      {"../outside/secret.txt", EINVAL, ""},         // leaves the project
      {"/etc/passwd", EINVAL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    auto read = read_beneath(p.root, c.relative);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().code, c.code);
    if (!c.text.empty()) {
      EXPECT_EQ(read.error().text, c.text);
    }
  }

  // A path named from outside follows links but still reads regular files only.
  EXPECT_EQ(read_path(p.root / "pages/out.html").value(), "outside bytes");
  for (const char* path : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(path);
    auto read = read_path(path);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text, "not a regular file");
  }
  auto fifo = read_path(p.temp / "outside-fifo");
  ASSERT_FALSE(fifo.has_value());
  EXPECT_EQ(fifo.error().text, "not a regular file");
}

TEST(SafeFileRead, ReadsInPiecesWhatReadPathWouldRead) {
  Project p;
  // More than one piece, and not a whole number of them.
  std::string bytes;
  for (int i = 0; bytes.size() < 200'000; ++i) bytes += fmt::format("{} ", i);
  put_file(p.outside / "long.txt", bytes);
  std::filesystem::create_symlink(p.outside / "long.txt", p.root / "long-link");
  ASSERT_EQ(::mkfifo((p.temp / "fifo").c_str(), 0644), 0);

  for (const std::filesystem::path& path : {p.outside / "long.txt", p.root / "long-link"}) {
    SCOPED_TRACE(path.string());
    auto file = open_path(path, kNoReadCap);
    ASSERT_TRUE(file.has_value()) << file.error().text;
    std::string read;
    std::size_t pieces = 0;
    ASSERT_TRUE(read_pieces(file->get(), [&](std::string_view piece) {
                  read.append(piece);
                  ++pieces;
                }).has_value());
    EXPECT_EQ(read, bytes);
    EXPECT_GT(pieces, 1u);
  }

  // Refused as `read_path` refuses them, before anything is opened.
  struct Case {
    std::filesystem::path path;
    std::uint64_t cap;
    int code;
    bool not_regular;
  };
  const Case cases[] = {
      {p.temp / "fifo", kNoReadCap, 0, true},
      {"/dev/null", kNoReadCap, 0, true},
      {p.root / "pages", kNoReadCap, EISDIR, true},
      {p.root / "missing", kNoReadCap, ENOENT, false},
      {p.root / "pages/dangling.html", kNoReadCap, ENOENT, false},
      {p.outside / "long.txt", 10, 0, false},
      {std::filesystem::path(std::string("a\0b", 3)), kNoReadCap, EINVAL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto file = open_path(c.path, c.cap);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().code, c.code);
    EXPECT_EQ(file.error().not_regular(), c.not_regular);
    EXPECT_EQ(read_path(c.path, c.cap).error(), file.error());
  }
  EXPECT_EQ(open_path(p.temp / "fifo").error().text, kNotRegularFile);
  EXPECT_EQ(open_path(p.outside / "long.txt", 10).error().text, "file is larger than 10 bytes");

  // The open file itself is checked too: a folder's descriptor reads nothing.
  auto folder = open_folder_path(p.root);
  ASSERT_TRUE(folder.has_value());
  auto read = read_pieces(folder->get(), [](std::string_view) { ADD_FAILURE(); });
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().code, EISDIR);
}

TEST(SafeFileRead, RefusesFilesAboveTheCapWithoutReadingThem) {
  TempFolder temp;
  put_file(temp / "ten", "0123456789");
  EXPECT_EQ(read_beneath(temp.path(), "ten", 10).value(), "0123456789");
  auto over = read_beneath(temp.path(), "ten", 9);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().code, 0);
  EXPECT_EQ(over.error().text, "file is larger than 9 bytes");
  EXPECT_EQ(read_beneath(temp.path(), "ten", 0).error().text, "file is larger than 0 bytes");

  // A sparse file of a terabyte: reading it would exhaust memory, the cap refuses it at once.
  const int fd = ::open((temp / "huge").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
  ::close(fd);
  auto huge = read_beneath(temp.path(), "huge");
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().text, fmt::format("file is larger than {} bytes", kDefaultReadCap));
  EXPECT_FALSE(read_path(temp / "huge").has_value());
  EXPECT_TRUE(open_path(temp / "huge", kNoReadCap).has_value());

  put_file(temp / "empty", "");
  EXPECT_EQ(read_beneath(temp.path(), "empty", 0).value(), "");
}

TEST(SafeFileRead, ReadsStreamsUpToTheCap) {
  // A pipe holding ten bytes, its writing end closed.
  const auto pipe_of = [](std::string_view bytes) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    return Fd(ends[0]);
  };
  EXPECT_EQ(read_stream(pipe_of("0123456789").get(), 10).value(), "0123456789");
  EXPECT_EQ(read_stream(pipe_of("0123456789").get(), 9).error().text,
            "file is larger than 9 bytes");

  // An endless device ends at the cap.
  const Fd zero(::open("/dev/zero", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(zero.valid());
  EXPECT_EQ(read_stream(zero.get(), 100'000).error().text, "file is larger than 100000 bytes");

  TempFolder temp;
  auto folder = open_folder_path(temp.path());
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(read_stream(folder->get()).error().code, EISDIR);
}

TEST(SafeFileWrite, ReplacesWholeAndKeepsPermissions) {
  TempFolder temp;
  // A new file takes the default permissions.
  ASSERT_TRUE(replace_beneath(temp.path(), "new.css", "a{}").has_value());
  EXPECT_EQ(get_file(temp / "new.css"), "a{}");
  EXPECT_EQ(mode_of(temp / "new.css"), 0666 & ~current_umask());

  // An existing file keeps its permission bits.
  put_file(temp / "kept.css", "old");
  ASSERT_EQ(::chmod((temp / "kept.css").c_str(), 0640), 0);
  ASSERT_TRUE(replace_beneath(temp.path(), "kept.css", "new").has_value());
  EXPECT_EQ(get_file(temp / "kept.css"), "new");
  EXPECT_EQ(mode_of(temp / "kept.css"), 0640);

  // Unless told to take the defaults.
  auto dir = open_root(temp.path());
  ASSERT_TRUE(dir.has_value());
  ASSERT_TRUE(replace_at(dir->get(), "kept.css", "newer", Permissions::Default).has_value());
  EXPECT_EQ(mode_of(temp / "kept.css"), 0666 & ~current_umask());

  // Empty bytes make an empty file.
  ASSERT_TRUE(replace_beneath(temp.path(), "kept.css", "").has_value());
  EXPECT_EQ(get_file(temp / "kept.css"), "");

  // A target that is a folder is refused and leaves nothing behind.
  std::filesystem::create_directory(temp / "folder");
  auto folder = replace_beneath(temp.path(), "folder", "x");
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().code, EISDIR);
  EXPECT_FALSE(any_temp_in(temp.path()));
}

TEST(SafeFileWrite, NeverWritesThroughALink) {
  struct Case {
    std::string_view relative;
    int code;  // 0: the link itself is replaced by a regular file
  };
  const Case cases[] = {
      {"pages/alias.html", 0},       // a link to a file inside
      {"pages/out.html", 0},         // a link to a file outside
      {"pages/dangling.html", 0},    // a link to nothing (would create the target)
      {"pages-link", 0},             // a link to a folder: the link goes, the folder stays
      {"linked/secret.txt", ELOOP},  // inside a linked folder outside
      {"linked/new.txt", ELOOP},
      {"pages-link/home.html", ELOOP},
      {"../outside/secret.txt", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    Project p;
    auto written = replace_beneath(p.root, c.relative, "NEW");
    if (c.code == 0) {
      ASSERT_TRUE(written.has_value()) << written.error().text;
      const auto target = p.root / c.relative;
      EXPECT_FALSE(is_link(target));
      EXPECT_EQ(get_file(target), "NEW");
    } else {
      ASSERT_FALSE(written.has_value());
      EXPECT_EQ(written.error().code, c.code);
    }
    // Whatever the links pointed at is untouched.
    EXPECT_EQ(get_file(p.root / "pages/home.html"), "<p>home</p>");
    EXPECT_EQ(get_file(p.outside / "secret.txt"), "outside bytes");
    EXPECT_EQ(names_in(p.outside), std::vector<std::string>{"secret.txt"});
    EXPECT_FALSE(std::filesystem::exists(p.root / "pages/nowhere"));
    EXPECT_FALSE(any_temp_in(p.root / "pages"));
    EXPECT_FALSE(any_temp_in(p.root));
  }
}

TEST(SafeFileWrite, RootThatIsALinkIsRefused) {
  Project p;
  std::filesystem::create_symlink(p.root, p.temp / "root-link");
  auto written = replace_beneath(p.temp / "root-link", "pages/home.html", "NEW");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().code, ELOOP);
  auto read = read_beneath(p.temp / "root-link", "pages/home.html");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().code, ELOOP);
  EXPECT_EQ(get_file(p.root / "pages/home.html"), "<p>home</p>");
}

// Failing a write at each of its steps leaves the old file (or no file) before the rename
// and the new file after it; never a mixture and never a temporary file.
TEST(SafeFileWrite, InterruptedAtEachStepLeavesOldOrNewNeverATemporary) {
  const std::string old_bytes(5000, 'o');
  const std::string new_bytes(8000, 'n');
  const WriteStep steps[] = {WriteStep::Create, WriteStep::Permissions, WriteStep::Write,
                             WriteStep::Sync,   WriteStep::Rename,      WriteStep::SyncFolder};
  for (WriteStep step : steps) {
    for (bool exists : {true, false}) {
      for (bool exclusive : {false, true}) {
        if (exclusive && exists) continue;  // an exclusive create over a file fails anyway
        SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(step)
                                          << " exists=" << exists << " exclusive=" << exclusive);
        TempFolder temp;
        if (exists) put_file(temp / "page.html", old_bytes);
        auto dir = open_root(temp.path());
        ASSERT_TRUE(dir.has_value());
        FsResult<void> written;
        {
          testing::ScopedFault fault(step, EIO);
          written = exclusive ? create_exclusive_at(dir->get(), "page.html", new_bytes)
                              : replace_at(dir->get(), "page.html", new_bytes);
          EXPECT_TRUE(fault.fired());
        }
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), FsError::os(EIO));
        EXPECT_FALSE(any_temp_in(temp.path()));
        const bool after_rename = step == WriteStep::SyncFolder;
        if (after_rename) {
          EXPECT_EQ(get_file(temp / "page.html"), new_bytes);
        } else if (exists) {
          EXPECT_EQ(get_file(temp / "page.html"), old_bytes);
        } else {
          EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{});
        }
        // The fault fired once; the next write goes through.
        ASSERT_TRUE(replace_at(dir->get(), "page.html", "again").has_value());
        EXPECT_EQ(get_file(temp / "page.html"), "again");
      }
    }
  }
}

TEST(SafeFileWrite, ExclusiveCreateNeverReplaces) {
  for (bool fallback : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "fallback=" << fallback);
    std::optional<testing::ScopedRenameFallback> forced;
    if (fallback) forced.emplace();
    Project p;
    auto dir = open_folders(p.root, std::vector<std::string_view>{"pages"});
    ASSERT_TRUE(dir.has_value());

    ASSERT_TRUE(create_exclusive_at(dir->get(), "fresh.html", "fresh").has_value());
    EXPECT_EQ(get_file(p.root / "pages/fresh.html"), "fresh");

    for (std::string_view name : {"home.html", "alias.html", "dangling.html", "fresh.html"}) {
      SCOPED_TRACE(name);
      auto again = create_exclusive_at(dir->get(), name, "NEW");
      ASSERT_FALSE(again.has_value());
      EXPECT_EQ(again.error().code, EEXIST);
    }
    EXPECT_EQ(get_file(p.root / "pages/home.html"), "<p>home</p>");
    EXPECT_EQ(get_file(p.root / "pages/fresh.html"), "fresh");
    EXPECT_TRUE(is_link(p.root / "pages/dangling.html"));
    EXPECT_FALSE(std::filesystem::exists(p.root / "pages/nowhere"));
    EXPECT_FALSE(any_temp_in(p.root / "pages"));
  }
}

TEST(SafeFileWrite, ExclusiveRenameMovesLinksAsLinks) {
  for (bool fallback : {false, true}) {
    SCOPED_TRACE(::testing::Message() << "fallback=" << fallback);
    std::optional<testing::ScopedRenameFallback> forced;
    if (fallback) forced.emplace();
    Project p;
    auto pages = open_folders(p.root, std::vector<std::string_view>{"pages"});
    auto root = open_root(p.root);
    ASSERT_TRUE(pages.has_value() && root.has_value());

    ASSERT_TRUE(rename_exclusive_at(pages->get(), "out.html", root->get(), "moved").has_value());
    EXPECT_TRUE(is_link(p.root / "moved"));
    EXPECT_FALSE(std::filesystem::exists(p.root / "pages/out.html"));
    EXPECT_EQ(get_file(p.outside / "secret.txt"), "outside bytes");

    auto taken = rename_exclusive_at(pages->get(), "home.html", root->get(), "moved");
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().code, EEXIST);
    EXPECT_EQ(get_file(p.root / "pages/home.html"), "<p>home</p>");

    ASSERT_TRUE(rename_replace_at(pages->get(), "home.html", root->get(), "moved").has_value());
    EXPECT_FALSE(is_link(p.root / "moved"));
    EXPECT_EQ(get_file(p.root / "moved"), "<p>home</p>");
  }
}

TEST(SafeFileWrite, RemovesFilesAndFolders) {
  Project p;
  auto pages = open_folders(p.root, std::vector<std::string_view>{"pages"});
  auto root = open_root(p.root);
  ASSERT_TRUE(pages.has_value() && root.has_value());
  // Removing a link removes the link, never its target.
  ASSERT_TRUE(remove_at(root->get(), "linked").has_value());
  EXPECT_EQ(get_file(p.outside / "secret.txt"), "outside bytes");
  EXPECT_EQ(remove_at(root->get(), "pages").error().code, EISDIR);
  ASSERT_TRUE(make_folder_at(root->get(), "empty").has_value());
  EXPECT_EQ(make_folder_at(root->get(), "empty").error().code, EEXIST);
  ASSERT_TRUE(remove_folder_at(root->get(), "empty").has_value());
  EXPECT_EQ(remove_folder_at(root->get(), "pages").error().code, ENOTEMPTY);
  EXPECT_TRUE(sync(pages->get()).has_value());
}

TEST(SafeFileWrite, TemporaryNames) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string name = temp_name();
    EXPECT_EQ(name.size(), 32u);
    EXPECT_TRUE(name.starts_with(".nolda-save-")) << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    EXPECT_TRUE(is_temp_name(name)) << name;
    seen.insert(name);
  }
  EXPECT_GT(seen.size(), 60u);
  for (std::string_view name :
       {".nolda-save-0123456789abcdef.tm", ".nolda-save-0123456789ABCDEF.tmp",
        ".nolda-save-0123456789abcdeg.tmp", "page.html", ".nolda-save-0123456789abcde.tmp"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_temp_name(name));
  }
  EXPECT_TRUE(is_temp_name(".nolda-save-00000000000000ff.tmp"));
}

TEST(SafeFileProbe, TypesAndFirstLinks) {
  Project p;
  auto pages = open_folders(p.root, std::vector<std::string_view>{"pages"});
  ASSERT_TRUE(pages.has_value());
  ASSERT_EQ(::mkfifo((p.root / "pages/fifo").c_str(), 0644), 0);
  struct TypeCase {
    std::string_view name;
    EntryType type;
  };
  for (const TypeCase& c :
       {TypeCase{"home.html", EntryType::File}, TypeCase{"alias.html", EntryType::Symlink},
        TypeCase{"dangling.html", EntryType::Symlink}, TypeCase{"fifo", EntryType::Other},
        TypeCase{"missing", EntryType::Missing}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(type_at(pages->get(), c.name).value(), c.type);
  }

  struct LinkCase {
    std::string_view relative;
    std::optional<std::string_view> link;
  };
  const LinkCase cases[] = {
      {"pages/home.html", std::nullopt}, {"pages/alias.html", "pages/alias.html"},
      {"linked/secret.txt", "linked"},   {"pages-link/home.html", "pages-link"},
      {"missing/a.html", std::nullopt},  {"pages/home.html/deeper", std::nullopt},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.relative);
    auto link = first_link(p.root, c.relative);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(*link, c.link);
  }
  EXPECT_EQ(first_link(p.root, "../x").error().code, EINVAL);
}

TEST(SafeFileVolume, FreeBytes) {
  TempFolder temp;
  EXPECT_TRUE(free_bytes(temp.path()).has_value());
  EXPECT_FALSE(free_bytes(temp / "missing").has_value());
  EXPECT_FALSE(free_bytes(std::filesystem::path(std::string("/tmp\0x", 6))).has_value());
}

}  // namespace
}  // namespace nolda::fs
