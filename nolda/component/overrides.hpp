// Instance overrides: what a person changed inside a component instance.
//
// An instance is a copy of one variant's markup whose root carries `data-nolda-instance`.
// Inside it a layer's text, inline declarations, other attributes and `hidden` may differ
// from the variant's layer it was copied from; those differences are carried over when the
// instance is rebuilt from a newer main. This module finds instances on a page, lists the
// layers of one instance and compares one instance layer with its main layer (the caller
// pairs the two through `data-nolda-ref`). Every function is a pure read of parsed pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/tree/page.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::component::overrides {

// A declaration of the instance layer with a value of its own, or (value absent) one of
// the main layer that the instance layer no longer has.
struct DeclarationOverride {
  std::string property;
  std::optional<std::string> value;

  bool operator==(const DeclarationOverride&) const = default;
};

// How one attribute of the instance layer differs from the main layer's.
struct SetTo {
  std::string value;  // the raw source text of the value, character references kept
  bool operator==(const SetTo&) const = default;
};
struct PresentWithoutValue {
  bool operator==(const PresentWithoutValue&) const = default;
};
struct Removed {
  bool operator==(const Removed&) const = default;
};
using AttributeChange = std::variant<SetTo, PresentWithoutValue, Removed>;

struct AttributeOverride {
  std::string name;  // lowercase, as the tree stores it
  AttributeChange change;

  bool operator==(const AttributeOverride&) const = default;
};

struct LayerOverrides {
  std::vector<DeclarationOverride> declarations;
  std::vector<AttributeOverride> attributes;
  std::optional<std::string> text;  // the instance layer's own raw text
  std::optional<bool> hidden;       // absent when hidden exactly when the main layer is

  bool operator==(const LayerOverrides&) const = default;

  bool has_overrides() const {
    return text.has_value() || hidden.has_value() || !declarations.empty() || !attributes.empty();
  }
};

// One inline declaration, both parts views into the page source, trimmed of white space.
struct InlineDeclaration {
  std::string_view property;  // case kept
  std::string_view value;     // not decoded; may be empty; a trailing `!important` kept

  bool operator==(const InlineDeclaration&) const = default;
};

// The elements carrying `data-nolda-instance` without an ancestor that carries it, in
// document order. The references point into `page.document`.
std::vector<tree::NodeRef> outermost_instances(const tree::page::Page& page);

// The layers of an instance: the elements below `instance` whose nearest ancestor carrying
// `data-nolda-instance` is `instance`, in document order. A nested instance's root is a
// layer of the outer instance; the layers inside it are not.
std::vector<tree::NodeRef> owned_layers(tree::NodeRef instance);

// The inner source text of an element that ends with its own end tag and has children,
// as written; the empty text otherwise (no children, void, self-closed, closed without an
// end tag, or a reference outside its document). A view into `source`.
std::string_view raw_text(std::string_view source, tree::NodeRef node);

// The declarations of the element's first `style` attribute in source order; empty when
// it has none or the attribute has no value.
std::vector<InlineDeclaration> inline_declarations(std::string_view source, tree::NodeRef node);

// The overrides of `instance_layer` (in a page whose source is `instance_source`) against
// `main_layer` (in `main_source`). The markers of instance markup, node ids, prop markers,
// `style` and `hidden` are left out of the attribute comparison; `style` is compared by
// declaration and `hidden` on its own.
LayerOverrides layer_overrides(std::string_view instance_source, tree::NodeRef instance_layer,
                               std::string_view main_source, tree::NodeRef main_layer);

}  // namespace nolda::component::overrides

namespace nolda::component {
using overrides::LayerOverrides;
}  // namespace nolda::component
