#include "nolda-app/backend/dispatch.hpp"

#include <algorithm>
#include <vector>

#include "nolda-app/backend/backend.hpp"
#include "nolda-app/backend/command_table.hpp"
#include "nolda-app/backend/commands/held.hpp"

namespace nolda_app::backend {

namespace detail {

std::string invalid_argument(std::string_view key, std::string_view message) {
  return fmt::format("Invalid {}: {}", key, message);
}

}  // namespace detail

bool accepts_body(std::string_view command) {
  return std::find(kBodyCommands.begin(), kBodyCommands.end(), command) != kBodyCommands.end();
}

// ---------------------------------------------------------------------------------------
// Readers

nolda::Result<std::string, std::string> required_string(const nolda::json::Value& args,
                                                        std::string_view key) {
  return field<std::string>(args, key);
}

nolda::Result<std::filesystem::path, std::string> required_path(const nolda::json::Value& args,
                                                                std::string_view key) {
  return field<std::filesystem::path>(args, key);
}

nolda::Result<std::optional<std::string>, std::string> optional_string(
    const nolda::json::Value& args, std::string_view key) {
  return field<std::optional<std::string>>(args, key);
}

nolda::Result<bool, std::string> required_bool(const nolda::json::Value& args,
                                               std::string_view key) {
  return field<bool>(args, key);
}

nolda::Result<std::optional<bool>, std::string> optional_bool(const nolda::json::Value& args,
                                                              std::string_view key) {
  return field<std::optional<bool>>(args, key);
}

// ---------------------------------------------------------------------------------------
// Encoders

namespace {

// Most results are small; start the text with a little room.
constexpr std::size_t kResultReserve = 128;

}  // namespace

nolda::Result<Json, std::string> Json::from(const nolda::json::Value& value) {
  Json json;
  json.text.reserve(kResultReserve);
  if (auto written = nolda::json::write_compact(value, json.text); !written)
    return nolda::fail(written.error().message);
  return json;
}

nolda::Result<Json, std::string> value() { return Json{"null"}; }

nolda::Result<Json, std::string> value(const nolda::json::Value& result) {
  return Json::from(result);
}

nolda::Result<Json, std::string> value(bool result) { return Json{result ? "true" : "false"}; }

nolda::Result<Json, std::string> value(std::string_view result) {
  Json json;
  json.text.reserve(std::max(kResultReserve, result.size() + 2));
  nolda::json::write_string(result, json.text);
  return json;
}

nolda::Result<Dispatched, std::string> preview(PreviewAnswer answer) {
  auto json = Json::from(answer.value);
  if (!json) return nolda::fail(std::move(json.error()));
  return Dispatched{std::move(*json), std::move(answer.png)};
}

// ---------------------------------------------------------------------------------------
// Dispatch

std::vector<std::string> catch_up_held_pages(const Host& host, const nolda::json::Value& args) {
  std::vector<std::string> pages;
  held::named_pages(args, pages);
  if (pages.empty()) return pages;

  // The writer slot is held only to see whether a project is open and, once opening
  // projects arrives, to take a shared handle to its held store; the held store's own
  // lock is taken after this one is released, never together with it.
  {
    auto slot = host.canvas().writer_slot.lock();
    if (!slot->has_value()) return pages;
  }

  // With a project open, the items held for these pages and for every stylesheet are
  // moved out under the held store's lock (`held::take_for_request`) and then, with no
  // lock held, each goes through `held::process`, before the command runs; what they do
  // does not concern the command. The open project's writer and its held store arrive
  // with opening projects; until then the slot is always empty and nothing is held.
  return pages;
}

nolda::Result<Dispatched, std::string> dispatch(const Host& host, const nolda::json::Value& message,
                                                std::string_view body) {
  const nolda::json::Value* command_value = message.find("command");
  std::optional<std::string_view> command =
      command_value != nullptr ? command_value->as_string() : std::nullopt;
  if (!command) return nolda::fail(std::string("Missing command"));

  // The arms read this private copy; it is released when the request ends.
  nolda::json::Value args = nolda::json::Value::object();
  if (const nolda::json::Value* given = message.find("args")) {
    if (!given->is_object())
      return nolda::fail(std::string("Command arguments must be an object."));
    args = *given;
  }

  if (!body.empty() && !accepts_body(*command))
    return nolda::fail(std::string("This command does not accept a binary body."));

  (void)catch_up_held_pages(host, args);

  const CommandRow* row = find_command(*command);
  if (row == nullptr) return nolda::fail(fmt::format("Unknown backend command: {}", *command));
  if (row->arm == nullptr) return nolda::fail(std::string(kNotAvailableYet));
  return row->arm(host, args, body);
}

}  // namespace nolda_app::backend
