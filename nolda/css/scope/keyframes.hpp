// Renaming keyframes where animations name them.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace nolda::css::scope::keyframes {

// `text` with every keyframes name of `names` (old name to new name, compared byte for
// byte) replaced where an `animation`, `animation-name`, `-webkit-animation` or
// `-webkit-animation-name` declaration (property compared in ASCII lower case) uses it: a
// whole run of identifier characters outside parentheses, strings and comments of the
// declaration's value. Everything else is copied byte for byte, so `var(--spin)`, `"spin"`
// and `spin-fast` stay as they are. Quoted text is copied whole, so in HTML only the
// declarations outside attribute values (those of `<style>` blocks) are renamed. An empty
// map gives `text` back. Pure.
std::string rename_animation_names(std::string_view text,
                                   const std::map<std::string, std::string>& names);

}  // namespace nolda::css::scope::keyframes
