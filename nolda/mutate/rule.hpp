// What applying a mutation (or a composite of them) plans: the whole new source, the edits
// that make it from the old one, and the node ids planning created. The session prepares a
// write from it; nothing is written by planning.
#pragma once

#include <string>
#include <vector>

#include "nolda/text/edit.hpp"

namespace nolda::mutate::rule {

struct Applied {
  std::string source;                   // the complete new page source
  std::vector<text::edit::Edit> edits;  // old source's coordinates, ascending
  std::vector<std::string> minted;      // node ids created, in minting order
  bool operator==(const Applied&) const = default;
};

}  // namespace nolda::mutate::rule
