// What a command's arm works with: the request record, the readers of its arguments, and
// the encoders of its result.
//
// The reader loop reads each request's JSON once, into a `Request` (`read_request`);
// routing, dispatch and the arm all work from that record. An arm reads its input with
// the readers below, calls its handler and encodes the handler's result with `value` or
// `preview`. Every failure on the way is a `ServerError` whose sentence reaches the host
// unchanged as the request's error.
//
// Readers: `field` reads the value under one key of the arguments (absent counts as
// JSON null) as a wanted type; its failure is "Invalid {key}: {reader's message}". The
// flat-key readers are `field` with the key's type fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nolda-app/backend/error.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda/core/result.hpp"
#include "nolda/json/document.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

// ---------------------------------------------------------------------------------------
// The request

// One request as read from its frame. It lives until its response is written.
struct Request {
  std::optional<std::uint64_t> id;     // the `id`, when a non-negative integer
  std::optional<std::string> command;  // the `command`, when a string
  // The frame's document, which `args` views (the arguments are never copied); empty for
  // a request made in code.
  nolda::json::Document document;
  // The `args` object; an empty object when the message has none, or when its `args` is
  // not an object (`args_not_object` then tells).
  nolda::json::View args = nolda::json::View::empty_object();
  bool args_not_object = false;
  std::string body;  // the binary body; empty counts as none
};

// Reads a request's frame into its record, taking the document and the body over.
Request read_request(Frame frame);

// ---------------------------------------------------------------------------------------
// Results

// A command's result as serialised JSON text, made once on the handler side and never
// parsed again on the way out.
struct Json {
  std::string text;

  bool operator==(const Json&) const = default;

  // The compact text of `value`. A value that cannot be written (a float that is not
  // finite) is the writer's sentence (`NotWritable`), never a silent `null`.
  static nolda::Result<Json, ServerError> from(const nolda::json::Value& value);
  // The compact text of any value the record mapping can write, or the writer's sentence.
  template <class T>
  static nolda::Result<Json, ServerError> of(const T& value);
};

// The successful outcome of a request: the result text and the binary result bytes
// (empty for every command but the board-preview ones and `resource`).
struct Dispatched {
  Json json;
  std::string binary;
};

// What an arm gives.
using Answer = nolda::Result<Dispatched, ServerError>;

// ---------------------------------------------------------------------------------------
// Readers

// Reads the value under `key` of `args` (JSON null when absent) as a T.
template <class T>
nolda::Result<T, ServerError> field(nolda::json::View args, std::string_view key) {
  auto read = nolda::json::from_value<T>(args.find(key));
  if (!read) return nolda::fail(ServerError::invalid_argument(key, read.error().to_string()));
  return std::move(*read);
}

// Absent gives no value; anything present, JSON null included, must read as a T.
template <class T>
nolda::Result<std::optional<T>, ServerError> optional_field(nolda::json::View args,
                                                            std::string_view key) {
  const std::optional<nolda::json::View> present = args.find(key);
  if (!present) return std::optional<T>();
  auto read = nolda::json::from_value<T>(*present);
  if (!read) return nolda::fail(ServerError::invalid_argument(key, read.error().to_string()));
  return std::optional<T>(std::move(*read));
}

// The request record under `request`.
template <class T>
nolda::Result<T, ServerError> request(nolda::json::View args) {
  return field<T>(args, "request");
}

// The flat-key readers.
//   required string / path string / boolean: absent and null are refused;
//   optional string / boolean: absent and null both give none.
nolda::Result<std::string, ServerError> required_string(nolda::json::View args,
                                                        std::string_view key);
nolda::Result<std::filesystem::path, ServerError> required_path(nolda::json::View args,
                                                                std::string_view key);
nolda::Result<std::optional<std::string>, ServerError> optional_string(nolda::json::View args,
                                                                       std::string_view key);
nolda::Result<bool, ServerError> required_bool(nolda::json::View args, std::string_view key);
nolda::Result<std::optional<bool>, ServerError> optional_bool(nolda::json::View args,
                                                              std::string_view key);
// The array under `key`, viewed in place; absent and null are refused as anything but
// an array is ("invalid type: null, expected a sequence").
nolda::Result<nolda::json::Elements, ServerError> required_list(nolda::json::View args,
                                                                std::string_view key);

// The whole arguments as the record of a board-preview command; failure
// "Invalid preview request: {reader's message}".
template <class T>
nolda::Result<T, ServerError> preview_request(nolda::json::View args) {
  auto read = nolda::json::from_value<T>(args);
  if (!read)
    return nolda::fail(
        ServerError::with_detail(ServerFailure::InvalidPreviewRequest, read.error().to_string()));
  return std::move(*read);
}

// ---------------------------------------------------------------------------------------
// Encoders

// A handler without a result: `null`.
nolda::Result<Json, ServerError> value();
// A built JSON value, a boolean, a string.
nolda::Result<Json, ServerError> value(const nolda::json::Value& result);
nolda::Result<Json, ServerError> value(bool result);
nolda::Result<Json, ServerError> value(std::string_view result);
inline nolda::Result<Json, ServerError> value(const char* result) {
  return value(std::string_view(result));
}
inline nolda::Result<Json, ServerError> value(const std::string& result) {
  return value(std::string_view(result));
}
// Any other result the record mapping can write (records, tagged records, lists, ...).
template <class T>
requires requires(const T& v) { nolda::json::Codec<T>::encode(v); }
nolda::Result<Json, ServerError> value(const T& result) {
  return value(nolda::json::to_value(result));
}

template <class T>
nolda::Result<Json, ServerError> Json::of(const T& v) {
  return value(v);
}

// What a board-preview handler gives: a JSON value and PNG bytes.
struct PreviewAnswer {
  nolda::json::Value value;
  std::string png;
};
// The value as the result text and the bytes as the binary part; when the value cannot
// be written the bytes are dropped and the writer's sentence is the error.
Answer preview(PreviewAnswer answer);

// A text result with no binary part, as an arm returns it.
inline Answer answered(nolda::Result<Json, ServerError> json) {
  if (!json) return nolda::fail(std::move(json.error()));
  return Dispatched{std::move(*json), {}};
}

}  // namespace nolda_app::backend
