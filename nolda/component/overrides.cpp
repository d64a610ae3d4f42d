#include "nolda/component/overrides.hpp"

#include <algorithm>
#include <array>

#include "nolda/component/props.hpp"
#include "nolda/component/walk.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/css/decl_scanner.hpp"
#include "nolda/css/declarations.hpp"

namespace nolda::component::overrides {
namespace {

constexpr std::string_view kInstance = "data-nolda-instance";

// Attributes that are not compared as attributes: `style` and `hidden` have their own
// comparisons, and the rest are identities and markers the system writes itself.
constexpr std::array<std::string_view, 11> kNotCompared = {"style",
                                                           "hidden",
                                                           "data-node-id",
                                                           "data-nolda-ref",
                                                           "data-nolda-show",
                                                           "data-nolda-text",
                                                           "data-nolda-slot",
                                                           "data-nolda-swap",
                                                           "data-nolda-synced",
                                                           "data-nolda-variant",
                                                           "data-nolda-instance"};

bool is_compared(std::string_view name) {
  return std::find(kNotCompared.begin(), kNotCompared.end(), name) == kNotCompared.end();
}

bool is_instance(const tree::NodeData& node) {
  return std::any_of(node.attributes.begin(), node.attributes.end(),
                     [](const tree::Attribute& a) { return a.name == kInstance; });
}

// An attribute as compared: its name and its raw value, absent without one.
struct ComparedAttribute {
  std::string_view name;
  std::optional<std::string_view> value;
};

std::vector<ComparedAttribute> compared_attributes(std::string_view source, tree::NodeRef node) {
  std::vector<ComparedAttribute> out;
  for (const tree::Attribute& a : node.attributes())
    if (is_compared(a.name)) out.push_back(ComparedAttribute{a.name, a.raw_value(source)});
  return out;
}

}  // namespace

std::vector<tree::NodeRef> outermost_instances(const tree::page::Page& page) {
  std::vector<tree::NodeRef> out;
  const tree::Document& document = page.document;
  // Index order is document order and a subtree is a run of indices, so past an instance
  // the walk skips straight to the end of its subtree.
  for (tree::NodeIndex at = 0; at < document.nodes.size();) {
    const tree::NodeData& node = document.nodes[at];
    if (node.kind == tree::NodeKind::Element && is_instance(node)) {
      out.push_back(document.node(at));
      at = std::max<tree::NodeIndex>(at + 1, walk::subtree_end(document.node(at)));
      continue;
    }
    ++at;
  }
  return out;
}

std::vector<tree::NodeRef> owned_layers(tree::NodeRef instance) {
  std::vector<tree::NodeRef> out;
  if (!instance.valid()) return out;
  const tree::Document& document = instance.document();
  const tree::NodeIndex end = walk::subtree_end(instance);
  for (tree::NodeIndex at = instance.index() + 1; at < end; ++at) {
    const tree::NodeData& node = document.nodes[at];
    if (node.kind != tree::NodeKind::Element) continue;
    std::optional<tree::NodeIndex> up = node.parent;
    while (up && !is_instance(document.nodes[*up])) up = document.nodes[*up].parent;
    if (up == instance.index()) out.push_back(document.node(at));
  }
  return out;
}

std::string_view raw_text(std::string_view source, tree::NodeRef node) {
  const std::optional<tree::NodeData> data = node.get();
  if (!data || !data->first_child) return {};
  const std::optional<Span> end_tag = data->end_tag.explicit_span();
  if (!end_tag) return {};
  const Span inner{data->start_tag.end, end_tag->start};
  if (inner.start > inner.end || !inner.fits(source.size())) return {};
  return source.substr(inner.start, inner.end - inner.start);
}

std::vector<InlineDeclaration> inline_declarations(std::string_view source, tree::NodeRef node) {
  std::vector<InlineDeclaration> out;
  const std::optional<tree::Attribute> style = node.attribute("style");
  if (!style || !style->value_span) return out;
  const std::optional<std::string_view> raw = style->raw_value(source);
  if (!raw) return out;
  for (const css::decl_scanner::Declaration& d :
       css::decl_scanner::scan_declarations(*raw, style->value_span->start)) {
    // The scanner's value stops before a trailing `!important`; an override keeps it, so
    // the value runs on to the end of the declaration.
    const std::size_t value_start = std::min(d.value.start, d.span.end);
    const std::string_view property = source.substr(d.name.start, d.name.end - d.name.start);
    const std::string_view value = source.substr(value_start, d.span.end - value_start);
    out.push_back(InlineDeclaration{
        utf8::trim_unicode_whitespace(property),
        d.value.start >= d.span.end ? std::string_view() : utf8::trim_unicode_whitespace(value)});
  }
  return out;
}

LayerOverrides layer_overrides(std::string_view instance_source, tree::NodeRef instance_layer,
                               std::string_view main_source, tree::NodeRef main_layer) {
  LayerOverrides out;

  if (props::holds_only_text(instance_layer) && props::holds_only_text(main_layer)) {
    const std::string_view own = raw_text(instance_source, instance_layer);
    if (own != raw_text(main_source, main_layer)) out.text = std::string(own);
  }

  const bool hidden = instance_layer.attribute("hidden").has_value();
  if (hidden != (main_layer.attribute("hidden").has_value())) out.hidden = hidden;

  // Property names match as CSS matches them: custom properties exactly, others in any
  // ASCII case, so `COLOR: red` against `color: red` is no change.
  const std::vector<InlineDeclaration> own_declarations =
      inline_declarations(instance_source, instance_layer);
  const std::vector<InlineDeclaration> main_declarations =
      inline_declarations(main_source, main_layer);
  auto find_declaration = [](const std::vector<InlineDeclaration>& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(), [&](const InlineDeclaration& d) {
      return css::declarations::property_matches(d.property, name);
    });
  };
  for (const InlineDeclaration& own : own_declarations) {
    auto main = find_declaration(main_declarations, own.property);
    if (main == main_declarations.end() || main->value != own.value)
      out.declarations.push_back({std::string(own.property), std::string(own.value)});
  }
  for (const InlineDeclaration& main : main_declarations)
    if (find_declaration(own_declarations, main.property) == own_declarations.end())
      out.declarations.push_back({std::string(main.property), std::nullopt});

  const std::vector<ComparedAttribute> own_attributes =
      compared_attributes(instance_source, instance_layer);
  const std::vector<ComparedAttribute> main_attributes =
      compared_attributes(main_source, main_layer);
  auto find_attribute = [](const std::vector<ComparedAttribute>& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(),
                        [&](const ComparedAttribute& a) { return a.name == name; });
  };
  for (const ComparedAttribute& own : own_attributes) {
    auto main = find_attribute(main_attributes, own.name);
    if (main != main_attributes.end() && main->value == own.value) continue;
    AttributeChange change = own.value ? AttributeChange(SetTo{std::string(*own.value)})
                                       : AttributeChange(PresentWithoutValue{});
    out.attributes.push_back({std::string(own.name), std::move(change)});
  }
  for (const ComparedAttribute& main : main_attributes)
    if (find_attribute(own_attributes, main.name) == own_attributes.end())
      out.attributes.push_back({std::string(main.name), Removed{}});

  return out;
}

}  // namespace nolda::component::overrides
