#include "nolda/page/frame_links.hpp"

#include <optional>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/syntax/cursor.hpp"
#include "nolda/fs/safe_file.hpp"
#include "nolda/page/references.hpp"

namespace nolda::page::frame_links {
namespace {

// The first offset at or after `at` whose character is not Unicode white space.
std::size_t skip_whitespace(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const utf8::Decoded d = utf8::decode_at(text, at);
    if (!utf8::is_unicode_whitespace(d.code_point)) break;
    at += d.length;
  }
  return at;
}

}  // namespace

std::vector<UrlToken> css_url_tokens(std::string_view css) {
  std::vector<UrlToken> tokens;
  std::size_t from = 0;
  while (true) {
    const std::size_t found = css.find("url(", from);
    if (found == std::string_view::npos) break;
    std::size_t start = skip_whitespace(css, found + 4);
    std::size_t end = css.size();
    using css::syntax::cursor::Cursor;
    const auto quoted = Cursor(css, css::syntax::cursor::kQuotesOnly, start).next();
    if (quoted.kind == css::syntax::cursor::Kind::String) {
      ++start;
      end = quoted.closed ? quoted.end - 1 : css.size();
    } else {
      end = css.find(')', start);
    }
    if (end == std::string_view::npos) end = css.size();
    tokens.push_back(UrlToken{text::span::saturate(start),
                              std::string(utf8::trim_end(css.substr(start, end - start)))});
    from = end;
  }
  return tokens;
}

bool is_safe_project_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\0') != std::string_view::npos) return false;
  if (path.find('\\') != std::string_view::npos) return false;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (path.substr(at, slash - at) == "..") return false;
    at = slash + 1;
  }
  return true;
}

std::string percent_decode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = ascii::hex_value(path[i + 1]);
      const int low = ascii::hex_value(path[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>((high << 4) | low);
        i += 2;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

bool resolves(std::string_view url, std::string_view folder, const ExistsTest& exists) {
  if (!exists) return false;
  std::optional<std::string> named = page::references::relative_path(folder, "", url);
  if (!named) return false;
  std::string_view path = *named;
  if (const std::size_t cut = path.find_first_of("?#"); cut != std::string_view::npos) {
    path = path.substr(0, cut);
  }
  if (is_safe_project_path(path) && exists(path)) return true;
  // Decoding may bring back what the rewriting removed (`%2e%2e`, `%2f`, `%00`), so the
  // decoded path is checked again before anything looks it up.
  const std::string decoded = percent_decode(path);
  return decoded != path && utf8::is_valid(decoded) && is_safe_project_path(decoded) &&
         exists(decoded);
}

ResolvesTest resolves_test(std::string url, ExistsTest exists) {
  return [url = std::move(url), exists = std::move(exists)](std::string_view folder) {
    return resolves(url, folder, exists);
  };
}

bool exists_beneath(const std::filesystem::path& root, std::string_view project_path) {
  if (!is_safe_project_path(project_path)) return false;

  // The root itself is trusted as given; everything below it is walked without links. The
  // folders are only looked into, so one that may be searched but not listed still leads on.
  auto dir = fs::open_folder_path(root, fs::FolderUse::Lookup);
  if (!dir) return false;

  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= project_path.size()) {
    std::size_t slash = project_path.find('/', at);
    if (slash == std::string_view::npos) slash = project_path.size();
    std::string_view part = project_path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    at = slash + 1;
  }
  if (parts.empty()) return false;

  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto next = fs::open_folder_at(dir->get(), parts[i], fs::FolderUse::Lookup);
    if (!next) return false;
    *dir = std::move(*next);
  }
  const auto type = fs::type_at(dir->get(), parts.back());
  return type && *type == fs::EntryType::File;
}

ExistsTest existence_test(std::filesystem::path root) {
  return [root = std::move(root)](std::string_view project_path) {
    return exists_beneath(root, project_path);
  };
}

}  // namespace nolda::page::frame_links
