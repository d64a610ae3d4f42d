// Board moves: which items of the `boards` section of a layout document stand somewhere
// else in a later version of it. The canvas follows positions that people, agents or
// version control changed outside the engine through these moves. Pure computation:
// nothing here reads or writes a file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nolda/json/value.hpp"
#include "nolda/session/types.hpp"

namespace nolda::sidecar::moves {

// Left and top edges of an item on the canvas, in whole page pixels (signed 32-bit).
using BoardPosition = session::types::BoardPosition;

// One item whose position differs between two versions of the section. At least one of
// `before` and `after` is present, and when both are they differ.
struct BoardMove {
  std::string key;
  std::optional<BoardPosition> before;  // none: no usable entry in the earlier version
  std::optional<BoardPosition> after;   // none: no usable entry in the later version
  bool operator==(const BoardMove&) const = default;
};

// The position one board entry gives: an object whose `x` and `y` are both JSON integers
// (written without fraction or exponent) within the signed 32-bit range. Anything else
// (a float such as 12.0, a string, a missing key, an entry that is not an object) is no
// position, never an error.
std::optional<BoardPosition> position_of(const json::Value& entry);

// The positions of a document's `boards` section by the entry rule, keyed by board key in
// byte order; none when the section is absent or not an object.
std::map<std::string, BoardPosition> positions_in(const json::Object& document);

// The moves that lead from the boards of `earlier` to those of `later`, in ascending byte
// order of their keys. A `boards` value that is absent or not an object places nothing.
std::vector<BoardMove> board_moves(const json::Object& earlier, const json::Object& later);

// The net moves of `first` followed by `following`, in key order: the first move of a key
// keeps its `before`, the last one gives the `after`, and a key that ends where it started
// (a board dragged away and back, or added and removed again) has no move.
std::vector<BoardMove> joined_moves(const std::vector<BoardMove>& first,
                                    const std::vector<BoardMove>& following);

}  // namespace nolda::sidecar::moves
