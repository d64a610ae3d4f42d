// Writing one attribute of a start tag.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nolda/tree/tree.hpp"

namespace nolda::tree::tag {

// The attribute as it appears in a start tag, with its leading space: ` name` when `quote`
// is absent (the value is then not written), else ` name="value"` or ` name='value'`. The
// value is written as given: the caller escapes it for the chosen quote.
std::string attribute_text(std::string_view name, std::string_view value,
                           std::optional<tree::Quote> quote);

}  // namespace nolda::tree::tag
