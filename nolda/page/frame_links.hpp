// Pieces of the repair of frame links. A frame file lives in its page's frames folder, one
// level below the page, so a relative link copied out of the page may name a file that
// exists only from the page's folder; opening a project rewrites such links (each URL that
// does not resolve from the frame file's folder but does from the owner page's folder).
// This module finds the `url(` values of CSS text and answers whether a URL, read from a
// folder, names an existing project file.
//
// Safety: URLs come from files that anyone may have edited. Every project path handed to an
// existence test has been percent-decoded (when decoding is tried) and then checked: no `..`
// segment, no leading `/`, no NUL and no backslash. The ready-made existence test walks the
// project folder one component at a time without following symbolic links, so a link can
// never make a file outside the project count as existing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/text/span.hpp"

namespace nolda::page::frame_links {

// One `url(` value of a CSS text: where the value starts and its text (trailing white space
// removed).
struct UrlToken {
  ByteOffset start = 0;
  std::string value;
  bool operator==(const UrlToken&) const = default;
};

// The `url(` values of `css`, in order. `url(` is matched case-sensitively; white space
// after it is skipped; a quoted value runs to the same quote character (or the end of the
// text), an unquoted one to the next `)` (or the end). Offsets past 4 GiB are clamped.
std::vector<UrlToken> css_url_tokens(std::string_view css);

// Whether a project path (`/`-separated, relative to the project root) names an existing
// file. Only ever called with a path that `is_safe_project_path` accepts.
using ExistsTest = std::function<bool(std::string_view project_path)>;

// Whether `path` may be handed to an existence test: not empty, no leading `/`, no NUL, no
// backslash, and no segment that is exactly "..".
bool is_safe_project_path(std::string_view path);

// `path` with each `%` followed by two hexadecimal digits turned into that byte; every other
// character stays as it is. The result may be ill-formed UTF-8.
std::string percent_decode(std::string_view path);

// Whether `url`, read from a file of `folder` (a project path, "" for the project root),
// names an existing project file: the URL is rewritten to the project path it names (not
// when it climbs above the project root), cut at its first `?` or `#`, and tested as
// written; failing that, percent-decoded and, when the result is well-formed UTF-8, tested
// again. A candidate that `is_safe_project_path` refuses is never tested and does not
// resolve.
bool resolves(std::string_view url, std::string_view folder, const ExistsTest& exists);

// The resolves test of one URL: takes a folder and answers `resolves(url, folder, exists)`.
using ResolvesTest = std::function<bool(std::string_view folder)>;
ResolvesTest resolves_test(std::string url, ExistsTest exists);

// Whether `project_path` names an existing regular file beneath the folder `root`, walking
// one component at a time without following symbolic links: a path that passes through a
// symbolic link, or names one, does not exist. Refuses any path that
// `is_safe_project_path` refuses. Never throws.
bool exists_beneath(const std::filesystem::path& root, std::string_view project_path);

// `exists_beneath` over a fixed project root.
ExistsTest existence_test(std::filesystem::path root);

}  // namespace nolda::page::frame_links
