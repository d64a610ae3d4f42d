// Page frames. A page `x.html` (or `x.htm`) may keep parts of itself in separate files, its
// frames, in the folder `x.frames/` beside it, so that several people or agents can work on
// one page without touching the same file.
//
// A frame file is an HTML fragment. Only the nodes directly under the document's
// `content_root` matter (a fragment has no `body` or `html`, so these are its top-level
// nodes), in this order: comments, white space and other non-element nodes; zero or more
// `link` elements, the frame head; then the frame root, the first element there that is not
// a `link`. The frame root carries `data-nolda-frame` with the project path of its owner
// page; readers trim the value, and a blank value names no page. Nodes after the frame root
// are not looked at. The head's links belong to the file, not the design: they get no node
// ids and are not layers.
//
// Everything here is a pure function of its inputs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::page::frame {

// The attribute on a frame root that names its owner page.
inline constexpr std::string_view kFrameAttribute = "data-nolda-frame";
// The first line of a new frame file; readers ignore it.
inline constexpr std::string_view kFrameFileComment =
    "<!-- Nolda frame: a fragment of the page named on its root; see AGENTS.md -->";

// The owner page path that the page's frame root names (its first `data-nolda-frame` value,
// raw and trimmed of white space), or nothing when the page is not a frame or the value is
// blank.
std::optional<std::string> frame_of(const tree::page::Page& page);

// The frame root of `page` when the first element directly under the content root that is
// not a `link` carries `data-nolda-frame` (whatever its value), or nothing. The reference is
// valid as long as the page stays where it is.
std::optional<tree::NodeRef> frame_root(const tree::page::Page& page);
std::optional<tree::NodeRef> frame_root(const tree::Document& document);

// Whether node `index` is that frame root: an element carrying `data-nolda-frame` that is
// the first non-`link` element directly under the content root.
bool is_frame_root(const tree::Document& document, tree::NodeIndex index);

// Whether node `index` is a `link` element directly under the content root of a frame page
// that starts before the frame root in the source.
bool is_frame_head(const tree::Document& document, tree::NodeIndex index);

// The frames folder of a page path: `pages/home.html` and `pages/home.htm` give
// `pages/home.frames`; any other path gets ".frames" appended as it is. The extension test
// is case-sensitive: `Home.HTML` gives `Home.HTML.frames`.
std::string frames_dir(std::string_view page_path);

// The owner page of a path inside a frames folder: the text before the first `.frames/`
// followed by `.html`; nothing when the path contains no `.frames/`.
std::optional<std::string> page_of_path(std::string_view path);

// Whether a file name is already taken.
using TakenTest = std::function<bool(std::string_view file_name)>;

// The file name for a new frame called `display_name`: the name trimmed and lower-cased
// (full Unicode), white space turned into `-`, everything but `-`, ASCII letters and digits
// dropped, runs of `-` collapsed and `-` trimmed from both ends; "frame" when nothing is
// left. Gives `{base}.html`, or `{base}-2.html`, `{base}-3.html`, ... when `taken` says the
// earlier candidates are taken.
std::string file_name(std::string_view display_name, const TakenTest& taken);

}  // namespace nolda::page::frame
