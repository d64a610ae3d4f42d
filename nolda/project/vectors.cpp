#include "nolda/project/vectors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "nolda/core/utf8.hpp"
#include "nolda/fs/walk.hpp"
#include "nolda/hash/hash.hpp"
#include "nolda/project/held.hpp"
#include "nolda/project/spaces.hpp"

namespace nolda::project::vectors {

namespace {

// Whether `joined` names itself without any link on the way: its canonical form is itself.
bool is_canonical(const std::filesystem::path& joined) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(joined, error);
  if (error) return false;
  return canonical == joined.lexically_normal();
}

// The text a too-large file is hashed from: it changes when its time or length changes.
std::string stamp_text(const entries::Stamp& stamp) {
  if (!stamp.value) return "stamp:none";
  return "stamp:" + std::to_string(stamp.value->seconds) + "." +
         std::to_string(stamp.value->nanoseconds) + ":" + std::to_string(stamp.value->length);
}

// The walk root of one space: its folder joined with the vectors folder's names, each
// present and not a link; a link ends the root there (the walk then refuses it).
std::optional<std::string> walk_root(const std::filesystem::path& root, std::string_view space,
                                     std::string_view folder) {
  std::string relative(space);
  std::string_view rest = folder;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (step.empty() || step == "." || step == "..") return std::nullopt;
    if (!relative.empty()) relative += '/';
    relative += step;
    struct stat info {};
    if (::lstat((root / relative).c_str(), &info) != 0) return std::nullopt;
    if (S_ISLNK(info.st_mode)) return relative;
  }
  return relative;
}

}  // namespace

std::optional<glob::GlobMatcher> matcher(const config::ProjectConfig& config) {
  if (!config.vectors_root) return std::nullopt;
  auto compiled = glob::GlobMatcher::compile(config.vectors);
  if (!compiled) return std::nullopt;
  return std::move(*compiled);
}

bool matches_vectors_glob(const config::ProjectConfig& config, std::string_view path) {
  const std::optional<glob::GlobMatcher> compiled = matcher(config);
  return compiled && compiled->is_match(config.locate(path).inner);
}

VectorRead read_plain(const std::filesystem::path& root, std::string_view path) {
  const std::optional<held::Steps> steps = held::steps(path);
  if (!steps) return Unreadable{};
  auto folder = held::imp::folder(root, steps->folders);
  if (!folder) return Unreadable{};
  const std::string name(steps->name);
  fs::Fd file(
      ::openat(folder->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return Unreadable{};
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Unreadable{};
  if (!is_canonical(root / std::string(path))) return Unreadable{};
  if (static_cast<std::uint64_t>(info.st_size) > kMaxVectorBytes) {
    return TooLarge{static_cast<std::uint64_t>(info.st_size)};
  }
  // One byte past the limit tells a file that grew while it was read.
  std::string bytes(kMaxVectorBytes + 1, '\0');
  std::size_t count = 0;
  while (count < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + count, bytes.size() - count);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Unreadable{};
    }
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  if (count > kMaxVectorBytes) return TooLarge{count};
  bytes.resize(count);
  return Text{std::move(bytes)};
}

Result<std::vector<FoundVector>, ProjectError> found(const std::filesystem::path& root,
                                                     const config::ProjectConfig& config) {
  std::vector<FoundVector> files;
  const std::optional<glob::GlobMatcher> compiled = matcher(config);
  if (!compiled) return files;
  const std::vector<std::string> spaces = NOLDA_TRY(spaces::space_list(root, config.spaces));
  for (const std::string& space : spaces) {
    const std::optional<std::string> start = walk_root(root, space, *config.vectors_root);
    if (!start) continue;
    (void)fs::walk(root / *start,
                   [&](const fs::WalkEntry& entry) {
                     if (files.size() >= kMaxVectorFiles) return fs::Visit::Stop;
                     if (entry.type != fs::EntryType::File) return fs::Visit::Continue;
                     std::string path = *start + "/" + entry.path;
                     if (!utf8::is_valid(path)) return fs::Visit::Continue;
                     if (!compiled->is_match(config.locate(path).inner)) return fs::Visit::Continue;
                     files.push_back(FoundVector{std::move(path), entries::stamp_of(entry)});
                     return files.size() >= kMaxVectorFiles ? fs::Visit::Stop : fs::Visit::Continue;
                   },
                   {});
    if (files.size() >= kMaxVectorFiles) break;
  }
  return files;
}

Result<OpenVectors, ProjectError> open_all(const std::filesystem::path& root,
                                           const config::ProjectConfig& config) {
  OpenVectors open;
  for (FoundVector& file : NOLDA_TRY(found(root, config))) {
    VectorRead read = read_plain(root, file.path);
    if (Text* text = std::get_if<Text>(&read)) {
      open.emplace(std::move(file.path),
                   session::document::DocumentSession::open(std::move(text->bytes)));
    }
  }
  return open;
}

Result<void, ProjectError> scan(const std::filesystem::path& root,
                                const config::ProjectConfig& config, const VectorStamps& previous,
                                std::map<std::string, entries::ProjectEntry, std::less<>>& listed,
                                VectorStamps& stamps) {
  for (FoundVector& file : NOLDA_TRY(found(root, config))) {
    std::string hash;
    const auto known = previous.find(file.path);
    if (known != previous.end() && known->second.stamp == file.stamp) {
      hash = known->second.hash;
    } else {
      const VectorRead read = read_plain(root, file.path);
      if (const Text* text = std::get_if<Text>(&read)) {
        hash = hash::blake3_hex(text->bytes);
      } else if (std::holds_alternative<TooLarge>(read)) {
        hash = hash::blake3_hex(stamp_text(file.stamp));
      } else {
        continue;
      }
    }
    listed[file.path] = entries::ProjectEntry{
        .path = file.path, .kind = entries::EntryKind::Vector, .token = hash, .frame_of = {}};
    stamps[file.path] = VectorStamp{std::move(hash), file.stamp};
  }
  return {};
}

}  // namespace nolda::project::vectors
