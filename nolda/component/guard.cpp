#include "nolda/component/guard.hpp"

#include <fmt/format.h>

#include "nolda/core/utf8.hpp"

namespace nolda::component::guard {
namespace {

constexpr std::string_view kInstance = "data-nolda-instance";

std::optional<tree::Attribute> instance_marker(const tree::NodeData& node) {
  for (const tree::Attribute& a : node.attributes)
    if (a.name == kInstance) return a;
  return std::nullopt;
}

bool is_allowed(const tree::NodeData& node, const AllowedSet& allowed) {
  return node.id && allowed.contains(std::string(*node.id));
}

// Walks up from `start` (inclusive): the first instance root refuses, a node of the
// allowed set (looked at after the marker) allows, and past the top nothing refuses.
std::optional<std::string> walk_up(const tree::page::Page& page, const AllowedSet& allowed,
                                   std::optional<tree::NodeIndex> start) {
  const tree::Nodes& nodes = page.document.nodes;
  for (std::optional<tree::NodeIndex> at = start; at && *at < nodes.size();
       at = nodes[*at].parent) {
    if (instance_marker(nodes[*at])) return refusal(page.source, nodes, *at);
    if (is_allowed(nodes[*at], allowed)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string refusal(std::string_view source, const tree::Nodes& nodes, tree::NodeIndex index) {
  std::string_view raw;
  if (index < nodes.size()) {
    if (const std::optional<tree::Attribute> marker = instance_marker(nodes[index]))
      raw = marker->raw_value(source).value_or(std::string_view());
  }
  const std::size_t slash = raw.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? raw : raw.substr(slash + 1);
  const std::size_t first = utf8::decode_at(name, 0).length;
  const std::string capitalised = utf8::to_upper_full(name.substr(0, first));
  return fmt::format(
      "Structure belongs to {}{}'s main: edit the main component or detach this instance",
      capitalised, name.substr(first));
}

std::optional<std::string> structure_refusal_for_anchor(const tree::page::Page& page,
                                                        const AllowedSet& allowed,
                                                        const mutate::Anchor& anchor) {
  const mutate::NodeAddress* address = anchor.node();
  if (address == nullptr) return std::nullopt;
  auto resolved = address->resolve(page.document);
  if (!resolved) return std::nullopt;
  const tree::NodeData& node = resolved->data();
  const bool inside =
      anchor.is<mutate::Anchor::FirstChildOf>() || anchor.is<mutate::Anchor::LastChildOf>();
  if (inside) {
    if (is_allowed(node, allowed)) return std::nullopt;
    if (instance_marker(node)) return refusal(page.source, page.document.nodes, resolved->index());
  }
  return walk_up(page, allowed, node.parent);
}

}  // namespace nolda::component::guard
