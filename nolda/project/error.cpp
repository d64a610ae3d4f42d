#include "nolda/project/error.hpp"

#include <unicode/uchar.h>

#include "nolda/core/utf8.hpp"
#include "nolda/css/declarations.hpp"

namespace nolda::project {

std::string quote_debug(std::string_view bytes) {
  std::string out = "\"";
  std::size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    const utf8::Decoded d = utf8::decode_at(bytes, at);
    const bool ill_formed = d.length <= 1 && d.code_point == utf8::kReplacementCharacter;
    if (ill_formed) {
      out += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[at]));
      at += 1;
      first = false;
      continue;
    }
    const char32_t c = d.code_point;
    // A combining mark at the very start would attach itself to the opening quote.
    if (first && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND))
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    else
      css::declarations::append_escaped_character(out, c, '"');
    at += d.length;
    first = false;
  }
  out += '"';
  return out;
}

std::string ProjectError::to_string() const {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, FilesystemError>)
          return fmt::format("project filesystem error at {}: {}", k.path, k.error.text);
        else if constexpr (std::is_same_v<K, MalformedConfig>)
          return fmt::format("nolda.config.json is not valid: {}", k.text);
        else if constexpr (std::is_same_v<K, MalformedPageGlob>)
          return fmt::format("the Page glob is not valid: {}", k.text);
        else if constexpr (std::is_same_v<K, WatcherError>)
          return fmt::format("project watcher failed: {}", k.text);
        else if constexpr (std::is_same_v<K, NonUtf8PagePath>)
          return fmt::format("a Page path is not UTF-8: {}", quote_debug(k.bytes));
        else if constexpr (std::is_same_v<K, PagePathEscape>)
          return fmt::format("invalid project-relative Page path: {}", k.path);
        else if constexpr (std::is_same_v<K, ThemePathEscape>)
          return fmt::format("invalid project-relative theme path: {}", k.path);
        else if constexpr (std::is_same_v<K, PageSymlink>)
          return fmt::format("Page path is a symlink: {}", k.path);
        else
          return fmt::format("theme path is a symlink: {}", k.path);
      },
      kind);
}

}  // namespace nolda::project
