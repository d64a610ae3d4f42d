// One HTML page as the system reads and edits it: the source, the tree built from it, and
// whether it was read cleanly.
//
// Reading contract:
// - `Page::parse` never fails and never crashes, whatever the bytes: bad input gives an
//   unclean page and diagnostics (severity Error, lines filled in), never a missing value.
// - `clean` is the gate for editing: editors refuse to change a page that is not clean.
// - An unclean page's tree is a best effort. Where the reader met something malformed it
//   went on in its own way, which is not always the way a browser goes on, so the tree of
//   an unclean page may not show every script, event handler or outside load that a
//   browser would find in the same bytes. Nothing built on this reader may treat a page
//   whose reading is not clean as free of scripts or outside loads.
// - The page owns its source; the document refers to it only through byte spans, so a
//   page may be moved and copied freely. (A `tree::NodeRef` points at the document and is
//   valid only as long as the page stays where it is.)
// - Parsing is a pure function of the text; pages are plain values and may be read on any
//   number of threads at once.
//
// Limits and cost:
// - A source over 64 MiB (`text::parse::kMaxSourceBytes`, the safe-file module's read cap)
//   is refused before it is read: the page keeps the text, its document is the root alone,
//   and the one diagnostic says how long the text is and what the limit is.
// - At most 10,000 diagnostics are listed (see `text/parse.hpp`); the rest are counted in
//   one last diagnostic.
// - Nesting has no limit of its own: open elements are kept on an explicit stack (4 bytes
//   each), never by recursion. Node indices are 32-bit; the size limit keeps a page far
//   below that.
// - Time is linear in the source. Memory, besides the source, is 48 bytes per node, 24 per
//   attribute and the distinct names and ids, plus the listed diagnostics (at most 10,000,
//   of at most 1 MiB of messages). At the peak that is 11 to 13 bytes per source byte for a
//   page of nothing but nested `<div>`s (a node every 5 bytes), 3 to 4 for elements with
//   many attributes, 2 to 3 for real pages; the densest pages cost more: 17 for `<b>` over
//   and over, 25 for `<b>x` (a node every 2 bytes). No token list is kept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nolda/text/parse.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::tree::page {

struct Page {
  std::string source;
  tree::Document document;
  bool clean = false;  // no diagnostic of severity Error was reported

  bool operator==(const Page&) const = default;

  // Reads a page, taking over an owned text.
  static ParseOutcome<Page> parse(std::string&& source);
  // Reads a page from a borrowed text, which is copied.
  static ParseOutcome<Page> parse(std::string_view source);
  static ParseOutcome<Page> parse(const char* source) { return parse(std::string_view(source)); }

  // The text of `s` in the source, or empty when it does not fit.
  std::string_view text(Span s) const;
};

// One diagnostic, "the declaration `{}` has no value", for every declaration of an
// element's first `style` attribute that has a colon but nothing after it; in document
// order, and within an element in declaration order.
std::vector<Diagnostic> invalid_declarations(std::string_view source,
                                             const tree::Document& document);
// The same, added to `findings`.
void invalid_declarations(std::string_view source, const tree::Document& document,
                          Findings& findings);

}  // namespace nolda::tree::page
