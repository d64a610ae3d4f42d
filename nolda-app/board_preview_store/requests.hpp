// The records of the board pictures the host draws and the engine keeps: the conditions
// a picture was drawn under, where it sits, the picture ladder, and the whole-argument
// records of `load_board_preview` and `store_board_preview`.
//
// Every record is read through the JSON record mapping (`nolda/json/record.hpp`), so the
// rules and failure sentences are the mapping's; a request whose arguments do not read
// is answered "Invalid preview request: " followed by the sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nolda-app/backend/error.hpp"
#include "nolda/core/result.hpp"
#include "nolda/json/document.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::board_preview_store {

// One media query of the page and how it evaluated where the host drew.
struct MediaMatch {
  std::string query;
  bool matches = false;
  bool operator==(const MediaMatch&) const = default;
};
inline auto json_record(nolda::json::Of<MediaMatch>) {
  using nolda::json::field;
  return nolda::json::record<MediaMatch>("MediaMatch", field("query", &MediaMatch::query),
                                         field("matches", &MediaMatch::matches));
}

// The conditions under which the host drew one board picture. Written in this field
// order; that compact text is what the picture's keys are computed from. The reader
// checks JSON types only: whether the values are usable is the store's question.
struct PreviewVariant {
  std::string user_agent;
  std::string platform;
  std::uint32_t device_pixel_ratio_milli = 0;
  std::uint32_t max_dimension = 0;
  std::uint32_t pixel_budget = 0;
  std::vector<MediaMatch> media;
  bool operator==(const PreviewVariant&) const = default;
};
inline auto json_record(nolda::json::Of<PreviewVariant>) {
  using nolda::json::field;
  return nolda::json::record<PreviewVariant>(
      "PreviewVariant", field("userAgent", &PreviewVariant::user_agent),
      field("platform", &PreviewVariant::platform),
      field("devicePixelRatioMilli", &PreviewVariant::device_pixel_ratio_milli),
      field("maxDimension", &PreviewVariant::max_dimension),
      field("pixelBudget", &PreviewVariant::pixel_budget), field("media", &PreviewVariant::media));
}

// Where a drawn board sits on its page and how large the drawn area and the picture
// are. The host may leave out `x` and `y` (they read as 0); the five sizes are
// required.
struct PreviewGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t page_height = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  bool operator==(const PreviewGeometry&) const = default;
};
inline auto json_record(nolda::json::Of<PreviewGeometry>) {
  using nolda::json::field;
  return nolda::json::record<PreviewGeometry>(
      "PreviewGeometry", field("x", &PreviewGeometry::x).or_default(),
      field("y", &PreviewGeometry::y).or_default(), field("width", &PreviewGeometry::width),
      field("height", &PreviewGeometry::height), field("pageHeight", &PreviewGeometry::page_height),
      field("pixelWidth", &PreviewGeometry::pixel_width),
      field("pixelHeight", &PreviewGeometry::pixel_height));
}

// The rungs of the picture ladder, smallest first. "small" is the base class: the host
// draws it, "large" and "sharp"; the engine makes "blur" and "tiny" from it.
enum class PictureSize : std::uint8_t { Blur, Tiny, Small, Large, Sharp };
const char* to_wire(PictureSize s);
inline auto json_enum(nolda::json::Of<PictureSize>) {
  return nolda::json::variants(PictureSize::Blur, PictureSize::Tiny, PictureSize::Small,
                               PictureSize::Large, PictureSize::Sharp);
}

// ---------------------------------------------------------------------------------------
// The whole arguments object is the record

// What `load_board_preview` asks for. Only `pagePath` is required; the switches are
// false and `size` is "small" when absent, and a switch or `size` given as null is
// refused (only the optional keys take null for "not given").
struct NativeLoadBoardPreview {
  std::string page_path;
  bool from_file = false;
  std::optional<std::string> expected_root;
  std::optional<std::uint32_t> frame_width;
  std::optional<std::string> identity;
  std::optional<PreviewVariant> variant;
  bool latest = false;
  bool latest_only = false;
  PictureSize size = PictureSize::Small;
  bool without_picture = false;
  bool operator==(const NativeLoadBoardPreview&) const = default;
};
inline auto json_record(nolda::json::Of<NativeLoadBoardPreview>) {
  using R = NativeLoadBoardPreview;
  using nolda::json::field;
  return nolda::json::record<R>(
      "NativeLoadBoardPreview", field("pagePath", &R::page_path),
      field("fromFile", &R::from_file).or_default(), field("expectedRoot", &R::expected_root),
      field("frameWidth", &R::frame_width), field("identity", &R::identity),
      field("variant", &R::variant), field("latest", &R::latest).or_default(),
      field("latestOnly", &R::latest_only).or_default(), field("size", &R::size).or_default(),
      field("withoutPicture", &R::without_picture).or_default());
}

// What `store_board_preview` hands over beside the picture bytes (which travel as the
// frame's binary body). `pagePath`, `variant` and `geometry` are required, checked in
// that order; `identity` is empty when absent but refused when null.
struct NativeStoreBoardPreview {
  std::string page_path;
  std::string identity;
  bool from_file = false;
  PictureSize size = PictureSize::Small;
  bool draft = false;
  PreviewVariant variant;
  PreviewGeometry geometry;
  bool operator==(const NativeStoreBoardPreview&) const = default;
};
inline auto json_record(nolda::json::Of<NativeStoreBoardPreview>) {
  using R = NativeStoreBoardPreview;
  using nolda::json::field;
  return nolda::json::record<R>(
      "NativeStoreBoardPreview", field("pagePath", &R::page_path),
      field("identity", &R::identity).or_default(), field("fromFile", &R::from_file).or_default(),
      field("size", &R::size).or_default(), field("draft", &R::draft).or_default(),
      field("variant", &R::variant), field("geometry", &R::geometry));
}

// The reading operations of the two board-preview commands: the command's whole
// arguments object read as its record, or the sentence dispatch answers,
// "Invalid preview request: " followed by the reader's sentence (for example
// "Invalid preview request: missing field `pagePath`"). Nothing else happens.
nolda::Result<NativeLoadBoardPreview, backend::ServerError> read_load_board_preview(
    nolda::json::View args);
nolda::Result<NativeStoreBoardPreview, backend::ServerError> read_store_board_preview(
    nolda::json::View args);

}  // namespace nolda_app::board_preview_store
