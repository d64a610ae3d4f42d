// Request records that the engine server reads itself: the layout changes of
// `toggle_auto_layout`, `toggle_layout_model` and the drag gestures, and the anchor and
// mark words of gestures and rich text.
//
// Every record is read through the JSON record mapping (`nolda/json/record.hpp`), so
// the rules are the mapping's: camelCase keys matched exactly, unknown keys skipped,
// optional keys absent or null, integers checked against their type (a number written
// with a fraction or an exponent is never an integer), enumerations as exact strings,
// a tagged record's variant named under `kind` beside the variant's own keys, and the
// failure sentences worded as the mapping words them ("missing field `children`",
// "invalid type: floating point `8.0`, expected u32", "unknown variant `Apply`, expected
// one of `apply`, `remove`, `configure`"). The container records that hold the layout
// records read them in the place of their key with `nolda::json::Codec`; a failure
// anywhere inside fails the whole request, which dispatch answers as "Invalid request: "
// followed by the sentence.
//
// Reading from a built value is the normal path: a request frame is read into a JSON
// value before any record is read from it, so a key given twice in the text counts
// once, with its last value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"

// ---------------------------------------------------------------------------------------
// Records of a neighbouring module that these requests carry. They are kept here, in
// their owner's namespace, until that module exists; the owning module takes them over
// unchanged (names, wire names and order are theirs).

namespace nolda_app::inspectable {

// A CSS property that the inspector may write. Its wire name and its CSS name are the
// same text; the members are in the order that a refusal lists them.
enum class WritableProperty : std::uint8_t {
  Padding,
  PaddingTop,
  PaddingRight,
  PaddingBottom,
  PaddingLeft,
  Left,
  Top,
  Right,
  Bottom,
  Width,
  Height,
  MinWidth,
  MinHeight,
  MaxWidth,
  MaxHeight,
  Transform,
  Display,
  FlexDirection,
  Gap,
  RowGap,
  ColumnGap,
  FlexWrap,
  AlignSelf,
  FlexGrow,
  FlexShrink,
  FlexBasis,
  AlignItems,
  JustifyContent,
  Overflow,
  BorderRadius,
  Opacity,
  MixBlendMode,
  Isolation,
  Background,
  Outline,
  OutlineOffset,
  Border,
  BorderTop,
  BorderRight,
  BorderBottom,
  BorderLeft,
  BoxShadow,
  TextShadow,
  Filter,
  BackdropFilter,
  FontFamily,
  FontSize,
  FontWeight,
  LineHeight,
  LetterSpacing,
  Color,
  PlaceholderColor,
  TextAlign,
  AlignContent,
  TextDecorationLine,
  TextTransform,
  FontVariantCaps,
  TextBox,
  TextWrapStyle,
  TextOverflow,
  ListStyleType,
  MarginTop,
  MarginRight,
  MarginBottom,
  MarginLeft,
  WebkitTextStroke,
  WhiteSpace,
  GridTemplateColumns,
  GridTemplateRows,
  GridTemplateAreas,
  GridAutoFlow,
  JustifyItems,
  GridColumnStart,
  GridColumnEnd,
  GridRowStart,
  GridRowEnd,
  JustifySelf,
};
inline constexpr std::size_t kWritablePropertyCount =
    static_cast<std::size_t>(WritableProperty::JustifySelf) + 1;

// The property's CSS name ("padding-top", "--placeholder-color", "-webkit-text-stroke").
std::string_view css_name(WritableProperty p);
// The wire name, which is the CSS name.
const char* to_wire(WritableProperty p);
// The member whose CSS name is exactly `name` (case-sensitive), or nothing.
std::optional<WritableProperty> from_wire(std::string_view name);

inline auto json_enum(nolda::json::Of<WritableProperty>) {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return nolda::json::variants(static_cast<WritableProperty>(I)...);
  }
  (std::make_index_sequence<kWritablePropertyCount>{});
}

}  // namespace nolda_app::inspectable

