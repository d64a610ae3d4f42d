#include "nolda/css/scan/resources.hpp"

#include <vector>

#include "nolda/css/scan/selectors.hpp"
#include "nolda/json/record.hpp"

namespace nolda::css::scan {

namespace syn = nolda::css::syntax;

namespace {

// The wire shape: arrays of strings, sets once read.
struct ProjectionWire {
  std::vector<std::string> reachable;
  std::vector<std::string> consumed_as_text;
};
inline auto json_record(json::Of<ProjectionWire>) {
  return json::record<ProjectionWire>(
      "ProjectionCustomProperties", json::field("reachable", &ProjectionWire::reachable),
      json::field("consumed_as_text", &ProjectionWire::consumed_as_text));
}

ProjectionCustomProperties from_wire(ProjectionWire&& wire) {
  ProjectionCustomProperties out;
  for (auto& s : wire.reachable) out.reachable.insert(std::move(s));
  for (auto& s : wire.consumed_as_text) out.consumed_as_text.insert(std::move(s));
  return out;
}

std::string lower_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The decoded, lower-cased name of a Function node's function token (without `(`).
std::optional<std::string> raw_function_name(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  if (n.kind != syn::NodeKind::Function) return std::nullopt;
  const syn::Token* t = tree.token_of(id);
  if (t == nullptr || t->kind != syn::TokenKind::Function || t->end <= t->start)
    return std::nullopt;
  // The token's text is the name and its `(`.
  const std::string_view name = tree.source.substr(t->start, t->end - t->start - 1);
  if (name.empty()) return std::nullopt;
  return lower_ascii(decode_css_identifier(name));
}

}  // namespace

Result<ProjectionCustomProperties, json::ReadError> read_projection_custom_properties(
    std::string_view json_text) {
  auto wire = json::from_text<ProjectionWire>(json_text);
  if (!wire) return fail(std::move(wire.error()));
  return from_wire(std::move(*wire));
}

Result<ProjectionCustomProperties, json::ReadError> projection_custom_properties_from_value(
    const json::Value& value) {
  auto wire = json::from_value<ProjectionWire>(value);
  if (!wire) return fail(std::move(wire.error()));
  return from_wire(std::move(*wire));
}

json::Value to_value(const ProjectionCustomProperties& record) {
  ProjectionWire wire{{record.reachable.begin(), record.reachable.end()},
                      {record.consumed_as_text.begin(), record.consumed_as_text.end()}};
  return json::to_value(wire);
}

std::optional<std::string> function_name(const syn::Tree& tree, syn::NodeId id) {
  auto name = raw_function_name(tree, id);
  if (!name || *name == "url") return std::nullopt;
  return name;
}

bool is_image_function_name(std::string_view lower_name) {
  for (std::string_view f :
       {"image", "image-set", "cross-fade", "-webkit-image-set", "-webkit-cross-fade"})
    if (lower_name == f) return true;
  return false;
}

bool is_image_function(const syn::Tree& tree, syn::NodeId id) {
  const auto name = function_name(tree, id);
  return name && is_image_function_name(*name);
}

bool is_url_node(const syn::Tree& tree, syn::NodeId id) {
  const syn::Node& n = tree.node(id);
  if (n.kind == syn::NodeKind::ComponentToken) {
    const syn::Token* t = tree.token_of(id);
    return t != nullptr && (t->kind == syn::TokenKind::Url || t->kind == syn::TokenKind::BadUrl);
  }
  const auto name = raw_function_name(tree, id);
  return name && *name == "url";
}

}  // namespace nolda::css::scan
