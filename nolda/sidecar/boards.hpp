// The `boards` section of the layout document: where every item sits on the canvas, keyed
// by page path or `<file>#<root id>`, in whole page pixels. People and agents edit it by
// hand, so the readers never fail: an entry they cannot use reads as no entry. The writers
// change only the entries they are given, keep every other key of an entry, and put the
// section back in key order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"
#include "nolda/sidecar/moves.hpp"

namespace nolda::sidecar::boards {

using moves::board_moves;
using moves::BoardMove;
using moves::BoardPosition;
using moves::position_of;
using moves::positions_in;

// Board key to position, and board key to a frozen canvas width (1 or more).
using Positions = std::map<std::string, BoardPosition>;
using Widths = std::map<std::string, std::int32_t>;

// The positions of the document in use (`read_sidecar`): every entry with a position by
// the entry rule. Never fails.
Positions read_boards(const std::filesystem::path& root);

// The widths of the document in use: entries whose `w` is a JSON integer from 1 to
// 2,147,483,647. `x` and `y` play no part. Never fails.
Widths read_board_widths(const std::filesystem::path& root);

// The widths of a document already in hand.
Widths widths_in(const json::Object& document);

// A copy of the entry under `key` in `boards` when it is an object, else an empty object.
json::Value board_entry(const json::Object& boards, const std::string& key);

// Sets `x` and `y` of each position's entry (creating the `.nolda` folder when missing)
// and removes the keys of `retire` in the same write; a key both placed and retired ends
// up removed. The section is written even when it ends up empty. Fails with the folder
// sentence, or the sentences of `read_document` and `write_document`; the file is then as
// it was.
Outcome<void> write_boards_retiring(const std::filesystem::path& root, const Positions& positions,
                                    const std::vector<std::string>& retire);

// Removes the entries of `keys`. Nothing is read for an empty list, and nothing is written
// when none of the keys was there. The folder is never created.
Outcome<void> forget_boards(const std::filesystem::path& root,
                            const std::vector<std::string>& keys);

}  // namespace nolda::sidecar::boards