namespace nolda_app::backend::commands::requests {

// ---------------------------------------------------------------------------------------
// Layout: auto layout, layout model and gesture freezes

enum class WireAutoLayoutDirection : std::uint8_t { Row, Column };
enum class WireAutoLayoutAlignItems : std::uint8_t { FlexStart, Center, FlexEnd };
enum class WireConfiguredLayoutMode : std::uint8_t { Vertical, Horizontal, Grid };
// The layout model of a section; the container record reads an absent one as Flex.
enum class WireAutoLayoutModel : std::uint8_t { Flex, Grid };

// "row", "column"
const char* to_wire(WireAutoLayoutDirection d);
// "flex-start", "center", "flex-end"
const char* to_wire(WireAutoLayoutAlignItems a);
// "vertical", "horizontal", "grid"
const char* to_wire(WireConfiguredLayoutMode m);
// "flex", "grid"
const char* to_wire(WireAutoLayoutModel m);

inline auto json_enum(nolda::json::Of<WireAutoLayoutDirection>) {
  return nolda::json::variants(WireAutoLayoutDirection::Row, WireAutoLayoutDirection::Column);
}
inline auto json_enum(nolda::json::Of<WireAutoLayoutAlignItems>) {
  return nolda::json::variants(WireAutoLayoutAlignItems::FlexStart,
                               WireAutoLayoutAlignItems::Center, WireAutoLayoutAlignItems::FlexEnd);
}
inline auto json_enum(nolda::json::Of<WireConfiguredLayoutMode>) {
  return nolda::json::variants(WireConfiguredLayoutMode::Vertical,
                               WireConfiguredLayoutMode::Horizontal,
                               WireConfiguredLayoutMode::Grid);
}
inline auto json_enum(nolda::json::Of<WireAutoLayoutModel>) {
  return nolda::json::variants(WireAutoLayoutModel::Flex, WireAutoLayoutModel::Grid);
}

// A measured box in CSS pixels. The reader takes any i32; a box that cannot be used on
// the page (zero width, beyond the page limits) is refused later, by the write.
struct WireDetachGeometry {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const WireDetachGeometry&) const = default;
};
inline auto json_record(nolda::json::Of<WireDetachGeometry>) {
  using nolda::json::field;
  return nolda::json::record<WireDetachGeometry>(
      "WireDetachGeometry", field("left", &WireDetachGeometry::left),
      field("top", &WireDetachGeometry::top), field("width", &WireDetachGeometry::width),
      field("height", &WireDetachGeometry::height));
}

// One child and its measured box. On the wire a pair, `["node-id", {box}]`: an array of
// exactly two items (read by the Codec specialisation at the end of this header).
struct WireChildBox {
  std::string node_id;
  WireDetachGeometry box;
  bool operator==(const WireChildBox&) const = default;
};

// The size a section keeps once laid out; a dimension not given is not kept.
struct WireKeepSize {
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool operator==(const WireKeepSize&) const = default;
};
inline auto json_record(nolda::json::Of<WireKeepSize>) {
  using nolda::json::field;
  return nolda::json::record<WireKeepSize>("WireKeepSize", field("width", &WireKeepSize::width),
                                           field("height", &WireKeepSize::height));
}

// The settings of an auto layout; gap and paddings in CSS pixels.
struct WireAutoLayoutSpec {
  WireAutoLayoutDirection direction = WireAutoLayoutDirection::Row;
  std::uint32_t gap = 0;
  std::uint32_t padding_top = 0;
  std::uint32_t padding_right = 0;
  std::uint32_t padding_bottom = 0;
  std::uint32_t padding_left = 0;
  WireAutoLayoutAlignItems align_items = WireAutoLayoutAlignItems::FlexStart;
  std::vector<std::string> child_order;
  std::vector<std::string> free_children;
  bool section_needs_position = false;
  std::optional<WireKeepSize> keep_size;
  bool operator==(const WireAutoLayoutSpec&) const = default;
};
inline auto json_record(nolda::json::Of<WireAutoLayoutSpec>) {
  using S = WireAutoLayoutSpec;
  using nolda::json::field;
  return nolda::json::record<S>(
      "WireAutoLayoutSpec", field("direction", &S::direction), field("gap", &S::gap),
      field("paddingTop", &S::padding_top), field("paddingRight", &S::padding_right),
      field("paddingBottom", &S::padding_bottom), field("paddingLeft", &S::padding_left),
      field("alignItems", &S::align_items), field("childOrder", &S::child_order),
      field("freeChildren", &S::free_children),
      field("sectionNeedsPosition", &S::section_needs_position), field("keepSize", &S::keep_size));
}

