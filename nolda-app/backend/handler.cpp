#include "nolda-app/backend/handler.hpp"

#include <algorithm>

#include "nolda/json/write.hpp"

namespace nolda_app::backend {

// ---------------------------------------------------------------------------------------
// The request

Request read_request(Frame frame) {
  Request request;
  const nolda::json::View message = frame.message();
  request.id = request_id(message);
  if (const std::optional<nolda::json::View> command = message.find("command"))
    if (std::optional<std::string_view> name = command->as_string()) request.command = *name;
  if (const std::optional<nolda::json::View> args = message.find("args")) {
    if (args->is_object())
      request.args = *args;
    else
      request.args_not_object = true;
  }
  // The views stay where they are when the document moves.
  request.document = std::move(frame.document);
  request.body = std::move(frame.body);
  return request;
}

// ---------------------------------------------------------------------------------------
// Readers

nolda::Result<std::string, ServerError> required_string(nolda::json::View args,
                                                        std::string_view key) {
  return field<std::string>(args, key);
}

nolda::Result<std::filesystem::path, ServerError> required_path(nolda::json::View args,
                                                                std::string_view key) {
  return field<std::filesystem::path>(args, key);
}

nolda::Result<std::optional<std::string>, ServerError> optional_string(nolda::json::View args,
                                                                       std::string_view key) {
  return field<std::optional<std::string>>(args, key);
}

nolda::Result<bool, ServerError> required_bool(nolda::json::View args, std::string_view key) {
  return field<bool>(args, key);
}

nolda::Result<std::optional<bool>, ServerError> optional_bool(nolda::json::View args,
                                                              std::string_view key) {
  return field<std::optional<bool>>(args, key);
}

nolda::Result<nolda::json::Elements, ServerError> required_list(nolda::json::View args,
                                                                std::string_view key) {
  auto list = nolda::json::elements_of(args.find(key).value_or(nolda::json::View()));
  if (!list) return nolda::fail(ServerError::invalid_argument(key, list.error().to_string()));
  return *list;
}

// ---------------------------------------------------------------------------------------
// Encoders

namespace {

// Most results are small; start the text with a little room.
constexpr std::size_t kResultReserve = 128;

}  // namespace

nolda::Result<Json, ServerError> Json::from(const nolda::json::Value& value) {
  Json json;
  json.text.reserve(kResultReserve);
  if (auto written = nolda::json::write_compact(value, json.text); !written)
    return nolda::fail(
        ServerError::with_detail(ServerFailure::NotWritable, written.error().message));
  return json;
}

nolda::Result<Json, ServerError> value() { return Json{"null"}; }

nolda::Result<Json, ServerError> value(const nolda::json::Value& result) {
  return Json::from(result);
}

nolda::Result<Json, ServerError> value(bool result) { return Json{result ? "true" : "false"}; }

nolda::Result<Json, ServerError> value(std::string_view result) {
  Json json;
  json.text.reserve(std::max(kResultReserve, result.size() + 2));
  nolda::json::write_string(result, json.text);
  return json;
}

Answer preview(PreviewAnswer answer) {
  auto json = Json::from(answer.value);
  if (!json) return nolda::fail(std::move(json.error()));
  return Dispatched{std::move(*json), std::move(answer.png)};
}

}  // namespace nolda_app::backend
