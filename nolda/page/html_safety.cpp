#include "nolda/page/html_safety.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "nolda/core/ascii.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/scan/resources.hpp"
#include "nolda/tree/tokenizer.hpp"

namespace nolda::page::html_safety {

namespace {

using tree::NodeData;
using tree::NodeKind;

// Elements a browser reads as plain text up to their end tag, while this reader builds
// markup inside them.
constexpr std::array<std::string_view, 5> kReadAsText = {"xmp", "noembed", "noscript", "noframes",
                                                         "plaintext"};
// Elements that embed, load or navigate on their own.
constexpr std::array<std::string_view, 8> kEmbedding = {"base",   "frame",  "embed",  "iframe",
                                                        "object", "applet", "portal", "frameset"};
// SVG animation elements, which can rewrite other attributes (an `href` among them).
constexpr std::array<std::string_view, 4> kAnimating = {"set", "animate", "animatemotion",
                                                        "animatetransform"};
// Elements whose content this reader keeps as raw text but a browser parses as markup
// inside SVG or MathML.
constexpr std::array<std::string_view, 3> kRawInForeign = {"title", "style", "textarea"};
// Attributes whose value is a URL that a browser follows or loads.
constexpr std::array<std::string_view, 17> kUrlAttributes = {
    "src",      "cite",       "data",       "href",       "ping",       "action",
    "itemid",   "poster",     "srcset",     "archive",    "codebase",   "longdesc",
    "manifest", "background", "formaction", "xlink:href", "imagesrcset"};
// Encoding labels that a browser reads as UTF-8 when a page names them.
constexpr std::array<std::string_view, 6> kUtf8Labels = {
    "utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& set, std::string_view name) {
  return std::find(set.begin(), set.end(), name) != set.end();
}

// A finding and the source offset it was found at, so that findings of the tree walk and
// of the source scans can be put in order.
struct Found {
  std::size_t offset = 0;
  Dynamic dynamic;
};

Found found(std::string_view source, std::size_t offset, DynamicKind kind, std::string text) {
  return Found{offset, Dynamic{kind, line_at(source, offset), std::move(text)}};
}

// The texts of the node's Text and RawText children; a child whose span does not fit the
// source gives nothing for the whole list.
std::optional<std::vector<std::string_view>> child_texts(const tree::page::Page& page,
                                                         const NodeData& node) {
  std::vector<std::string_view> out;
  std::optional<tree::NodeIndex> at = node.first_child;
  while (at && *at < page.document.nodes.size()) {
    const NodeData& c = page.document.nodes[*at];
    if (c.kind == NodeKind::Text || c.kind == NodeKind::RawText) {
      if (!c.span.fits(page.source.size())) return std::nullopt;
      out.push_back(std::string_view(page.source).substr(c.span.start, c.span.length()));
    }
    at = c.next_sibling;
  }
  return out;
}

bool is_utf8_label(std::string_view label) {
  std::size_t b = 0;
  std::size_t e = label.size();
  while (b < e && tree::tokenizer::is_space(label[b])) ++b;
  while (e > b && tree::tokenizer::is_space(label[e - 1])) --e;
  const std::string lowered = ascii::lower(label.substr(b, e - b));
  return one_of(kUtf8Labels, lowered);
}

// The first finding of one element, or nothing.
std::optional<Dynamic> element_finding(const tree::page::Page& page, const NodeData& node) {
  const std::string_view tag = node.name;
  const std::string_view source = page.source;
  auto make = [](DynamicKind kind, std::string_view text) {
    return Dynamic{kind, 0, std::string(text)};
  };

  // How a browser reads it.
  if (one_of(kReadAsText, tag)) return make(DynamicKind::Misread, read_as_text(tag));
  if (one_of(kRawInForeign, tag) && in_foreign_content(page.document, node)) {
    const auto texts = child_texts(page, node);
    if (!texts) return make(DynamicKind::Misread, markup_in_foreign(tag));
    for (std::string_view t : *texts) {
      // "<" starts markup there; a comment end is read differently too.
      if (t.find('<') != std::string_view::npos || t.find("-->") != std::string_view::npos)
        return make(DynamicKind::Misread, markup_in_foreign(tag));
    }
  }

  // What it runs or loads.
  if (tag == "script") return make(DynamicKind::Script, {});
  if (one_of(kEmbedding, tag) || one_of(kAnimating, tag))
    return make(DynamicKind::RunningElement, tag);
  if (tag == "meta") {
    for (const tree::Attribute& a : node.attributes)
      if (a.name == "http-equiv") return make(DynamicKind::RunningElement, "meta");
    for (const tree::Attribute& a : node.attributes) {
      if (a.name != "charset") continue;
      // A page that names another encoding may be decoded so that its markup differs.
      const auto v = a.decoded_value(source);
      if (!v || !is_utf8_label(*v)) return make(DynamicKind::Misread, std::string(kOtherEncoding));
      break;
    }
  }
  if (tag == "link") {
    for (const tree::Attribute& a : node.attributes) {
      if (a.name != "href") continue;
      const auto v = a.decoded_value(source);
      if (v && from_elsewhere(*v)) return make(DynamicKind::RunningElement, "link");
      break;
    }
  }
  if (tag == "style") {
    const auto texts = child_texts(page, node);
    if (!texts) return make(DynamicKind::RunningElement, "style");
    for (std::string_view t : *texts) {
      const auto refs = css::scan::resource_references(t);
      if (!refs) return make(DynamicKind::RunningElement, "style");
      for (const css::scan::ResourceReference& r : *refs)
        if (from_elsewhere(r.value)) return make(DynamicKind::RunningElement, "style");
    }
  }

  // Its attributes, in order.
  for (const tree::Attribute& a : node.attributes) {
    const std::string_view name = a.name;
    if (name.size() >= 2 && name[0] == 'o' && name[1] == 'n')
      return make(DynamicKind::EventHandler, name);
    if (name == "srcdoc") return make(DynamicKind::RunningElement, "srcdoc");
    if (one_of(kUrlAttributes, name)) {
      const auto v = a.decoded_value(source);
      if (v && runs(*v)) return make(DynamicKind::RunningUrl, name);
    }
  }
  return std::nullopt;
}

// The first finding of the tree walk, in document order.
std::optional<Found> tree_finding(const tree::page::Page& page) {
  const std::string_view source = page.source;
  const auto& nodes = page.document.nodes;
  // Index order is document order (pre-order), so a plain loop visits the nodes in turn.
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const NodeData& node = nodes[i];
    std::optional<Dynamic> d;
    if (node.kind == NodeKind::Comment) {
      const std::string_view text = page.text(node.span);
      if (text.find("--!") != std::string_view::npos)
        d = Dynamic{DynamicKind::Misread, 0, std::string(kCommentEndedEarly)};
    } else if (node.kind == NodeKind::Element) {
      d = element_finding(page, node);
    }
    if (d) {
      d->line = line_at(source, node.span.start);
      return Found{node.span.start, std::move(*d)};
    }
  }
  return std::nullopt;
}

// The offsets where the tree shows an element named `tag` starting.
std::unordered_set<std::size_t> element_starts(const tree::Document& document,
                                               std::string_view tag) {
  std::unordered_set<std::size_t> out;
  for (const NodeData& n : document.nodes)
    if (n.kind == NodeKind::Element && n.name == tag) out.insert(n.span.start);
  return out;
}

// The first offset of a `<meta` that a browser's encoding prescan would read as a tag
// ("<meta" then white space or "/") where the tree shows no `meta` element.
std::optional<std::size_t> stray_meta(const tree::page::Page& page) {
  const std::string_view s = page.source;
  std::optional<std::unordered_set<std::size_t>> metas;
  for (std::size_t at = ascii::find_ci(s, "<meta", 0); at != std::string_view::npos;
       at = ascii::find_ci(s, "<meta", at + 1)) {
    const std::size_t after = at + 5;
    if (after < s.size() && !tree::tokenizer::is_space(s[after]) && s[after] != '/') continue;
    if (!metas) metas = element_starts(page.document, "meta");
    if (!metas->contains(at)) return at;
  }
  return std::nullopt;
}

// The first finding of the source scans, or nothing. Each scan gives its first offset;
// the earliest wins.
std::optional<Found> source_finding(const tree::page::Page& page) {
  const std::string_view s = page.source;
  std::optional<Found> best;
  auto offer = [&](std::size_t offset, std::string_view sentence) {
    if (!best || offset < best->offset)
      best = found(s, offset, DynamicKind::Misread, std::string(sentence));
  };

  // A UTF-16 byte-order mark makes a browser decode every byte pair as one character.
  if (s.size() >= 2 && ((s[0] == '\xFE' && s[1] == '\xFF') || (s[0] == '\xFF' && s[1] == '\xFE')))
    offer(0, kOtherEncoding);
  if (const auto meta = stray_meta(page)) offer(*meta, kOtherEncoding);

  // Every script element of the tree is found by the walk at this same offset and wins the
  // tie; any other "<script" is a place where the two readings may part.
  if (const std::size_t at = ascii::find_ci(s, "<script", 0); at != std::string_view::npos)
    offer(at, kHiddenScript);
  // Inside SVG or MathML a CDATA section runs to "]]>", not to the first ">".
  if (const std::size_t at = ascii::find_ci(s, "<![cdata[", 0); at != std::string_view::npos)
    offer(at, kCdataSection);

  if (!page.clean) {
    // Where the reader met something malformed it went on its own way, which may hide
    // markup that a browser would find; the first error marks the place.
    std::size_t at = 0;
    const ParseOutcome<tree::page::Page> again = tree::page::Page::parse(s);
    for (const Diagnostic& d : again.diagnostics) {
      if (!d.is_error()) continue;
      at = d.span.start;
      break;
    }
    offer(at, kNotReadCleanly);
  }
  return best;
}

// Whether the source holds only byte-order marks and ASCII white space.
bool is_blank(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.compare(i, 3, "\xEF\xBB\xBF") == 0) {
      i += 3;
    } else if (tree::tokenizer::is_space(s[i])) {
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

void append_bytes(std::string& out, std::string_view text, std::size_t at, std::size_t len) {
  out.append(text.substr(at, len));
}

}  // namespace

bool in_foreign_content(const tree::Document& document, const tree::NodeData& node) {
  std::optional<tree::NodeIndex> at = node.parent;
  // Parent links always point to a smaller index, so the walk ends; the bound is a guard
  // against a document that breaks that rule.
  for (std::size_t steps = 0; at && *at < document.nodes.size() && steps <= document.nodes.size();
       ++steps) {
    const NodeData& p = document.nodes[*at];
    if (p.kind == NodeKind::Element && (p.name == "svg" || p.name == "math")) return true;
    at = p.parent;
  }
  return false;
}

const char* to_wire(DynamicKind kind) {
  switch (kind) {
    case DynamicKind::Script:
      return "Script";
    case DynamicKind::EventHandler:
      return "EventHandler";
    case DynamicKind::RunningElement:
      return "RunningElement";
    case DynamicKind::RunningUrl:
      return "RunningUrl";
    case DynamicKind::Misread:
      return "Misread";
  }
  return "Misread";
}

std::string read_as_text(std::string_view tag) {
  return fmt::format("<{}>, which a browser reads as text", tag);
}

std::string markup_in_foreign(std::string_view tag) {
  return fmt::format("markup in an SVG or MathML <{}>", tag);
}

std::uint32_t line_at(std::string_view source, std::size_t offset) {
  const std::size_t end = std::min(offset, source.size());
  const std::size_t feeds =
      static_cast<std::size_t>(std::count(source.begin(), source.begin() + end, '\n'));
  constexpr std::size_t kMaxFeeds = 4'294'967'294u;
  return static_cast<std::uint32_t>(std::min(feeds, kMaxFeeds) + 1);
}

std::string normalise_url(std::string_view url) {
  std::string kept;
  kept.reserve(url.size());
  std::size_t i = 0;
  while (i < url.size()) {
    const utf8::Decoded d = utf8::decode_at(url, i);
    const std::size_t len = d.length == 0 ? 1 : d.length;
    const char32_t c = d.code_point;
    const bool ill_formed =
        c == utf8::kReplacementCharacter && len == 1 && static_cast<unsigned char>(url[i]) >= 0x80;
    if (ill_formed) {
      append_bytes(kept, url, i, len);
    } else if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || utf8::is_unicode_whitespace(c)) {
      // dropped: a browser strips or ignores these inside a scheme
    } else if (c == '\\') {
      kept.push_back('/');
    } else {
      append_bytes(kept, url, i, len);
    }
    i += len;
  }
  return utf8::to_lower_full(kept);
}