// One property change made together with a layout switch. Whether the property is one
// that auto layout may change is the write's question, not the reader's.
struct WireAutoLayoutEdit {
  inspectable::WritableProperty property = inspectable::WritableProperty::Padding;
  std::optional<std::string> value;
  bool operator==(const WireAutoLayoutEdit&) const = default;
};
inline auto json_record(nolda::json::Of<WireAutoLayoutEdit>) {
  using nolda::json::field;
  return nolda::json::record<WireAutoLayoutEdit>("WireAutoLayoutEdit",
                                                 field("property", &WireAutoLayoutEdit::property),
                                                 field("value", &WireAutoLayoutEdit::value));
}

// `kind` "apply": give the section this auto layout.
struct AutoLayoutApply {
  WireAutoLayoutSpec spec;
  bool operator==(const AutoLayoutApply&) const = default;
};
inline auto json_record(nolda::json::Of<AutoLayoutApply>) {
  return nolda::json::record<AutoLayoutApply>("WireAutoLayoutTarget::Apply",
                                              nolda::json::field("spec", &AutoLayoutApply::spec));
}

// `kind` "remove": drop auto layout, keeping each child where it was measured and the
// section at the given size.
struct AutoLayoutRemove {
  std::vector<WireChildBox> children;
  std::uint32_t section_width = 0;
  std::uint32_t section_height = 0;
  bool operator==(const AutoLayoutRemove&) const = default;
};
inline auto json_record(nolda::json::Of<AutoLayoutRemove>) {
  using nolda::json::field;
  return nolda::json::record<AutoLayoutRemove>(
      "WireAutoLayoutTarget::Remove", field("children", &AutoLayoutRemove::children),
      field("sectionWidth", &AutoLayoutRemove::section_width),
      field("sectionHeight", &AutoLayoutRemove::section_height));
}

// `kind` "configure": switch the section from one configured mode to another, with at
// most one property change and a grid-columns value.
struct AutoLayoutConfigure {
  WireConfiguredLayoutMode from = WireConfiguredLayoutMode::Vertical;
  WireConfiguredLayoutMode to = WireConfiguredLayoutMode::Vertical;
  std::optional<WireAutoLayoutEdit> edit;
  std::optional<std::string> grid_template_columns;
  bool operator==(const AutoLayoutConfigure&) const = default;
};
inline auto json_record(nolda::json::Of<AutoLayoutConfigure>) {
  using nolda::json::field;
  return nolda::json::record<AutoLayoutConfigure>(
      "WireAutoLayoutTarget::Configure", field("from", &AutoLayoutConfigure::from),
      field("to", &AutoLayoutConfigure::to), field("edit", &AutoLayoutConfigure::edit),
      field("gridTemplateColumns", &AutoLayoutConfigure::grid_template_columns));
}

// What `toggle_auto_layout` does to the section its container names, tagged by `kind`.
using WireAutoLayoutTarget = std::variant<AutoLayoutApply, AutoLayoutRemove, AutoLayoutConfigure>;
inline auto json_tagged(nolda::json::Of<WireAutoLayoutTarget>) {
  return nolda::json::tagged<WireAutoLayoutTarget>("WireAutoLayoutTarget", "kind", "apply",
                                                   "remove", "configure");
}

// `kind` "free": take the node out of the flow and hold it at its measured box,
// relative to the named ancestor.
struct LayoutFree {
  WireDetachGeometry geometry;
  std::string ancestor_id;
  bool ancestor_needs_relative = false;
  bool operator==(const LayoutFree&) const = default;
};
inline auto json_record(nolda::json::Of<LayoutFree>) {
  using nolda::json::field;
  return nolda::json::record<LayoutFree>(
      "WireLayoutTarget::Free", field("geometry", &LayoutFree::geometry),
      field("ancestorId", &LayoutFree::ancestor_id),
      field("ancestorNeedsRelative", &LayoutFree::ancestor_needs_relative));
}

// `kind` "flow": back into the flow. Any other key beside `kind` is ignored.
struct LayoutFlow {
  bool operator==(const LayoutFlow&) const = default;
};
inline auto json_record(nolda::json::Of<LayoutFlow>) {
  return nolda::json::record<LayoutFlow>("WireLayoutTarget::Flow");
}

