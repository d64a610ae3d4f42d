#include "nolda/project/persist.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "nolda/fs/safe_file.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::persist {
namespace {

using test_support::get_file;
using test_support::is_link;
using test_support::names_in;
using test_support::put_file;
using test_support::TempFolder;

bool any_temp_in(const std::filesystem::path& folder) {
  for (const std::string& name : names_in(folder))
    if (name.starts_with(".nolda-save-")) return true;
  return false;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(WriteAtomically, WritesAndReplaces) {
  TempFolder temp;
  std::filesystem::create_directories(temp / "pages");
  ASSERT_TRUE(write_atomically(temp.path(), "theme.css", ":root {}\n").has_value());
  EXPECT_EQ(get_file(temp / "theme.css"), ":root {}\n");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode_of(temp / "theme.css"), 0666 & ~mask);

  put_file(temp / "pages/home.html", "old");
  ASSERT_EQ(::chmod((temp / "pages/home.html").c_str(), 0600), 0);
  ASSERT_TRUE(write_atomically(temp.path(), "pages/home.html", "new").has_value());
  EXPECT_EQ(get_file(temp / "pages/home.html"), "new");
  EXPECT_EQ(mode_of(temp / "pages/home.html"), 0600);

  ASSERT_TRUE(write_atomically(temp.path(), "pages/home.html", "").has_value());
  EXPECT_EQ(get_file(temp / "pages/home.html"), "");
  EXPECT_FALSE(any_temp_in(temp.path()));
  EXPECT_FALSE(any_temp_in(temp / "pages"));
}

TEST(WriteAtomically, Refusals) {
  TempFolder temp;
  const auto root = temp / "project";
  put_file(root / "pages/home.html", "home");
  put_file(temp / "outside/secret.txt", "secret");
  std::filesystem::create_symlink(temp / "outside", root / "linked");
  std::filesystem::create_symlink(temp / "outside/secret.txt", root / "pages/out.html");

  struct Case {
    std::string_view relative;
    std::string message;
  };
  const Case cases[] = {
      {"", "page path has no parent"},
      {"missing/a.html", "missing/a.html: " + fs::FsError::os(ENOENT).text},
      {"linked/secret.txt", "linked/secret.txt: " + fs::FsError::os(ELOOP).text},
      {"linked/new.txt", "linked/new.txt: " + fs::FsError::os(ELOOP).text},
      {"pages", "pages: " + fs::FsError::os(EISDIR).text},
      {"pages/home.html/x", "pages/home.html/x: " + fs::FsError::os(ENOTDIR).text},
      {"../outside/secret.txt", "../outside/secret.txt: invalid project-relative path"},
      {"pages/../../outside/x", "pages/../../outside/x: invalid project-relative path"},
      {"/etc/hostname", "/etc/hostname: invalid project-relative path"},
      {"/", "/: invalid project-relative path"},
      {"./theme.css", "./theme.css: invalid project-relative path"},
      {"pages//home.html", "pages//home.html: invalid project-relative path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    auto written = write_atomically(root, c.relative, "NEW");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().message, c.message);
  }
  EXPECT_EQ(get_file(temp / "outside/secret.txt"), "secret");
  EXPECT_EQ(names_in(temp / "outside"), std::vector<std::string>{"secret.txt"});
  EXPECT_EQ(get_file(root / "pages/home.html"), "home");
  EXPECT_FALSE(any_temp_in(root));
  EXPECT_FALSE(any_temp_in(root / "pages"));

  // A link at the target itself is replaced by the new file; what it pointed at stays.
  ASSERT_TRUE(write_atomically(root, "pages/out.html", "NEW").has_value());
  EXPECT_FALSE(is_link(root / "pages/out.html"));
  EXPECT_EQ(get_file(root / "pages/out.html"), "NEW");
  EXPECT_EQ(get_file(temp / "outside/secret.txt"), "secret");

  // A root that is itself a link is refused.
  std::filesystem::create_symlink(root, temp / "root-link");
  auto through = write_atomically(temp / "root-link", "pages/home.html", "NEW");
  ASSERT_FALSE(through.has_value());
  EXPECT_EQ(through.error().message, "pages/home.html: " + fs::FsError::os(ELOOP).text);
  EXPECT_EQ(get_file(root / "pages/home.html"), "home");
}

TEST(WriteAtomically, InterruptedWritesLeaveOldOrNew) {
  const fs::WriteStep steps[] = {fs::WriteStep::Create, fs::WriteStep::Permissions,
                                 fs::WriteStep::Write,  fs::WriteStep::Sync,
                                 fs::WriteStep::Rename, fs::WriteStep::SyncFolder};
  for (fs::WriteStep step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    TempFolder temp;
    put_file(temp / "pages/home.html", "old page");
    {
      fs::testing::ScopedFault fault(step, ENOSPC);
      auto written = write_atomically(temp.path(), "pages/home.html", "the new page");
      ASSERT_FALSE(written.has_value());
      EXPECT_EQ(written.error().message, "pages/home.html: " + fs::FsError::os(ENOSPC).text);
    }
    EXPECT_EQ(get_file(temp / "pages/home.html"),
              step == fs::WriteStep::SyncFolder ? "the new page" : "old page");
    EXPECT_EQ(names_in(temp / "pages"), std::vector<std::string>{"home.html"});
  }
}

}  // namespace
}  // namespace nolda::project::persist
