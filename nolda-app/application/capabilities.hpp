// The platform capabilities of the host's web view.
//
// The canvas runs inside the desktop host's web view, and the engine's isolation and
// rendering promises hold only if that web view behaves. Nine capabilities are tracked,
// always in one fixed order (the order of the report's keys, of the record's fields and
// of the JSON object written for it):
//
//   closedShadowDom, backdropFilterUnprefixed, cssWherePseudo, customProtocolFetch,
//   cspEvalBlocked, navigationCancellable, permissionMediaDeniable,
//   permissionClipboardDeniable, permissionGeolocationDeniable
//
// The engine derives what it expects of the web view from the host scripts it carries
// (`PlatformCapabilities::expected`); the host may report what it actually probed
// (`report_platform_capabilities`), and from then on the merged, reported record is kept
// among the canvas's feature states (`PlatformCapabilitiesSlot`) and shown in place of the
// expectations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nolda/core/guarded.hpp"
#include "nolda/json/record.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::application {

inline constexpr std::size_t kCapabilityCount = 9;

// What the host saw for one capability. On the wire: "holds", "fails",
// "indeterminate", "unobservable" (a string, or an object with that one key and null).
enum class CapabilityObservation : std::uint8_t { Holds, Fails, Indeterminate, Unobservable };
const char* to_wire(CapabilityObservation observation);
inline auto json_enum(nolda::json::Of<CapabilityObservation>) {
  return nolda::json::variants(CapabilityObservation::Holds, CapabilityObservation::Fails,
                               CapabilityObservation::Indeterminate,
                               CapabilityObservation::Unobservable);
}

// The request record of `report_platform_capabilities`, read from the key `report`:
// all nine keys required, unknown keys refused.
struct WebviewCapabilityReport {
  CapabilityObservation closed_shadow_dom = CapabilityObservation::Unobservable;
  CapabilityObservation backdrop_filter_unprefixed = CapabilityObservation::Unobservable;
  CapabilityObservation css_where_pseudo = CapabilityObservation::Unobservable;
  CapabilityObservation custom_protocol_fetch = CapabilityObservation::Unobservable;
  CapabilityObservation csp_eval_blocked = CapabilityObservation::Unobservable;
  CapabilityObservation navigation_cancellable = CapabilityObservation::Unobservable;
  CapabilityObservation permission_media_deniable = CapabilityObservation::Unobservable;
  CapabilityObservation permission_clipboard_deniable = CapabilityObservation::Unobservable;
  CapabilityObservation permission_geolocation_deniable = CapabilityObservation::Unobservable;
  bool operator==(const WebviewCapabilityReport&) const = default;
};
inline auto json_record(nolda::json::Of<WebviewCapabilityReport>) {
  using R = WebviewCapabilityReport;
  namespace j = nolda::json;
  return j::record<R>(
             "WebviewCapabilityReport", j::field("closedShadowDom", &R::closed_shadow_dom),
             j::field("backdropFilterUnprefixed", &R::backdrop_filter_unprefixed),
             j::field("cssWherePseudo", &R::css_where_pseudo),
             j::field("customProtocolFetch", &R::custom_protocol_fetch),
             j::field("cspEvalBlocked", &R::csp_eval_blocked),
             j::field("navigationCancellable", &R::navigation_cancellable),
             j::field("permissionMediaDeniable", &R::permission_media_deniable),
             j::field("permissionClipboardDeniable", &R::permission_clipboard_deniable),
             j::field("permissionGeolocationDeniable", &R::permission_geolocation_deniable))
      .deny_unknown_fields();
}

// "supported", "unsupported", "runtimeLimited".
enum class CapabilityStatus : std::uint8_t { Supported, Unsupported, RuntimeLimited };
const char* to_wire(CapabilityStatus status);
inline auto json_enum(nolda::json::Of<CapabilityStatus>) {
  return nolda::json::variants(CapabilityStatus::Supported, CapabilityStatus::Unsupported,
                               CapabilityStatus::RuntimeLimited);
}

// "observed" (the host's report decided it) or "expected" (the engine's own expectation).
enum class CapabilitySource : std::uint8_t { Observed, Expected };
const char* to_wire(CapabilitySource source);
inline auto json_enum(nolda::json::Of<CapabilitySource>) {
  return nolda::json::variants(CapabilitySource::Observed, CapabilitySource::Expected);
}

