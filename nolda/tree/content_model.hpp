// Whether an element may be placed inside another, asked before an edit inserts, moves,
// pastes or reparents an element. A refusal is a sentence saying why; nothing is written.
//
// Both questions look only at lowercase element names (compared exactly), never at a
// document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nolda::tree::content_model {

// Placements that a browser's HTML parser would restructure: a child whose start tag would
// end the parent, or a child that a heading, table part, select or colgroup cannot hold.
// Gives the refusal sentence, or nothing.
std::optional<std::string> parser_refusal(std::string_view parent, std::string_view child);

// The full check editors call: parents that hold nothing, then `parser_refusal`, then
// parents with a fixed list of children, then parents that take phrasing content only.
// Every sentence ends with "; nothing was written".
std::optional<std::string> refusal(std::string_view parent, std::string_view child);

}  // namespace nolda::tree::content_model
