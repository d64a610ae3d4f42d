// Command dispatch: the one way a host request reaches its handler.
//
// `dispatch` checks a request message (its `command`, its `args`, the binary body),
// catches up the held outside changes of the pages the request names, finds the
// command's arm in the command table and runs it. The arm reads its input with the
// readers below, calls its handler and encodes the handler's result with `value` or
// `preview`. Every failure on the way is one English sentence that reaches the host
// unchanged as the request's error; `dispatch` writes no frame itself.
//
// Readers: `field` reads the value under one key of the arguments (absent counts as
// JSON null) as a wanted type; its failure is "Invalid {key}: {reader's message}".
// The flat-key readers are `field` with the key's type fixed. The arguments an arm
// reads are `dispatch`'s private copy, which lives until `dispatch` returns.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/core/result.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend {

class Host;

// A command's result as serialised JSON text, made once on the handler side and never
// parsed again on the way out.
struct Json {
  std::string text;

  bool operator==(const Json&) const = default;

  // The compact text of `value`. A value that cannot be written (a float that is not
  // finite) is the writer's sentence, never a silent `null`.
  static nolda::Result<Json, std::string> from(const nolda::json::Value& value);
  // The compact text of any value the record mapping can write, or the writer's sentence.
  template <class T>
  static nolda::Result<Json, std::string> of(const T& value);
};

// The successful outcome of a request: the result text and the binary result bytes
// (empty for every command but the board-preview ones and `resource`).
struct Dispatched {
  Json json;
  std::string binary;
};

// Runs one request. `message` is the request's JSON object, `body` its binary body (an
// empty body counts as none). Callable on any thread; holds no lock while the handler
// runs.
nolda::Result<Dispatched, std::string> dispatch(const Host& host, const nolda::json::Value& message,
                                                std::string_view body);

// The held-page catch-up that runs before a command: collects the pages that `args`
// names (`held::named_pages`) and, when a project is open, takes in the outside changes
// held for them and for every stylesheet. Gives the pages named. Never fails: no open
// project (always the case for now) skips the taking in.
std::vector<std::string> catch_up_held_pages(const Host& host, const nolda::json::Value& args);

// The commands that accept a binary body, in no particular order.
inline constexpr std::array<std::string_view, 12> kBodyCommands = {
    "add_drawing",           "add_recording",          "vector_picture",
    "export_selection",      "store_scene_render",     "write_scene_export",
    "store_board_preview",   "write_scene_picture",    "save_brief_attachment",
    "store_scene_thumbnail", "add_comment_attachment", "store_publication_cover",
};
// Whether `command` is one of them, compared byte for byte.
bool accepts_body(std::string_view command);

// ---------------------------------------------------------------------------------------
// Readers

namespace detail {
// "Invalid {key}: {message}".
std::string invalid_argument(std::string_view key, std::string_view message);
}  // namespace detail

// Reads the value under `key` of `args` (JSON null when absent) as a T.
template <class T>
nolda::Result<T, std::string> field(const nolda::json::Value& args, std::string_view key) {
  auto read = nolda::json::from_value<T>(args.find(key));
  if (!read) return nolda::fail(detail::invalid_argument(key, read.error().to_string()));
  return std::move(*read);
}

// Absent gives no value; anything present, JSON null included, must read as a T.
template <class T>
nolda::Result<std::optional<T>, std::string> optional_field(const nolda::json::Value& args,
                                                            std::string_view key) {
  const nolda::json::Value* present = args.find(key);
  if (present == nullptr) return std::optional<T>();
  auto read = nolda::json::from_value<T>(*present);
  if (!read) return nolda::fail(detail::invalid_argument(key, read.error().to_string()));
  return std::optional<T>(std::move(*read));
}

// The request record under `request`.
template <class T>
nolda::Result<T, std::string> request(const nolda::json::Value& args) {
  return field<T>(args, "request");
}

// The flat-key readers.
//   required string / path string / boolean: absent and null are refused;
//   optional string / boolean: absent and null both give none.
nolda::Result<std::string, std::string> required_string(const nolda::json::Value& args,
                                                        std::string_view key);
nolda::Result<std::filesystem::path, std::string> required_path(const nolda::json::Value& args,
                                                                std::string_view key);
nolda::Result<std::optional<std::string>, std::string> optional_string(
    const nolda::json::Value& args, std::string_view key);
nolda::Result<bool, std::string> required_bool(const nolda::json::Value& args,
                                               std::string_view key);
nolda::Result<std::optional<bool>, std::string> optional_bool(const nolda::json::Value& args,
                                                              std::string_view key);

// The whole arguments as the record of a board-preview command; failure
// "Invalid preview request: {reader's message}".
template <class T>
nolda::Result<T, std::string> preview_request(const nolda::json::Value& args) {
  auto read = nolda::json::from_value<T>(args);
  if (!read) return nolda::fail(fmt::format("Invalid preview request: {}", read.error()));
  return std::move(*read);
}

// ---------------------------------------------------------------------------------------
// Encoders

// A handler without a result: `null`.
nolda::Result<Json, std::string> value();
// A built JSON value, a boolean, a string.
nolda::Result<Json, std::string> value(const nolda::json::Value& result);
nolda::Result<Json, std::string> value(bool result);
nolda::Result<Json, std::string> value(std::string_view result);
inline nolda::Result<Json, std::string> value(const char* result) {
  return value(std::string_view(result));
}
inline nolda::Result<Json, std::string> value(const std::string& result) {
  return value(std::string_view(result));
}
// Any other result the record mapping can write (records, tagged records, lists, ...).
template <class T>
requires requires(const T& v) { nolda::json::Codec<T>::encode(v); }
nolda::Result<Json, std::string> value(const T& result) {
  return value(nolda::json::to_value(result));
}

template <class T>
nolda::Result<Json, std::string> Json::of(const T& v) {
  return value(v);
}

// What a board-preview handler gives: a JSON value and PNG bytes.
struct PreviewAnswer {
  nolda::json::Value value;
  std::string png;
};
// The value as the result text and the bytes as the binary part; when the value cannot
// be written the bytes are dropped and the writer's sentence is the error.
nolda::Result<Dispatched, std::string> preview(PreviewAnswer answer);

// A text result with no binary part, as an arm returns it.
inline nolda::Result<Dispatched, std::string> answered(nolda::Result<Json, std::string> json) {
  if (!json) return nolda::fail(std::move(json.error()));
  return Dispatched{std::move(*json), {}};
}

}  // namespace nolda_app::backend
