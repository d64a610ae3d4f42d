// Function helpers shared by the resource and custom-property scans, and the record of
// custom properties whose values reach an image fetch or are shown as text.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/css/syntax/tree.hpp"
#include "nolda/json/read.hpp"
#include "nolda/text/span.hpp"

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

// What kind of reference a stylesheet makes.
enum class ImportKind : std::uint8_t {
  NotImport,      // a `url()` or a string reference
  Unconditional,  // an `@import` with nothing after its address but comments, space and `;`
  Conditional,    // an `@import` followed by a layer, supports or media condition
};
const char* to_wire(ImportKind kind);

// One thing a stylesheet makes the page load.
struct ResourceReference {
  // The address as written: quotes removed, whitespace trimmed, escapes decoded; not
  // resolved against any base.
  std::string value;
  // The text that names it: the whole `url(...)`, the whole quoted string with its quotes,
  // or for an `@import` the whole statement from `@` through its `;`. Splicing a new
  // reference into this span replaces exactly this reference.
  Span span;
  // Only for a string held by a custom property that an ordinary property also shows as
  // text: changing the string also changes what the page shows.
  bool consumed_as_text = false;
  ImportKind import = ImportKind::NotImport;

  bool operator==(const ResourceReference&) const = default;
};

// The references of a stylesheet could not be determined reliably: an `@import` without a
// readable address, a `url()` without a readable value, references that overlap, or a
// resource hidden in a stretch nested too deeply to read. Callers refuse to let the
// stylesheet's resources through.
struct ResourceSyntaxError {
  bool operator==(const ResourceSyntaxError&) const = default;
};

// Every reference of the stylesheet text, sorted by span start: imports, `url()`s that do
// not point into the document (`url(#clip)`) or sit in `@namespace`, strings inside image
// functions, and strings held by custom properties that `projection.reachable` (or the
// text itself) lets reach an image fetch. Fails rather than give a list that may miss or
// misplace a reference.
Result<std::vector<ResourceReference>, ResourceSyntaxError> resource_references_with_reachable(
    std::string_view text, const ProjectionCustomProperties& projection);
// The same, knowing nothing beyond the text.
Result<std::vector<ResourceReference>, ResourceSyntaxError> resource_references(
    std::string_view text);

// The quick test: true when the text holds anything that may load a resource (a `url()`,
// an `@import`, an image function outside `@namespace`), and also when a custom property
// holds a string or a `url(`, since another stylesheet may carry that value into an image
// fetch. Also true for strings after a `--name:` in a rule that could not be read (a
// `style` attribute's declarations read as a sheet) and for any string, url or image
// function in a stretch nested too deeply to read. False means no full scan is needed.
bool contains_resource_reference(std::string_view text);

// The decoded address of a `url()` node or a string node: the text between the first `(`
// and the last `)` of a `url()` (nothing when there are none), trimmed of Unicode
// whitespace, one pair of matching quotes removed, escapes decoded.
std::optional<std::string> resource_node_value(const syntax::Tree& tree, syntax::NodeId id);

}  // namespace nolda::css::scan
