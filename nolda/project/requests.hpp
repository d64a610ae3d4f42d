// Records that travel between the command handlers and the project thread's write steps:
// what a step answers after writing one page, and the pieces of a few requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nolda/sidecar/patch.hpp"

namespace nolda::project::requests {

// The page was written but its layout share could not be: why, and the patch left unapplied
// (for the host to retry).
struct SidecarFailure {
  std::string message;
  sidecar::patch::SidecarPatch patch;
  bool operator==(const SidecarFailure&) const = default;
};

// The answer of every step that writes one page.
struct StructuralOutcome {
  std::string source;               // the page's text after the step
  std::vector<std::string> minted;  // node ids the write minted, in minting order
  std::optional<SidecarFailure> sidecar;
  std::optional<std::string> focus_path;  // the page the host is to show after the step
  std::optional<std::string> node_id;     // the node the step is about
  bool wrote_page = true;                 // false when only the layout changed
  bool operator==(const StructuralOutcome&) const = default;
};

// One node asked for by a copy request, as it stands in its page.
struct CopiedRoot {
  std::string id;      // its data-node-id; empty when it has none
  std::string source;  // the exact bytes of its outer span
  std::string indent;  // the spaces and tabs opening its first line when it owns its lines
  std::vector<std::string> outward;  // ids outside the subtree it refers to, first seen first
  bool operator==(const CopiedRoot&) const = default;
};

// One board placement of a set-board-positions request.
struct BoardPlacement {
  std::string page;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> before;
  bool operator==(const BoardPlacement&) const = default;
};

}  // namespace nolda::project::requests