// One capability as written: `status`, then `name` and `note` (present exactly when the
// status is not supported), then `source`.
struct Capability {
  CapabilityStatus status = CapabilityStatus::Supported;
  std::optional<std::string> name;
  std::optional<std::string> note;
  CapabilitySource source = CapabilitySource::Expected;
  bool operator==(const Capability&) const = default;
};
inline auto json_record(nolda::json::Of<Capability>) {
  namespace j = nolda::json;
  return j::record<Capability>(
      "Capability", j::field("status", &Capability::status), j::field("name", &Capability::name),
      j::field("note", &Capability::note), j::field("source", &Capability::source));
}

// The nine capabilities, in the fixed order.
struct PlatformCapabilities {
  Capability closed_shadow_dom;
  Capability backdrop_filter_unprefixed;
  Capability css_where_pseudo;
  Capability custom_protocol_fetch;
  Capability csp_eval_blocked;
  Capability navigation_cancellable;
  Capability permission_media_deniable;
  Capability permission_clipboard_deniable;
  Capability permission_geolocation_deniable;
  bool operator==(const PlatformCapabilities&) const = default;

  // What the engine expects of the host's web view, derived from the host scripts it
  // carries; every entry has source expected. Never fails.
  static PlatformCapabilities expected();
};
inline auto json_record(nolda::json::Of<PlatformCapabilities>) {
  using P = PlatformCapabilities;
  namespace j = nolda::json;
  return j::record<P>(
      "PlatformCapabilities", j::field("closedShadowDom", &P::closed_shadow_dom),
      j::field("backdropFilterUnprefixed", &P::backdrop_filter_unprefixed),
      j::field("cssWherePseudo", &P::css_where_pseudo),
      j::field("customProtocolFetch", &P::custom_protocol_fetch),
      j::field("cspEvalBlocked", &P::csp_eval_blocked),
      j::field("navigationCancellable", &P::navigation_cancellable),
      j::field("permissionMediaDeniable", &P::permission_media_deniable),
      j::field("permissionClipboardDeniable", &P::permission_clipboard_deniable),
      j::field("permissionGeolocationDeniable", &P::permission_geolocation_deniable));
}

// One capability's fixed facts: its report key, its kebab-case name and the sentence
// that says what does not work when it is missing.
struct CapabilityTrait {
  std::string_view key;
  std::string_view name;
  std::string_view unsupported_note;
  CapabilityObservation WebviewCapabilityReport::*observation;
  Capability PlatformCapabilities::*entry;

  // Unsupported, with the name and the unsupported sentence; source observed.
  Capability unsupported() const;
  // Runtime-limited, with the name and "No definitive answer within the probe budget,
  // so `{name}` is unproven rather than assumed."; source observed.
  Capability unproven() const;
};

// The nine, in the fixed order.
extern const std::array<CapabilityTrait, kCapabilityCount> kCapabilityTraits;

// The host scripts from which the expectations are derived: the host's main-process
// script, its per-window script and the shell script injected into page views.
struct HostScripts {
  std::string_view main_process;
  std::string_view window;
  std::string_view shell;
};

// The copies of the host scripts that this engine carries.
const HostScripts& carried_host_scripts();

// The host's content security policy: the JSON string literal after the first
// "const CSP =" of the main-process script; nothing when there is none.
std::optional<std::string> shipped_csp(std::string_view main_process_script);

// The expectations derived from the given scripts (every source expected).
PlatformCapabilities expected_capabilities(const HostScripts& scripts);

// The expectations merged with a report: "holds" supported, "fails" unsupported,
// "indeterminate" unproven (all observed), "unobservable" the expected entry unchanged.
PlatformCapabilities merge_report(const WebviewCapabilityReport& report,
                                  const PlatformCapabilities& expected);

// The slot of the reported record, one of the canvas's feature states: empty until the
// host first reports, then replaced whole by every report, never cleared. Hold its lock
// only to copy in or out.
using PlatformCapabilitiesSlot = nolda::Guarded<std::optional<PlatformCapabilities>>;

// A copy of the reported record, if the host has reported.
std::optional<PlatformCapabilities> reported_capabilities(const PlatformCapabilitiesSlot& slot);

// Replaces `capabilities` by a copy of the reported record when there is one; otherwise
// leaves it.
void apply_observed(PlatformCapabilities& capabilities, const PlatformCapabilitiesSlot& slot);

// The command `report_platform_capabilities`: merges the report with the expectations,
// keeps a copy in the slot and gives the merged record. Cannot fail.
PlatformCapabilities report_platform_capabilities_command(const WebviewCapabilityReport& report,
                                                          PlatformCapabilitiesSlot& slot);

}  // namespace nolda_app::application
