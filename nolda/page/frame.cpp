#include "nolda/page/frame.hpp"

#include <fmt/format.h>

#include "nolda/core/utf8.hpp"

namespace nolda::page::frame {
namespace {

// The frame root candidate: the first element directly under the content root that is not
// a `link`, or nothing.
std::optional<tree::NodeRef> candidate(const tree::Document& document) {
  if (document.content_root >= document.size()) return std::nullopt;
  for (tree::NodeRef child : document.node(document.content_root).children()) {
    if (!child.is_element() || child.name() == "link") continue;
    return child;
  }
  return std::nullopt;
}

bool is_ascii_alnum(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

std::optional<tree::NodeRef> frame_root(const tree::Document& document) {
  std::optional<tree::NodeRef> root = candidate(document);
  if (!root || !root->attribute(kFrameAttribute)) return std::nullopt;
  return root;
}

std::optional<tree::NodeRef> frame_root(const tree::page::Page& page) {
  return frame_root(page.document);
}

std::optional<std::string> frame_of(const tree::page::Page& page) {
  std::optional<tree::NodeRef> root = frame_root(page.document);
  if (!root) return std::nullopt;
  const std::optional<tree::Attribute> owner = root->attribute(kFrameAttribute);
  if (!owner || !owner->value_span) return std::nullopt;
  std::optional<std::string_view> raw = owner->raw_value(page.source);
  if (!raw) return std::nullopt;
  std::string_view value = utf8::trim_unicode_whitespace(*raw);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

bool is_frame_root(const tree::Document& document, tree::NodeIndex index) {
  std::optional<tree::NodeRef> root = frame_root(document);
  return root && root->index() == index;
}

bool is_frame_head(const tree::Document& document, tree::NodeIndex index) {
  if (index >= document.size()) return false;
  const tree::NodeData& node = document.nodes[index];
  if (!node.is_element() || node.name != "link") return false;
  if (node.parent != document.content_root) return false;
  std::optional<tree::NodeRef> root = frame_root(document);
  return root && node.span.start < root->span().start;
}

std::string frames_dir(std::string_view page_path) {
  std::string_view stem = page_path;
  if (stem.size() > 4 && stem.ends_with(".html")) {
    stem.remove_suffix(5);
  } else if (stem.ends_with(".htm")) {
    stem.remove_suffix(4);
  }
  return fmt::format("{}.frames", stem);
}

std::optional<std::string> page_of_path(std::string_view path) {
  const std::size_t at = path.find(".frames/");
  if (at == std::string_view::npos) return std::nullopt;
  return fmt::format("{}.html", path.substr(0, at));
}

std::string file_name(std::string_view display_name, const TakenTest& taken) {
  const std::string lowered = utf8::to_lower_full(utf8::trim_unicode_whitespace(display_name));

  std::string base;
  for (std::size_t at = 0; at < lowered.size();) {
    const utf8::Decoded d = utf8::decode_at(lowered, at);
    if (utf8::is_unicode_whitespace(d.code_point) || d.code_point == U'-') {
      // A run of dashes collapses to one; nothing is lost by never writing the second.
      if (!base.ends_with('-')) base += '-';
    } else if (is_ascii_alnum(d.code_point)) {
      base += static_cast<char>(d.code_point);
    }
    at += d.length;
  }
  while (base.starts_with('-')) base.erase(0, 1);
  while (base.ends_with('-')) base.pop_back();
  if (base.empty()) base = "frame";

  std::string candidate = base + ".html";
  for (unsigned n = 2; taken && taken(candidate); ++n)
    candidate = fmt::format("{}-{}.html", base, n);
  return candidate;
}

}  // namespace nolda::page::frame
