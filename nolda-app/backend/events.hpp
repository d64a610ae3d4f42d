// Events: one-way messages from the engine to the desktop host.
//
// An event is a name ("nolda://" and a kebab-case word) and a JSON payload; it carries
// no id and gets no answer. The payload is serialised once, compactly, and spliced into
// the envelope `{"v":1,"type":"event","event":name,...}`; a payload text of 65,536
// bytes or more travels as the frame's binary body with `json` true instead.
//
// Payload rules: keys are camelCase; an optional key that holds nothing is left out
// (unless its record says null); a flag that is only ever true is written only when true.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "nolda-app/backend/error.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda/core/result.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

class Host;

// Writes the event `event` with `payload`. Fails with the writer's sentence when the
// payload cannot be serialised, or with the write's failure (`HostDisconnected` once the
// host is gone, `FrameTooLarge` past 64 MiB); nothing is written then. Callable from any thread,
// the reader included; never waits for the host.
nolda::Result<void, ServerError> emit(const Host& host, std::string_view event,
                                      const nolda::json::Value& payload);

// `emit` with a record that the record mapping can write.
template <class T>
requires requires(const T& v) { nolda::json::Codec<T>::encode(v); }
nolda::Result<void, ServerError> emit_record(const Host& host, std::string_view event,
                                             const T& payload) {
  return emit(host, event, nolda::json::to_value(payload));
}

// The JSON and body of the frame that `emit` writes for this event: the payload inline
// under `payload` when its text is shorter than 64 KiB, else in the body with `json`
// true. Fails with the writer's sentence when the payload cannot be written.
nolda::Result<FrameParts, ServerError> event_frame(std::string_view event,
                                                   const nolda::json::Value& payload);

// The event names; no other name is emitted.
namespace event {
inline constexpr std::string_view kProjectionRevision = "nolda://projection-revision";
inline constexpr std::string_view kTheme = "nolda://theme";
inline constexpr std::string_view kPageFacts = "nolda://page-facts";
inline constexpr std::string_view kProjectEntries = "nolda://project-entries";
inline constexpr std::string_view kImportProgress = "nolda://import-progress";
inline constexpr std::string_view kKitLanding = "nolda://kit-landing";
inline constexpr std::string_view kAssetImport = "nolda://asset-import";
inline constexpr std::string_view kCaptureRequests = "nolda://capture-requests";
inline constexpr std::string_view kAssets = "nolda://assets";
inline constexpr std::string_view kMotionPreview = "nolda://motion-preview";
inline constexpr std::string_view kVectorDocument = "nolda://vector-document";
inline constexpr std::string_view kAnimationScript = "nolda://animation-script";
inline constexpr std::string_view kLayoutOutside = "nolda://layout-outside";
inline constexpr std::string_view kAnimationExport = "nolda://animation-export";
inline constexpr std::string_view kPublicationExport = "nolda://publication-export";
inline constexpr std::string_view kSystemPicture = "nolda://system-picture";
inline constexpr std::string_view kAgentActivity = "nolda://agent-activity";
inline constexpr std::string_view kRenderRequests = "nolda://render-requests";
inline constexpr std::string_view kCanvasMapQuery = "nolda://canvas-map-query";
inline constexpr std::string_view kComputedQuery = "nolda://computed-query";

inline constexpr std::array<std::string_view, 20> kAll = {
    kProjectionRevision, kTheme,           kPageFacts,       kProjectEntries,  kImportProgress,
    kKitLanding,         kAssetImport,     kCaptureRequests, kAssets,          kMotionPreview,
    kVectorDocument,     kAnimationScript, kLayoutOutside,   kAnimationExport, kPublicationExport,
    kSystemPicture,      kAgentActivity,   kRenderRequests,  kCanvasMapQuery,  kComputedQuery,
};
}  // namespace event

// Payload helpers for emitters that build their payload by hand.
// Sets `key` only when `value` holds something.
template <class T>
void set_optional(nolda::json::Value& payload, std::string_view key,
                  const std::optional<T>& value) {
  if (value) payload.set(key, nolda::json::to_value(*value));
}
// Sets `key` to true only when `flag` is true; a false flag is left out.
inline void set_flag(nolda::json::Value& payload, std::string_view key, bool flag) {
  if (flag) payload.set(key, true);
}

}  // namespace nolda_app::backend
