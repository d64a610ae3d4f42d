#include "nolda/config/formatting.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "nolda/declarations.hpp"

namespace nolda::config {

namespace {

// A configuration file larger than this is refused rather than read into memory.
constexpr std::size_t kMaxConfigBytes = 16u << 20;

enum class ReadStatus { Ok, Missing, Failed };

struct FileRead {
  ReadStatus status = ReadStatus::Ok;
  std::string bytes;
  std::string error;
};

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

// Reads a regular file whole. A folder, a device or a pipe is refused (a pipe would block
// the caller indefinitely), and so is a file beyond the size cap.
FileRead read_file(const std::filesystem::path& path) {
  FileRead out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    out.status = e == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    out.error = os_error(e);
    return out;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    out.status = ReadStatus::Failed;
    out.error = os_error(errno);
  } else if (S_ISDIR(st.st_mode)) {
    out.status = ReadStatus::Failed;
    out.error = os_error(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    out.status = ReadStatus::Failed;
    out.error = "not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxConfigBytes) {
    out.status = ReadStatus::Failed;
    out.error = fmt::format("the file is larger than {} bytes", kMaxConfigBytes);
  } else {
    char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        out.status = ReadStatus::Failed;
        out.error = os_error(errno);
        break;
      }
      if (n == 0) break;
      out.bytes.append(buffer, static_cast<std::size_t>(n));
      if (out.bytes.size() > kMaxConfigBytes) {
        out.status = ReadStatus::Failed;
        out.error = fmt::format("the file is larger than {} bytes", kMaxConfigBytes);
        break;
      }
    }
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string Indent::unit() const {
  if (const auto* spaces = std::get_if<Spaces>(&kind)) return std::string(spaces->count, ' ');
  return "\t";
}

std::string ConfigError::to_string() const {
  if (const auto* io = std::get_if<IoFailure>(&kind))
    return fmt::format("could not read nolda.config.json at {}: {}", io->path.string(), io->error);
  return fmt::format("nolda.config.json is not valid: {}", std::get<ParseFailure>(kind).error);
}

Result<Config, ConfigError> Config::load(const std::filesystem::path& root) {
  const std::filesystem::path path = root / kConfigFileName;
  FileRead file = read_file(path);
  switch (file.status) {
    case ReadStatus::Missing:
      return Config{};
    case ReadStatus::Failed:
      return fail(ConfigError{IoFailure{path, std::move(file.error)}});
    case ReadStatus::Ok:
      break;
  }
  auto config = json::from_text<Config>(file.bytes);
  if (!config) return fail(ConfigError{ParseFailure{config.error().to_string()}});
  return std::move(*config);
}

Result<std::map<std::string, std::uint64_t>, Error> gather_breakpoints(
    const json::Object& breakpoints) {
  std::map<std::string, std::uint64_t> out;
  for (const auto& member : breakpoints) {
    const auto n = member.value.as_u64();
    if (!n || *n == 0)
      return fail(Error::format("breakpoints.{} must be a positive integer", member.key));
    out.insert_or_assign(member.key, *n);
  }
  return out;
}

}  // namespace nolda::config

namespace nolda::json {

std::string Codec<config::Indent>::config_unknown_indent(std::string_view text) {
  return fmt::format("unknown indent {}: expected a number of spaces or \"tab\"",
                     declarations::quoted_text(text));
}

}  // namespace nolda::json
