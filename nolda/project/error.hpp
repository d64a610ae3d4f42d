// The one error of the project layer: scanning entries, walking folders, compiling globs,
// reading pages and the configuration, reconciling changed paths. People read it as one
// English sentence (`to_string`), and the host and agent tools pass that sentence on, so
// the sentences are part of the interface. Callers that need to tell failures apart
// match on `kind`.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <variant>

#include "nolda/fs/safe_file.hpp"

namespace nolda::project {

// A file call failed. `path` is absolute or project-relative, as the failing step had it;
// `error` is the operating system's error, or a walk's own message (with code 0).
struct FilesystemError {
  std::string path;
  fs::FsError error;
  bool operator==(const FilesystemError&) const = default;
};
// `nolda.config.json` could not be read as a configuration.
struct MalformedConfig {
  std::string text;
  bool operator==(const MalformedConfig&) const = default;
};
// A configured glob does not compile; `text` is the matcher's own description.
struct MalformedPageGlob {
  std::string text;
  bool operator==(const MalformedPageGlob&) const = default;
};
// The project's watch or thread failed; the message is carried unchanged.
struct WatcherError {
  std::string text;
  bool operator==(const WatcherError&) const = default;
};
// A page path whose bytes are not UTF-8.
struct NonUtf8PagePath {
  std::string bytes;
  bool operator==(const NonUtf8PagePath&) const = default;
};
// A page path that is absolute or leaves the project.
struct PagePathEscape {
  std::string path;
  bool operator==(const PagePathEscape&) const = default;
};
// A theme path that is absolute or leaves the project.
struct ThemePathEscape {
  std::string path;
  bool operator==(const ThemePathEscape&) const = default;
};
// A page path that passes through a symbolic link (project-relative).
struct PageSymlink {
  std::string path;
  bool operator==(const PageSymlink&) const = default;
};
// A theme path that passes through a symbolic link (project-relative).
struct ThemeSymlink {
  std::string path;
  bool operator==(const ThemeSymlink&) const = default;
};

struct ProjectError {
  std::variant<FilesystemError, MalformedConfig, MalformedPageGlob, WatcherError, NonUtf8PagePath,
               PagePathEscape, ThemePathEscape, PageSymlink, ThemeSymlink>
      kind;

  static ProjectError filesystem(std::string path, fs::FsError error) {
    return {FilesystemError{std::move(path), std::move(error)}};
  }
  static ProjectError malformed_config(std::string text) {
    return {MalformedConfig{std::move(text)}};
  }
  static ProjectError malformed_page_glob(std::string text) {
    return {MalformedPageGlob{std::move(text)}};
  }
  static ProjectError watcher(std::string text) { return {WatcherError{std::move(text)}}; }
  static ProjectError non_utf8_page_path(std::string bytes) {
    return {NonUtf8PagePath{std::move(bytes)}};
  }
  static ProjectError page_path_escape(std::string path) {
    return {PagePathEscape{std::move(path)}};
  }
  static ProjectError theme_path_escape(std::string path) {
    return {ThemePathEscape{std::move(path)}};
  }
  static ProjectError page_symlink(std::string path) { return {PageSymlink{std::move(path)}}; }
  static ProjectError theme_symlink(std::string path) { return {ThemeSymlink{std::move(path)}}; }

  // The sentence people read:
  //   "project filesystem error at {path}: {error}"
  //   "nolda.config.json is not valid: {text}"
  //   "the Page glob is not valid: {text}"
  //   "project watcher failed: {text}"
  //   "a Page path is not UTF-8: {bytes, quoted}"
  //   "invalid project-relative Page path: {path}"
  //   "invalid project-relative theme path: {path}"
  //   "Page path is a symlink: {path}"
  //   "theme path is a symlink: {path}"
  std::string to_string() const;
  bool operator==(const ProjectError&) const = default;
};

// `bytes` in double quotes with the usual escapes (\" \\ \n \r \t \0, other control and
// unprintable characters as \u{hex}), every byte that is not part of well-formed UTF-8
// as \x and two upper-case hexadecimal digits.
std::string quote_debug(std::string_view bytes);

}  // namespace nolda::project

template <>
struct fmt::formatter<nolda::project::ProjectError> : fmt::formatter<std::string_view> {
  auto format(const nolda::project::ProjectError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
