// The project's formatting preferences, read from the `formatting` key of
// `nolda.config.json` at the project root: how one level of indentation is written and
// which quote character attributes take. Whatever the engine writes into a project file
// (a new `:root` block, a pasted token block, an imported page) follows them.
//
// `Config` is the formatting part of `nolda.config.json`; the project configuration
// (globs, folders, breakpoints…) is read from the same file read by
// `project::config::load_project_config`.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "nolda/core/result.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"
#include "nolda/text/indent.hpp"
#include "nolda/tree/quote_json.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::project::formatting {

using text::indent::Indent;
using tree::Quote;

struct Formatting {
  Indent indent;  // two spaces unless configured
  Quote quotes = Quote::Double;
  bool operator==(const Formatting&) const = default;
};

inline auto json_record(json::Of<Formatting>) {
  return json::record<Formatting>("Formatting",
                                  json::field("indent", &Formatting::indent).or_default(),
                                  json::field("quotes", &Formatting::quotes).or_default());
}

// Why the configuration could not be read.
struct IoFailure {
  std::filesystem::path path;  // the configuration file's full path
  std::string error;           // the file-system error
  bool operator==(const IoFailure&) const = default;
};
struct ParseFailure {
  std::string error;  // the JSON reader's sentence, with its line and column
  bool operator==(const ParseFailure&) const = default;
};
struct ConfigError {
  std::variant<IoFailure, ParseFailure> kind;
  bool operator==(const ConfigError&) const = default;

  // "could not read nolda.config.json at {path}: {error}"
  // "nolda.config.json is not valid: {error}"
  std::string to_string() const;
};

inline constexpr std::string_view kConfigFileName = "nolda.config.json";
// A configuration file larger than this is refused rather than read into memory.
inline constexpr std::uint64_t kMaxConfigBytes = 16u << 20;

// The one read of `root`/nolda.config.json that every reader of the file shares: its bytes,
// nothing when it does not exist (nor a folder on the way), or why it could not be read.
// Only a regular file within `kMaxConfigBytes` is read, and a link at its name (or the
// root's own last component being a link) is refused, never followed; a FIFO does not
// block the caller.
Result<std::optional<std::string>, fs::FsError> read_config_file(const std::filesystem::path& root);

// The project configuration as far as it is read here.
struct Config {
  Formatting formatting;
  bool operator==(const Config&) const = default;

  // Reads `root`/nolda.config.json (that folder only, parents are not searched) through
  // `read_config_file`. A missing file gives the defaults; a file that cannot be read is
  // `IoFailure`, one that is not valid JSON of the expected shape `ParseFailure`. Keys other
  // than `formatting` are skipped here; the project configuration reads them
  // (`nolda/project/config.hpp`).
  static Result<Config, ConfigError> load(const std::filesystem::path& root);
};

inline auto json_record(json::Of<Config>) {
  return json::record<Config>("Config",
                              json::field("formatting", &Config::formatting).or_default());
}

// The accepted `breakpoints` of a project configuration, by name (byte order): every value
// must be a positive integer; the first that is not ends the gathering with
// "breakpoints.{name} must be a positive integer" and the rest are not read.
Result<std::map<std::string, std::uint64_t>, Error> gather_breakpoints(
    const json::Object& breakpoints);

}  // namespace nolda::project::formatting

namespace nolda::json {

// An indentation reads from a number of spaces or the word "tab"/"tabs"; anything else is
// refused with the sentences the configuration's readers know.
template <>
struct Codec<text::indent::Indent> {
  template <class Src>
  static bool decode(Src& src, text::indent::Indent& out) {
    Value v;
    if (!src.any(v)) return false;
    if (const auto n = v.as_u64()) {
      if (*n <= 255) {
        out = text::indent::Indent::spaces(static_cast<std::uint8_t>(*n));
        return true;
      }
    } else if (const auto s = v.as_string()) {
      if (*s == "tab" || *s == "tabs") {
        out = text::indent::Indent::tabs();
        return true;
      }
      return src.fail_here(config_unknown_indent(*s));
    }
    return src.fail_here("data did not match any variant of untagged enum Raw");
  }
  static Value encode(const text::indent::Indent& v) {
    if (const auto* spaces = std::get_if<text::indent::Spaces>(&v.kind))
      return Value(spaces->count);
    return Value("tab");
  }
  // "unknown indent {text}: expected a number of spaces or \"tab\""
  static std::string config_unknown_indent(std::string_view text);
};

}  // namespace nolda::json

template <>
struct fmt::formatter<nolda::project::formatting::ConfigError> : fmt::formatter<std::string_view> {
  auto format(const nolda::project::formatting::ConfigError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
