// A fresh temporary folder for tests of the project layer, removed with everything in it
// when the test ends. Test code only: it writes with the standard library, not through the
// safe-file module, to build the situations (links, odd files) the module must face.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace nolda::project::testing_support {

class TestFolder {
 public:
  TestFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nolda-project-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    // Canonical, so that tests compare against what a project root looks like.
    path_ = std::filesystem::canonical(pattern);
  }
  ~TestFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void make_folder(std::string_view relative) {
    std::filesystem::create_directories(path_ / std::string(relative));
  }
  void make_file(std::string_view relative, std::string_view bytes) {
    const auto full = path_ / std::string(relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A symbolic link at `relative` whose target text is `target`.
  void make_link(std::string_view relative, std::string_view target) {
    const auto full = path_ / std::string(relative);
    std::filesystem::create_directories(full.parent_path());
    std::filesystem::create_symlink(std::string(target), full);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace nolda::project::testing_support
