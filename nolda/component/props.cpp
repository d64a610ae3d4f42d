#include "nolda/component/props.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "nolda/component/walk.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda::component::props {
namespace {

// The order in which the kinds are looked at on one element: a show prop first, so that an
// element marked both show and text reports show as the kind met first.
constexpr std::array<PropKind, 4> kVisitOrder = {PropKind::Show, PropKind::Text, PropKind::Slot,
                                                 PropKind::Swap};

bool is_prop_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

std::string_view attribute_name(PropKind kind) {
  switch (kind) {
    case PropKind::Text:
      return "data-nolda-text";
    case PropKind::Show:
      return "data-nolda-show";
    case PropKind::Slot:
      return "data-nolda-slot";
    case PropKind::Swap:
      return "data-nolda-swap";
  }
  return "data-nolda-text";
}

std::string_view to_wire(PropKind kind) {
  switch (kind) {
    case PropKind::Text:
      return "text";
    case PropKind::Show:
      return "show";
    case PropKind::Slot:
      return "slot";
    case PropKind::Swap:
      return "swap";
  }
  return "text";
}

std::optional<PropKind> from_wire(std::string_view word) {
  for (PropKind kind : kVisitOrder)
    if (to_wire(kind) == word) return kind;
  return std::nullopt;
}

Outcome<std::vector<ComponentProp>> collect_props(std::string_view source,
                                                  std::span<const tree::NodeRef> variants,
                                                  bool strict) {
  std::vector<ComponentProp> props;
  for (const tree::NodeRef& variant : variants) {
    if (!variant.valid()) continue;
    const tree::Document& document = variant.document();
    const tree::NodeIndex end = walk::subtree_end(variant);
    for (tree::NodeIndex at = variant.index(); at < end; ++at) {
      const tree::NodeRef layer = document.node(at);
      if (!layer.is_element()) continue;
      for (PropKind kind : kVisitOrder) {
        const std::optional<tree::Attribute> marker = layer.attribute(attribute_name(kind));
        if (!marker) continue;
        std::optional<std::string> name = marker->decoded_value(source);
        if (!name) continue;
        if (strict) {
          if (!is_prop_name(*name))
            return fail_with(
                fmt::format("{} \"{}\" is not a prop name", attribute_name(kind), *name));
          if (kind == PropKind::Show && at == variant.index())
            return fail_with("a variant cannot be a show prop; mark a layer inside it");
        }
        PropBinding binding{std::optional<std::string>(variant.id()),
                            std::optional<std::string>(layer.id()), holds_only_text(layer)};
        auto same = std::find_if(props.begin(), props.end(), [&](const ComponentProp& p) {
          return p.name == *name && (strict || p.kind == kind);
        });
        if (same == props.end()) {
          props.push_back(ComponentProp{std::move(*name), {std::move(binding)}, kind});
          continue;
        }
        if (same->kind != kind)
          return fail_with(fmt::format("{} is both a {} prop and a {} prop", *name,
                                       to_wire(same->kind), to_wire(kind)));
        same->bindings.push_back(std::move(binding));
      }
    }
  }
  return props;
}

bool holds_only_text(tree::NodeRef node) {
  if (!node.valid()) return true;
  const tree::NodeData& data = node.data();
  if (data.end_tag.is<tree::EndTag::Void>() || data.end_tag.is<tree::EndTag::SelfClosed>())
    return false;
  if (data.kind == tree::NodeKind::Element && (data.name == "textarea" || data.name == "script" ||
                                               data.name == "style" || data.name == "title"))
    return false;
  if (!data.first_child) return true;
  const tree::NodeRef child = node.document().node(*data.first_child);
  return child.kind() == tree::NodeKind::Text && !child.data().next_sibling;
}

std::vector<SetAxis> read_axes(std::string_view source, std::span<const tree::NodeRef> variants) {
  std::vector<SetAxis> axes;
  for (const tree::NodeRef& variant : variants) {
    const std::optional<tree::Attribute> attribute = variant.attribute("data-nolda-variant");
    if (!attribute) continue;
    std::optional<std::string> text = attribute->decoded_value(source);
    if (!text) continue;
    std::string_view rest = *text;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      const std::size_t equals = piece.find('=');
      if (equals != std::string_view::npos) {
        const std::string_view name = utf8::trim_unicode_whitespace(piece.substr(0, equals));
        const std::string_view value = utf8::trim_unicode_whitespace(piece.substr(equals + 1));
        auto axis = std::find_if(axes.begin(), axes.end(),
                                 [&](const SetAxis& a) { return a.name == name; });
        if (axis == axes.end()) {
          axes.push_back(SetAxis{std::string(name), {std::string(value)}});
        } else if (std::find(axis->values.begin(), axis->values.end(), value) ==
                   axis->values.end()) {
          axis->values.emplace_back(value);
        }
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return axes;
}

}  // namespace nolda::component::props
