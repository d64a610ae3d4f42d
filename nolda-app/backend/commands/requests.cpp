#include "nolda-app/backend/commands/requests.hpp"

#include <array>

namespace nolda_app::inspectable {

namespace {

// Indexed by the member's value; the order is the enumeration's.
constexpr std::array<std::string_view, kWritablePropertyCount> kCssNames = {
    "padding",
    "padding-top",
    "padding-right",
    "padding-bottom",
    "padding-left",
    "left",
    "top",
    "right",
    "bottom",
    "width",
    "height",
    "min-width",
    "min-height",
    "max-width",
    "max-height",
    "transform",
    "display",
    "flex-direction",
    "gap",
    "row-gap",
    "column-gap",
    "flex-wrap",
    "align-self",
    "flex-grow",
    "flex-shrink",
    "flex-basis",
    "align-items",
    "justify-content",
    "overflow",
    "border-radius",
    "opacity",
    "mix-blend-mode",
    "isolation",
    "background",
    "outline",
    "outline-offset",
    "border",
    "border-top",
    "border-right",
    "border-bottom",
    "border-left",
    "box-shadow",
    "text-shadow",
    "filter",
    "backdrop-filter",
    "font-family",
    "font-size",
    "font-weight",
    "line-height",
    "letter-spacing",
    "color",
    "--placeholder-color",
    "text-align",
    "align-content",
    "text-decoration-line",
    "text-transform",
    "font-variant-caps",
    "text-box",
    "text-wrap-style",
    "text-overflow",
    "list-style-type",
    "margin-top",
    "margin-right",
    "margin-bottom",
    "margin-left",
    "-webkit-text-stroke",
    "white-space",
    "grid-template-columns",
    "grid-template-rows",
    "grid-template-areas",
    "grid-auto-flow",
    "justify-items",
    "grid-column-start",
    "grid-column-end",
    "grid-row-start",
    "grid-row-end",
    "justify-self",
};

// Every name is a literal, so each view is also a NUL-terminated string.
static_assert(kCssNames[static_cast<std::size_t>(WritableProperty::PlaceholderColor)] ==
              "--placeholder-color");
static_assert(kCssNames[static_cast<std::size_t>(WritableProperty::WebkitTextStroke)] ==
              "-webkit-text-stroke");
static_assert(kCssNames[static_cast<std::size_t>(WritableProperty::GridTemplateColumns)] ==
              "grid-template-columns");
static_assert(kCssNames[kWritablePropertyCount - 1] == "justify-self");

}  // namespace

std::string_view css_name(WritableProperty p) { return kCssNames[static_cast<std::size_t>(p)]; }

const char* to_wire(WritableProperty p) { return css_name(p).data(); }

std::optional<WritableProperty> from_wire(std::string_view name) {
  for (std::size_t i = 0; i < kCssNames.size(); ++i) {
    if (kCssNames[i] == name) return static_cast<WritableProperty>(i);
  }
  return std::nullopt;
}

}  // namespace nolda_app::inspectable

namespace nolda_app::backend::commands::requests {

const char* to_wire(WireAutoLayoutDirection d) {
  switch (d) {
    case WireAutoLayoutDirection::Row:
      return "row";
    case WireAutoLayoutDirection::Column:
      return "column";
  }
  return "row";
}

const char* to_wire(WireAutoLayoutAlignItems a) {
  switch (a) {
    case WireAutoLayoutAlignItems::FlexStart:
      return "flex-start";
    case WireAutoLayoutAlignItems::Center:
      return "center";
    case WireAutoLayoutAlignItems::FlexEnd:
      return "flex-end";
  }
  return "flex-start";
}

const char* to_wire(WireConfiguredLayoutMode m) {
  switch (m) {
    case WireConfiguredLayoutMode::Vertical:
      return "vertical";
    case WireConfiguredLayoutMode::Horizontal:
      return "horizontal";
    case WireConfiguredLayoutMode::Grid:
      return "grid";
  }
  return "vertical";
}

const char* to_wire(WireAutoLayoutModel m) {
  switch (m) {
    case WireAutoLayoutModel::Flex:
      return "flex";
    case WireAutoLayoutModel::Grid:
      return "grid";
  }
  return "flex";
}

const char* to_wire(WireAnchorKind k) {
  switch (k) {
    case WireAnchorKind::Before:
      return "before";
    case WireAnchorKind::After:
      return "after";
    case WireAnchorKind::LastChildOf:
      return "lastChildOf";
  }
  return "before";
}

}  // namespace nolda_app::backend::commands::requests

namespace nolda_app::backend::commands::requests::formatting {

const char* to_wire(WireMarkTag t) {
  switch (t) {
    case WireMarkTag::Strong:
      return "strong";
    case WireMarkTag::Em:
      return "em";
    case WireMarkTag::U:
      return "u";
    case WireMarkTag::A:
      return "a";
    case WireMarkTag::Span:
      return "span";
  }
  return "strong";
}

}  // namespace nolda_app::backend::commands::requests::formatting
