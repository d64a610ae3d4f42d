// Whether a page is static: it runs no code, loads nothing from outside the project's own
// files, and reads the same in a browser as in this system's own reader.
//
// Markup copied between projects as a kit, or kept as an example, must be static. The page
// reader is much simpler than a browser's parser, so the check does not trust the tree
// alone: besides walking the tree for what runs or loads, it looks at the raw source for
// constructs where the two readings may part (a `<script` the tree does not show as a
// script element, a CDATA section, an encoding other than UTF-8) and never calls a page
// static whose reading was not clean. A false finding only refuses a file; a missed one
// would let code through, so every doubt is a finding.
//
// Everything here is a pure function of its inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::page::html_safety {

// What kind of construct makes a page dynamic.
enum class DynamicKind : std::uint8_t {
  Script = 0,          // a `script` element
  EventHandler = 1,    // an attribute whose name starts with "on"; text: the attribute name
  RunningElement = 2,  // an element that embeds, loads or animates, or `srcdoc`; text: tag name
  RunningUrl = 3,      // a URL attribute whose value can run code; text: the attribute name
  Misread = 4,         // markup that a browser reads differently; text: a sentence
};

// "Script", "EventHandler", "RunningElement", "RunningUrl", "Misread".
const char* to_wire(DynamicKind kind);

// The sentences of `Misread` findings. The ones with a tag take it without brackets.
inline constexpr std::string_view kCommentEndedEarly = "a comment a browser ends early";
std::string read_as_text(std::string_view tag);       // "<{tag}>, which a browser reads as text"
std::string markup_in_foreign(std::string_view tag);  // "markup in an SVG or MathML <{tag}>"
inline constexpr std::string_view kNotReadCleanly = "a page that could not be read cleanly";
inline constexpr std::string_view kHiddenScript = "a <script> tag that this reader does not see";
inline constexpr std::string_view kCdataSection =
    "a CDATA section, which a browser may read differently";
inline constexpr std::string_view kOtherEncoding =
    "a character encoding that a browser may read differently";

// The first construct of a page that makes it dynamic.
struct Dynamic {
  DynamicKind kind = DynamicKind::Script;
  std::uint32_t line = 1;  // 1-based line of the node (or source position) where it was found
  std::string text;        // empty for `Script`

  bool operator==(const Dynamic&) const = default;
};

// The first finding in source order, or nothing when the page is static. Findings come
// from the tree (in document order: a comment a browser ends early; elements a browser
// reads as text or as markup where this reader saw raw text; what runs or loads; event
// handlers, `srcdoc` and URL attributes that run) and from the source itself (an unclean
// reading, a `<script` the tree may not show, a CDATA section, a non-UTF-8 encoding). When
// two findings start at one offset the tree's wins. A blank page (only white space and
// byte-order marks) is static, although its reading is not clean; a page whose tree has no
// node under the document node but whose source is not blank is still scanned.
std::optional<Dynamic> first_dynamic(const tree::page::Page& page);

// An attribute's value as a browser reads it (character references decoded), or nothing
// when it has none; the checks below read URLs this way.
inline std::optional<std::string> value(std::string_view source, const tree::Attribute& attribute) {
  return attribute.decoded_value(source);
}

// The URL with every Unicode white space and control character dropped (everything up to
// and including the space, DEL through the C1 controls), backslashes turned into slashes,
// and the rest lower-cased with full Unicode case mapping. Ill-formed bytes are kept.
std::string normalise_url(std::string_view url);

// The part of `url` before its first "/", "?" or "#" (all of it when it has none).
std::string_view head(std::string_view url);

// Whether a URL as written (references already decoded) loads from outside the project's
// own files: protocol-relative, or a head with a scheme or an ampersand (a character
// reference that could hide a colon).
bool from_elsewhere(std::string_view url);

// Whether following or loading the URL can run code: any scheme but "tel", "http",
// "https", "mailto" and `data:` media types image/, font/, audio/ and video/; an empty
// scheme; an ampersand in the head.
bool runs(std::string_view url);

// Whether the node has an ancestor element `svg` or `math`, inside which a browser parses
// the content of `title`, `style` and `textarea` as markup.
bool in_foreign_content(const tree::Document& document, const tree::NodeData& node);

// The 1-based line of `offset` in `source`: one plus the line feeds before it (the offset
// clamped to the source, the count capped at 4,294,967,294).
std::uint32_t line_at(std::string_view source, std::size_t offset);

}  // namespace nolda::page::html_safety