std::string_view head(std::string_view url) {
  const std::size_t cut = url.find_first_of("/?#");
  return cut == std::string_view::npos ? url : url.substr(0, cut);
}

bool from_elsewhere(std::string_view url) {
  const std::string n = normalise_url(url);
  if (n.starts_with("//")) return true;
  const std::string_view h = head(n);
  return h.find(':') != std::string_view::npos || h.find('&') != std::string_view::npos;
}

bool runs(std::string_view url) {
  const std::string n = normalise_url(url);
  const std::string_view h = head(n);
  if (h.find('&') != std::string_view::npos) return true;
  const std::size_t colon = h.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = h.substr(0, colon);
  if (scheme.empty()) return true;
  if (scheme == "tel" || scheme == "http" || scheme == "https" || scheme == "mailto") return false;
  if (scheme == "data") {
    const std::string_view rest = std::string_view(n).substr(colon + 1);
    for (std::string_view media : {"image/", "font/", "audio/", "video/"})
      if (rest.starts_with(media)) return false;
    return true;
  }
  return true;
}

std::optional<Dynamic> first_dynamic(const tree::page::Page& page) {
  // Nothing can run or load in a page of no markup at all; that is the one page that is
  // static even though it does not read cleanly (an empty file is reported as unclean).
  if (is_blank(page.source)) return std::nullopt;
  std::optional<Found> from_tree = tree_finding(page);
  std::optional<Found> from_source = source_finding(page);
  if (from_tree && (!from_source || from_tree->offset <= from_source->offset))
    return std::move(from_tree->dynamic);
  if (from_source) return std::move(from_source->dynamic);
  return std::nullopt;
}

}  // namespace nolda::page::html_safety
