#include "nolda/project/held.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::held {
namespace {

using test_support::names_in;
using test_support::put_file;
using test_support::TempFolder;

// The number of descriptors this process holds open.
std::size_t open_descriptors() { return names_in("/proc/self/fd").size(); }

TEST(HeldSteps, SplitsPlainNamesOnly) {
  struct Case {
    std::string_view path;
    std::optional<Steps> steps;
  };
  const Case cases[] = {
      {"a.html", Steps{{}, "a.html"}},
      {"pages/home.html", Steps{{"pages"}, "home.html"}},
      {"vectors/x/y.svg", Steps{{"vectors", "x"}, "y.svg"}},
      {"", std::nullopt},
      {"/pages/home.html", std::nullopt},
      {"pages//home.html", std::nullopt},
      {"pages/", std::nullopt},
      {"./a", std::nullopt},
      {"pages/../a", std::nullopt},
      {"..", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(steps(c.path), c.steps);
  }
  // The names are slices of the argument.
  const std::string path = "pages/home.html";
  const auto s = steps(path);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->name.data(), path.data() + 6);
}

TEST(HeldFolder, CreatesWhatIsMissing) {
  TempFolder temp;
  std::filesystem::create_directories(temp / "a");
  const mode_t mask = ::umask(0);
  ::umask(mask);

  const std::size_t before = open_descriptors();
  {
    auto dir = folder_creating(temp.path(), std::vector<std::string>{"a", "b", "c"});
    ASSERT_TRUE(dir.has_value()) << dir.error().text;
    struct stat st {};
    ASSERT_EQ(::stat((temp / "a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755 & ~mask);
    // The handle is the innermost folder.
    EXPECT_EQ(::mkdirat(dir->get(), "inner", 0755), 0);
    EXPECT_TRUE(std::filesystem::is_directory(temp / "a/b/c/inner"));
    // Existing folders: nothing is created.
    auto again = folder_creating(temp.path(), std::vector<std::string>{"a", "b"});
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(names_in(temp / "a/b"), std::vector<std::string>{"c"});
  }
  // With no names: the root itself.
  auto root = folder_creating(temp.path(), std::vector<std::string_view>{});
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(::mkdirat(root->get(), "top", 0755), 0);
  EXPECT_TRUE(std::filesystem::is_directory(temp / "top"));
  root->reset();
  EXPECT_EQ(open_descriptors(), before);
}

TEST(HeldFolder, RefusesLinksFilesAndMissingSteps) {
  TempFolder temp;
  const auto root = temp / "project";
  put_file(root / "a/file", "x");
  put_file(temp / "outside/keep", "k");
  std::filesystem::create_directories(root / "real/b");
  std::filesystem::create_symlink(temp / "outside", root / "link");
  std::filesystem::create_symlink(root, temp / "root-link");

  struct Case {
    std::filesystem::path root;
    std::vector<std::string_view> steps;
    int code;         // for the opening-only variant
    int create_code;  // for folder_creating (0: succeeds)
  };
  const Case cases[] = {
      {root, {"link"}, ELOOP, ELOOP},
      {root, {"link", "new"}, ELOOP, ELOOP},
      {root, {"a", "file"}, ENOTDIR, ENOTDIR},
      {root, {"a", "missing"}, ENOENT, 0},
      {root, {std::string_view("a\0b", 3)}, EINVAL, EINVAL},
      {root, {".."}, EINVAL, EINVAL},
      {temp / "root-link", {"a"}, ELOOP, ELOOP},
      {std::filesystem::path(std::string("/tmp\0x", 6)), {}, EINVAL, EINVAL},
  };
  const std::size_t before = open_descriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.root << " " << c.steps.size());
    auto opened = imp::folder(c.root, c.steps);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().code, c.code);
    auto created = folder_creating(c.root, c.steps);
    if (c.create_code == 0) {
      EXPECT_TRUE(created.has_value());
    } else {
      ASSERT_FALSE(created.has_value());
      EXPECT_EQ(created.error().code, c.create_code);
    }
  }
  EXPECT_EQ(open_descriptors(), before);
  // Nothing was created through the link.
  EXPECT_EQ(names_in(temp / "outside"), std::vector<std::string>{"keep"});
  // A root reached through a linked parent is fine: only its own name may not be a link.
  EXPECT_TRUE(
      imp::folder(temp / "root-link" / "real", std::vector<std::string_view>{"b"}).has_value());
}

}  // namespace
}  // namespace nolda::project::held
