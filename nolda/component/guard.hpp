// Structure guards: the structure of a component instance belongs to its main, so layers
// inside an instance may be restyled, reworded and hidden but not added, removed or moved.
// The write commands that insert, paste, place, wrap, delete or move nodes ask here first
// and return the refusal sentence as their reason, writing nothing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "nolda/mutate/mutation.hpp"
#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::component::guard {

// Node ids of layers that take structural edits even inside an instance; the caller builds
// it for the page. An empty set allows nothing.
using AllowedSet = std::unordered_set<std::string>;

// The refusal for the instance element at `index` of `nodes` (a page's node list, read
// against `source`): "Structure belongs to {Name}'s main: edit the main component or detach
// this instance", where Name is the part of the raw `data-nolda-instance` value after its
// last "/", its first character upper-cased (full Unicode mapping). Without the attribute,
// without a value or for an index outside the list, the name is empty.
std::string refusal(std::string_view source, const tree::Nodes& nodes, tree::NodeIndex index);

// The refusal for inserting at `anchor`, or nothing when the insertion is allowed. Document
// start and end and an anchor that names no node are allowed. Going up from the place the
// new node would land, the first instance root met refuses (naming that instance) unless a
// node of `allowed` is met first; for a first- or last-child anchor the named node's own
// membership of `allowed` is looked at before its marker.
std::optional<std::string> structure_refusal_for_anchor(const tree::page::Page& page,
                                                        const AllowedSet& allowed,
                                                        const mutate::Anchor& anchor);

}  // namespace nolda::component::guard
