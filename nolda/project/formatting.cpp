#include "nolda/project/formatting.hpp"

#include "nolda/css/declarations.hpp"
#include "nolda/fs/safe_file.hpp"

namespace nolda::project::formatting {

std::string ConfigError::to_string() const {
  if (const auto* io = std::get_if<IoFailure>(&kind))
    return fmt::format("could not read nolda.config.json at {}: {}", io->path.string(), io->error);
  return fmt::format("nolda.config.json is not valid: {}", std::get<ParseFailure>(kind).error);
}

Result<std::optional<std::string>, fs::FsError> read_config_file(
    const std::filesystem::path& root) {
  auto bytes = fs::read_beneath(root, kConfigFileName, kMaxConfigBytes);
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (bytes.error().not_found()) return std::optional<std::string>();
  return fail(std::move(bytes.error()));
}

Result<Config, ConfigError> Config::load(const std::filesystem::path& root) {
  auto file = read_config_file(root);
  if (!file) return fail(ConfigError{IoFailure{root / kConfigFileName, file.error().text}});
  if (!file->has_value()) return Config{};
  auto config = json::from_text<Config>(**file);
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

}  // namespace nolda::project::formatting

namespace nolda::json {

std::string Codec<text::indent::Indent>::config_unknown_indent(std::string_view text) {
  return fmt::format("unknown indent {}: expected a number of spaces or \"tab\"",
                     css::declarations::quoted_text(text));
}

}  // namespace nolda::json
