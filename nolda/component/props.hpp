// Component props: named handles on layers of a component's variants.
//
// A designer marks a layer with one of four attributes whose value is the prop's name; the
// same name on layers of several variants makes one prop bound to each of those layers.
// This module collects those props from the variants of a component set, tells whether a
// layer holds only text, and collects the set's variant axes with their values. Every
// function is a pure read of an already parsed page and may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/tree/tree.hpp"

namespace nolda::component::props {

enum class PropKind : std::uint8_t { Text, Show, Slot, Swap };

// The marking attribute: "data-nolda-text", "data-nolda-show", "data-nolda-slot",
// "data-nolda-swap".
std::string_view attribute_name(PropKind kind);
// The kind's word in messages and on the wire: "text", "show", "slot", "swap".
std::string_view to_wire(PropKind kind);
std::optional<PropKind> from_wire(std::string_view word);

// One marked layer of one variant.
struct PropBinding {
  std::optional<std::string> variant;  // node id of the variant element the layer belongs to
  std::optional<std::string> node;     // node id of the marked layer itself
  bool text_only = false;              // `holds_only_text` of the marked layer

  bool operator==(const PropBinding&) const = default;
};

struct ComponentProp {
  std::string name;                   // the marking value, character references decoded
  std::vector<PropBinding> bindings;  // in the order the layers were met
  PropKind kind = PropKind::Text;

  bool operator==(const ComponentProp&) const = default;
};

// One variant axis of a set with its values, both in order of first appearance.
struct SetAxis {
  std::string name;
  std::vector<std::string> values;

  bool operator==(const SetAxis&) const = default;
};

// Collects the props of the variant elements `variants` (in order) of a page whose source
// is `source`. Each variant and then every element below it is visited in document order;
// on each, the kinds are looked at in the order Show, Text, Slot, Swap.
//
// The strict form (reading a set file) fails with the first of these sentences met:
//   `{attribute} "{name}" is not a prop name` (a name other than a-z, 0-9 and -),
//   "a variant cannot be a show prop; mark a layer inside it",
//   "{name} is both a {kind} prop and a {kind} prop" (the existing kind first).
// The lenient form (canvas facts) never fails: names are not checked, a variant may be a
// show prop, and one name may give props of different kinds.
// Props come in the order they were created.
Outcome<std::vector<ComponentProp>> collect_props(std::string_view source,
                                                  std::span<const tree::NodeRef> variants,
                                                  bool strict);

// Whether a layer holds only text: true for a reference outside its document and for an
// element without children; false for void and self-closed elements and for textarea,
// script, style and title; otherwise true exactly when its only child is one text node.
bool holds_only_text(tree::NodeRef node);

// The axes of a set from its variants' `data-nolda-variant` texts: axes in order of first
// appearance over the variants (pairs in the order written, not sorted), each with its
// distinct values in order of first appearance. Pieces without "=" and variants without a
// value are passed over; never fails.
std::vector<SetAxis> read_axes(std::string_view source, std::span<const tree::NodeRef> variants);

}  // namespace nolda::component::props
