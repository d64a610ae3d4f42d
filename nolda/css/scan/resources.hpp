// Function helpers shared by the resource and custom-property scans, and the record of
// custom properties whose values reach an image fetch or are shown as text.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/css/syntax/tree.hpp"
#include "nolda/json/read.hpp"

namespace nolda::css::scan {

// What a caller knows about the custom properties of one stylesheet. Both empty is what a
// caller passes when it knows nothing beyond the stylesheet itself.
struct ProjectionCustomProperties {
  std::set<std::string> reachable;         // values that can reach an image fetch
  std::set<std::string> consumed_as_text;  // values used by an ordinary property

  bool operator==(const ProjectionCustomProperties&) const = default;
};

// Reads the record from JSON: an object with the required keys "reachable" and
// "consumed_as_text", each an array of strings (other keys ignored, duplicate strings
// collapse), or an array of exactly those two arrays in that order. Fails with the JSON
// reader's error ("missing field `consumed_as_text`", "duplicate field `reachable`", ...).
Result<ProjectionCustomProperties, json::ReadError> read_projection_custom_properties(
    std::string_view json_text);
// The same from an already-read value (no position in the error).
Result<ProjectionCustomProperties, json::ReadError> projection_custom_properties_from_value(
    const json::Value& value);
// The record as a JSON object in field order.
json::Value to_value(const ProjectionCustomProperties& record);

// The decoded, ASCII-lower-cased name of a generic function node (`image-set(`), or
// nothing for any other node, and for a quoted `url("...")`, which is a URL, not a
// function. Escapes in the name are decoded (`\69mage(` is `image`).
std::optional<std::string> function_name(const syntax::Tree& tree, syntax::NodeId id);

// True for the functions whose arguments an image fetch reads: "image", "image-set",
// "cross-fade", "-webkit-image-set", "-webkit-cross-fade".
bool is_image_function_name(std::string_view lower_name);
bool is_image_function(const syntax::Tree& tree, syntax::NodeId id);

// True for a `url()` node: an unquoted url token, or the `url(` function with a quoted
// argument.
bool is_url_node(const syntax::Tree& tree, syntax::NodeId id);

}  // namespace nolda::css::scan
