// Test helpers for code that touches files: a fresh folder removed when dropped, and
// small plain writers and readers for setting up and checking folders from tests (they go
// straight to the operating system on purpose, so a test never checks the safe-file
// module with itself, and can build the situations — links, odd files — it must face).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace nolda::test_support {

// A new empty folder under the system's temporary folder, removed with everything in it
// when dropped. Links inside are removed, not followed. Its path is canonical, so tests
// can compare it with what a project root looks like.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nolda-test-XXXXXX").string();
    std::error_code ec;
    if (::mkdtemp(pattern.data()) != nullptr) path_ = std::filesystem::canonical(pattern, ec);
    if (path_.empty()) ADD_FAILURE() << "could not make a temporary folder";
  }
  ~TempFolder() {
    if (path_.empty()) return;
    // Make every folder writable again so that tests that took permissions away still
    // clean up.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

  void make_folder(std::string_view relative) const {
    std::filesystem::create_directories(path_ / std::string(relative));
  }
  void make_file(std::string_view relative, std::string_view bytes) const {
    const auto full = path_ / std::string(relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A symbolic link at `relative` whose target text is `target`.
  void make_link(std::string_view relative, std::string_view target) const {
    const auto full = path_ / std::string(relative);
    std::filesystem::create_directories(full.parent_path());
    std::filesystem::create_symlink(std::string(target), full);
  }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `path` directly (creating its folders), for setting up a test.
inline bool put_file(const std::filesystem::path& path, std::string_view bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

// The bytes of the file at `path` (following links), or "<unreadable>".
inline std::string get_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "<unreadable>";
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// The names in the folder `path`, sorted (without "." and "..").
inline std::vector<std::string> names_in(const std::filesystem::path& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// True when `path` itself (not what it points at) is a symbolic link.
inline bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace nolda::test_support
