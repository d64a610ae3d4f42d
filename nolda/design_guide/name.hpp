// The design system's name in its guide text (`DESIGN.md`): the first heading line
// "# {name}" or "# {name} — {subtitle}", so that the name can be read and rewritten in place.
#pragma once

#include <optional>
#include <string_view>

#include "nolda/text/span.hpp"

namespace nolda::design_guide::name {

// The byte range of the name in `guide`: at the first line (split at line feeds) that
// begins with "# ", the rest of the line up to the first " — " (space, em dash, space),
// trimmed of white space. Nothing when there is no such line or its name is empty (a later
// heading is not looked at then). Never fails.
std::optional<Span> name_span(std::string_view guide);

}  // namespace nolda::design_guide::name