// `kind` "flowAtSize": back into the flow at this size.
struct LayoutFlowAtSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const LayoutFlowAtSize&) const = default;
};
inline auto json_record(nolda::json::Of<LayoutFlowAtSize>) {
  using nolda::json::field;
  return nolda::json::record<LayoutFlowAtSize>("WireLayoutTarget::FlowAtSize",
                                               field("width", &LayoutFlowAtSize::width),
                                               field("height", &LayoutFlowAtSize::height));
}

// Where `toggle_layout_model` puts the node its container names, tagged by `kind`.
using WireLayoutTarget = std::variant<LayoutFree, LayoutFlow, LayoutFlowAtSize>;
inline auto json_tagged(nolda::json::Of<WireLayoutTarget>) {
  return nolda::json::tagged<WireLayoutTarget>("WireLayoutTarget", "kind", "free", "flow",
                                               "flowAtSize");
}

// A container whose children are held at their measured boxes during a gesture.
struct WireFreeze {
  std::string container_id;
  std::uint32_t container_width = 0;
  std::uint32_t container_height = 0;
  bool container_needs_relative = false;
  std::vector<WireChildBox> children;
  bool operator==(const WireFreeze&) const = default;
};
inline auto json_record(nolda::json::Of<WireFreeze>) {
  using nolda::json::field;
  return nolda::json::record<WireFreeze>(
      "WireFreeze", field("containerId", &WireFreeze::container_id),
      field("containerWidth", &WireFreeze::container_width),
      field("containerHeight", &WireFreeze::container_height),
      field("containerNeedsRelative", &WireFreeze::container_needs_relative),
      field("children", &WireFreeze::children));
}

// ---------------------------------------------------------------------------------------
// Anchors of node moves

// Where moved nodes go relative to the anchor node.
enum class WireAnchorKind : std::uint8_t { Before, After, LastChildOf };
// "before", "after", "lastChildOf"
const char* to_wire(WireAnchorKind k);
inline auto json_enum(nolda::json::Of<WireAnchorKind>) {
  return nolda::json::variants(WireAnchorKind::Before, WireAnchorKind::After,
                               WireAnchorKind::LastChildOf);
}

}  // namespace nolda_app::backend::commands::requests

namespace nolda_app::backend::commands::requests::formatting {

// The element of a new inline mark of rich text.
enum class WireMarkTag : std::uint8_t { Strong, Em, U, A, Span };
// "strong", "em", "u", "a", "span"
const char* to_wire(WireMarkTag t);
inline auto json_enum(nolda::json::Of<WireMarkTag>) {
  return nolda::json::variants(WireMarkTag::Strong, WireMarkTag::Em, WireMarkTag::U, WireMarkTag::A,
                               WireMarkTag::Span);
}

}  // namespace nolda_app::backend::commands::requests::formatting

namespace nolda::json {

// A child box is a pair, not an object: exactly two items, the node id and its box. An
// array of any other length is "invalid length {n}, expected a tuple of size 2" with the
// length found (the items past the second are read to count them).
template <>
struct Codec<nolda_app::backend::commands::requests::WireChildBox> {
  using Box = nolda_app::backend::commands::requests::WireChildBox;
  using Geometry = nolda_app::backend::commands::requests::WireDetachGeometry;
  static constexpr std::string_view kExpected = "a tuple of size 2";

  template <class Src>
  static bool decode(Src& src, Box& out) {
    return src.seq({kExpected}, [&](auto& seq) {
      detail::Next n =
          seq.next([&](auto& s) { return Codec<std::string>::decode(s, out.node_id); });
      if (n == detail::Next::Fail) return false;
      if (n == detail::Next::End) return seq.fail(detail::invalid_length(0, kExpected));
      n = seq.next([&](auto& s) { return Codec<Geometry>::decode(s, out.box); });
      if (n == detail::Next::Fail) return false;
      if (n == detail::Next::End) return seq.fail(detail::invalid_length(1, kExpected));
      std::size_t length = 2;
      for (;;) {
        Value extra;
        n = seq.next([&](auto& s) { return s.any(extra); });
        if (n == detail::Next::Fail) return false;
        if (n == detail::Next::End) break;
        ++length;
      }
      if (length != 2) return seq.fail(detail::invalid_length(length, kExpected));
      return true;
    });
  }
  static Value encode(const Box& v) {
    return Value::array({Value(v.node_id), Codec<Geometry>::encode(v.box)});
  }
};

}  // namespace nolda::json
