// Vector documents of a project: standalone SVG files (by default "vectors/**/*.svg" inside
// the project and every space) that the project opens like pages, each in a document
// session. This module finds them, reads one safely, opens them all and lists them for the
// project's entries.
//
// Limits: a vector document is read only up to 2,097,152 bytes; one listing finds at most
// 5,000 files. Nothing behind a symbolic link is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/project/config.hpp"
#include "nolda/project/entries.hpp"
#include "nolda/project/error.hpp"
#include "nolda/project/glob.hpp"
#include "nolda/session/document.hpp"

namespace nolda::project::vectors {

inline constexpr std::uint64_t kMaxVectorBytes = 2'097'152;
inline constexpr std::size_t kMaxVectorFiles = 5'000;

// The outcome of reading one vector file.
struct Text {
  std::string bytes;
  bool operator==(const Text&) const = default;
};
struct TooLarge {
  std::uint64_t size = 0;
  bool operator==(const TooLarge&) const = default;
};
struct Unreadable {
  bool operator==(const Unreadable&) const = default;
};
using VectorRead = std::variant<Text, TooLarge, Unreadable>;

// One vector file found on disk.
struct FoundVector {
  std::string path;  // project-relative, "/" between names
  entries::Stamp stamp;
};

// What the previous listing remembered of one vector file.
struct VectorStamp {
  std::string hash;  // 64 lower-case hex digits
  entries::Stamp stamp;
};
using VectorStamps = std::map<std::string, VectorStamp, std::less<>>;
using OpenVectors = std::map<std::string, session::document::DocumentSession, std::less<>>;

// The compiled vectors pattern, or nothing when vector documents are off for the project.
std::optional<glob::GlobMatcher> matcher(const config::ProjectConfig& config);

// Whether `path` is a vector document: the pattern matches the path as located in its
// space. Always false when vector documents are off.
bool matches_vectors_glob(const config::ProjectConfig& config, std::string_view path);

// Reads the vector file at `path` below `root`: every folder and the file are opened without
// following links, only a regular file is read, and a root that passes through a link is
// refused. A file over the limit (or one that grows past it while read) is `TooLarge`; any
// other failure is `Unreadable`.
VectorRead read_plain(const std::filesystem::path& root, std::string_view path);

// The vector files of the project, in walk order, each space in space order; at most
// `kMaxVectorFiles`. Fails only when the spaces cannot be listed.
Result<std::vector<FoundVector>, ProjectError> found(const std::filesystem::path& root,
                                                     const config::ProjectConfig& config);

// A document session for every found file that reads as text within the limit.
Result<OpenVectors, ProjectError> open_all(const std::filesystem::path& root,
                                           const config::ProjectConfig& config);

// Lists every found vector file as a `Vector` entry of `listed` and in `stamps`. A file
// whose stamp equals the previous listing's is not read again; a file too large to read is
// listed with a hash of its stamp; an unreadable file is left out.
Result<void, ProjectError> scan(const std::filesystem::path& root,
                                const config::ProjectConfig& config, const VectorStamps& previous,
                                std::map<std::string, entries::ProjectEntry, std::less<>>& listed,
                                VectorStamps& stamps);

}  // namespace nolda::project::vectors
