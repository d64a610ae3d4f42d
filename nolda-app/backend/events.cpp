#include "nolda-app/backend/events.hpp"

#include "nolda-app/backend/handler.hpp"
#include "nolda-app/backend/host.hpp"

namespace nolda_app::backend {

nolda::Result<FrameParts, ServerError> event_frame(std::string_view event,
                                                   const nolda::json::Value& payload) {
  auto text = Json::from(payload);
  if (!text) return nolda::fail(std::move(text.error()));
  nolda::json::Value envelope = nolda::json::Value::object();
  envelope.set("v", 1);
  envelope.set("type", "event");
  envelope.set("event", event);
  return json_frame(std::move(envelope), "payload", std::move(text->text), false);
}

nolda::Result<void, ServerError> emit(const Host& host, std::string_view event,
                                      const nolda::json::Value& payload) {
  auto frame = event_frame(event, payload);
  if (!frame) return nolda::fail(std::move(frame.error()));
  return host.send_bytes(frame->json, frame->body);
}

}  // namespace nolda_app::backend
