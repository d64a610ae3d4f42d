#include "nolda/cascade/shorthands.hpp"

#include <array>
#include <initializer_list>

namespace nolda::cascade::shorthands {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::array kMargin = {"margin-top"sv, "margin-right"sv, "margin-bottom"sv,
                                "margin-left"sv};
constexpr std::array kPadding = {"padding-top"sv, "padding-right"sv, "padding-bottom"sv,
                                 "padding-left"sv};
constexpr std::array kInset = {"top"sv, "right"sv, "bottom"sv, "left"sv};
constexpr std::array kGap = {"row-gap"sv, "column-gap"sv};
constexpr std::array kFlex = {"flex-grow"sv, "flex-shrink"sv, "flex-basis"sv};
constexpr std::array kFlexFlow = {"flex-direction"sv, "flex-wrap"sv};
constexpr std::array kOverflow = {"overflow-x"sv, "overflow-y"sv};
constexpr std::array kBorderWidth = {"border-top-width"sv, "border-right-width"sv,
                                     "border-bottom-width"sv, "border-left-width"sv};
constexpr std::array kBorderStyle = {"border-top-style"sv, "border-right-style"sv,
                                     "border-bottom-style"sv, "border-left-style"sv};
constexpr std::array kBorderColor = {"border-top-color"sv, "border-right-color"sv,
                                     "border-bottom-color"sv, "border-left-color"sv};
constexpr std::array kBorderTop = {"border-top-width"sv, "border-top-style"sv,
                                   "border-top-color"sv};
constexpr std::array kBorderRight = {"border-right-width"sv, "border-right-style"sv,
                                     "border-right-color"sv};
constexpr std::array kBorderBottom = {"border-bottom-width"sv, "border-bottom-style"sv,
                                      "border-bottom-color"sv};
constexpr std::array kBorderLeft = {"border-left-width"sv, "border-left-style"sv,
                                    "border-left-color"sv};
constexpr std::array kBorder = {
    "border-top-width"sv, "border-right-width"sv, "border-bottom-width"sv, "border-left-width"sv,
    "border-top-style"sv, "border-right-style"sv, "border-bottom-style"sv, "border-left-style"sv,
    "border-top-color"sv, "border-right-color"sv, "border-bottom-color"sv, "border-left-color"sv};
constexpr std::array kBorderRadius = {"border-top-left-radius"sv, "border-top-right-radius"sv,
                                      "border-bottom-right-radius"sv,
                                      "border-bottom-left-radius"sv};
constexpr std::array kBackground = {
    "background-color"sv,  "background-image"sv,      "background-position"sv, "background-size"sv,
    "background-repeat"sv, "background-attachment"sv, "background-origin"sv,   "background-clip"sv};
constexpr std::array kFont = {"font-style"sv, "font-variant"sv, "font-weight"sv, "font-stretch"sv,
                              "font-size"sv,  "line-height"sv,  "font-family"sv};
constexpr std::array kOutline = {"outline-width"sv, "outline-style"sv, "outline-color"sv};
constexpr std::array kPlaceItems = {"align-items"sv, "justify-items"sv};
constexpr std::array kPlaceContent = {"align-content"sv, "justify-content"sv};
constexpr std::array kTextDecoration = {"text-decoration-line"sv, "text-decoration-style"sv,
                                        "text-decoration-color"sv, "text-decoration-thickness"sv};
constexpr std::array kColumns = {"column-width"sv, "column-count"sv};
constexpr std::array kGridArea = {"grid-row-start"sv, "grid-column-start"sv, "grid-row-end"sv,
                                  "grid-column-end"sv};
constexpr std::array kGridTemplate = {"grid-template-rows"sv, "grid-template-columns"sv,
                                      "grid-template-areas"sv};
constexpr std::array kGrid = {"grid-template-rows"sv,  "grid-template-columns"sv,
                              "grid-template-areas"sv, "grid-auto-rows"sv,
                              "grid-auto-columns"sv,   "grid-auto-flow"sv};

struct Entry {
  std::string_view shorthand;
  std::span<const std::string_view> longhands;
};

const Entry kTable[] = {
    {"margin", kMargin},
    {"padding", kPadding},
    {"inset", kInset},
    {"gap", kGap},
    {"flex", kFlex},
    {"flex-flow", kFlexFlow},
    {"overflow", kOverflow},
    {"border-width", kBorderWidth},
    {"border-style", kBorderStyle},
    {"border-color", kBorderColor},
    {"border-top", kBorderTop},
    {"border-right", kBorderRight},
    {"border-bottom", kBorderBottom},
    {"border-left", kBorderLeft},
    {"border", kBorder},
    {"border-radius", kBorderRadius},
    {"background", kBackground},
    {"font", kFont},
    {"outline", kOutline},
    {"place-items", kPlaceItems},
    {"place-content", kPlaceContent},
    {"text-decoration", kTextDecoration},
    {"columns", kColumns},
    {"grid-area", kGridArea},
    {"grid-template", kGridTemplate},
    {"grid", kGrid},
};

}  // namespace

std::span<const std::string_view> longhands_of(std::string_view name) {
  for (const Entry& e : kTable)
    if (e.shorthand == name) return e.longhands;
  return {};
}

}  // namespace nolda::cascade::shorthands
