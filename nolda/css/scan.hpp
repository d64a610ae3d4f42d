// The reading step behind `Stylesheet::parse`: one parse of the text and one pre-order
// walk of its syntax tree, giving the blocks and the diagnostics without line numbers.
// The agent tools call it directly when they want the blocks of a text they do not keep.
#pragma once

#include <string_view>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/parse.hpp"

namespace nolda::css::scan {

struct Scanned {
  std::vector<model::Block> blocks;     // in pre-order of their declaration lists
  std::vector<Diagnostic> diagnostics;  // no `line` set

  bool operator==(const Scanned&) const = default;
};

// Reads `source`. Diagnostics come in this order: the parser's own findings, the
// byte-order mark (a warning), every unreadable part in document order, then every
// declaration with an empty value, block by block. Never fails.
Scanned scan(std::string_view source);

}  // namespace nolda::css::scan
