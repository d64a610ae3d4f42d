#include "nolda/mutate/mutation.hpp"

namespace nolda::mutate::mutation {

NodeAddress NodeAddress::of(const tree::Nodes& nodes, tree::NodeIndex i) {
  if (i >= nodes.size()) return index(i);
  if (const std::optional<std::string_view> text = nodes.id_of(i)) return id(*text);
  return index(i);
}

Result<tree::NodeRef, MutateError> NodeAddress::resolve(const tree::Document& document) const {
  if (const auto* at = std::get_if<Index>(&kind)) {
    if (at->value < document.size()) return document.node(at->value);
  } else if (const auto* named = std::get_if<Id>(&kind)) {
    if (auto found = document.node_by_id(named->value); found && *found < document.size()) {
      return document.node(*found);
    }
  }
  return fail(MutateError::no_node(to_string()));
}

std::string NodeAddress::to_string() const {
  if (const auto* named = std::get_if<Id>(&kind)) return "#" + named->value;
  return fmt::format("node {}", std::get<Index>(kind).value);
}

const NodeAddress* Anchor::node() const {
  return std::visit(
      [](const auto& a) -> const NodeAddress* {
        if constexpr (requires { a.node; }) {
          return &a.node;
        } else {
          return nullptr;
        }
      },
      kind);
}

}  // namespace nolda::mutate::mutation
