#include "nolda-app/application/capabilities.hpp"

#include <utility>

#include "nolda/json/read.hpp"

namespace nolda_app::application {

const char* to_wire(CapabilityObservation observation) {
  switch (observation) {
    case CapabilityObservation::Holds:
      return "holds";
    case CapabilityObservation::Fails:
      return "fails";
    case CapabilityObservation::Indeterminate:
      return "indeterminate";
    case CapabilityObservation::Unobservable:
      return "unobservable";
  }
  return "unobservable";
}

const char* to_wire(CapabilityStatus status) {
  switch (status) {
    case CapabilityStatus::Supported:
      return "supported";
    case CapabilityStatus::Unsupported:
      return "unsupported";
    case CapabilityStatus::RuntimeLimited:
      return "runtimeLimited";
  }
  return "unsupported";
}

const char* to_wire(CapabilitySource source) {
  switch (source) {
    case CapabilitySource::Observed:
      return "observed";
    case CapabilitySource::Expected:
      return "expected";
  }
  return "expected";
}

using R = WebviewCapabilityReport;
using P = PlatformCapabilities;

const std::array<CapabilityTrait, kCapabilityCount> kCapabilityTraits = {{
    {"closedShadowDom", "closed-shadow-dom",
     "The webview exposed the projection's shadow root to the host document; Page DOM "
     "isolation cannot be relied on.",
     &R::closed_shadow_dom, &P::closed_shadow_dom},
    {"backdropFilterUnprefixed", "backdrop-filter-unprefixed",
     "Unprefixed backdrop-filter is not enabled in this webview; the effect will not render "
     "(ADR 0005).",
     &R::backdrop_filter_unprefixed, &P::backdrop_filter_unprefixed},
    {"cssWherePseudo", "css-where-pseudo",
     "`:where()` is not supported, so translated selectors keep their authored specificity.",
     &R::css_where_pseudo, &P::css_where_pseudo},
    {"customProtocolFetch", "custom-protocol-fetch",
     "A request through nolda-resource:// did not reach the engine, so local assets cannot be "
     "served.",
     &R::custom_protocol_fetch, &P::custom_protocol_fetch},
    {"cspEvalBlocked", "csp-eval-blocked",
     "The active policy did not block eval, so script execution is not contained by CSP.",
     &R::csp_eval_blocked, &P::csp_eval_blocked},
    {"navigationCancellable", "navigation-cancellable",
     "An adversarial navigation was not cancelled, so Page content can move the webview.",
     &R::navigation_cancellable, &P::navigation_cancellable},
    {"permissionMediaDeniable", "permission-media-deniable",
     "A camera/microphone request was not denied.", &R::permission_media_deniable,
     &P::permission_media_deniable},
    {"permissionClipboardDeniable", "permission-clipboard-deniable",
     "A clipboard request was not denied.", &R::permission_clipboard_deniable,
     &P::permission_clipboard_deniable},
    {"permissionGeolocationDeniable", "permission-geolocation-deniable",
     "A geolocation request was not denied.", &R::permission_geolocation_deniable,
     &P::permission_geolocation_deniable},
}};

Capability CapabilityTrait::unsupported() const {
  return Capability{CapabilityStatus::Unsupported, std::string(name), std::string(unsupported_note),
                    CapabilitySource::Observed};
}

Capability CapabilityTrait::unproven() const {
  std::string note = "No definitive answer within the probe budget, so `";
  note += name;
  note += "` is unproven rather than assumed.";
  return Capability{CapabilityStatus::RuntimeLimited, std::string(name), std::move(note),
                    CapabilitySource::Observed};
}

namespace {

Capability supported(CapabilitySource source) {
  return Capability{CapabilityStatus::Supported, std::nullopt, std::nullopt, source};
}

Capability as_expected(Capability capability) {
  capability.source = CapabilitySource::Expected;
  return capability;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A permission is expected to be denied when the shell script probes it (the probe text
// with its single quotes written as double quotes) and records the probe's receipt, and
// the main-process script refuses every permission check.
Capability expected_permission(const HostScripts& scripts, std::string_view probe,
                               const CapabilityTrait& trait) {
  std::string quoted(probe);
  for (char& c : quoted)
    if (c == '\'') c = '"';
  std::string receipt = "record(\"";
  receipt += trait.name;
  receipt += "\")";
  if (contains(scripts.shell, quoted) && contains(scripts.shell, receipt) &&
      contains(scripts.main_process, "setPermissionCheckHandler(() => false)"))
    return supported(CapabilitySource::Expected);
  return as_expected(trait.unproven());
}

}  // namespace

const HostScripts& carried_host_scripts() {
  // This engine ships without copies of a desktop host's scripts, so nothing can be
  // derived from them: the expectations are the cautious ones that empty scripts give.
  static const HostScripts scripts{};
  return scripts;
}

std::optional<std::string> shipped_csp(std::string_view main_process_script) {
  constexpr std::string_view kMarker = "const CSP =";
  std::size_t at = main_process_script.find(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  at += kMarker.size();
  while (at < main_process_script.size() && is_space(main_process_script[at])) ++at;
  if (at >= main_process_script.size() || main_process_script[at] != '"') return std::nullopt;
  // Find the closing quote, stepping over escapes; what follows it is not looked at.
  std::size_t end = at + 1;
  while (end < main_process_script.size() && main_process_script[end] != '"')
    end += main_process_script[end] == '\\' ? 2 : 1;
  if (end >= main_process_script.size()) return std::nullopt;
  auto literal = nolda::json::parse(main_process_script.substr(at, end + 1 - at));
  if (!literal) return std::nullopt;
  std::optional<std::string_view> text = literal->as_string();
  if (!text) return std::nullopt;
  return std::string(*text);
}

PlatformCapabilities expected_capabilities(const HostScripts& scripts) {
  const auto& t = kCapabilityTraits;
  const std::optional<std::string> csp = shipped_csp(scripts.main_process);
  PlatformCapabilities out;
  out.closed_shadow_dom = supported(CapabilitySource::Expected);
  out.backdrop_filter_unprefixed = supported(CapabilitySource::Expected);
  out.css_where_pseudo = supported(CapabilitySource::Expected);
  out.custom_protocol_fetch = csp && contains(*csp, "nolda-resource:")
                                  ? supported(CapabilitySource::Expected)
                                  : as_expected(t[3].unsupported());
  // Only the quoted source keyword counts: 'wasm-unsafe-eval' does not contain it.
  out.csp_eval_blocked = csp && !contains(*csp, "'unsafe-eval'")
                             ? supported(CapabilitySource::Expected)
                             : as_expected(t[4].unsupported());
  const bool navigation_guarded =
      contains(scripts.main_process, "url.protocol === \"nolda-app:\"") &&
      contains(scripts.main_process, "url.host === \"localhost\"") &&
      contains(scripts.window, "\"will-navigate\"") &&
      contains(scripts.window, "if (!isEditorUrl(url)) event.preventDefault()");
  out.navigation_cancellable =
      navigation_guarded ? supported(CapabilitySource::Expected) : as_expected(t[5].unproven());
  out.permission_media_deniable =
      expected_permission(scripts, "MediaDevices.prototype, 'getUserMedia'", t[6]);
  out.permission_clipboard_deniable = expected_permission(scripts, "navigator, 'clipboard'", t[7]);
  out.permission_geolocation_deniable =
      expected_permission(scripts, "navigator, 'geolocation'", t[8]);
  return out;
}

PlatformCapabilities PlatformCapabilities::expected() {
  return expected_capabilities(carried_host_scripts());
}

PlatformCapabilities merge_report(const WebviewCapabilityReport& report,
                                  const PlatformCapabilities& expected) {
  PlatformCapabilities out = expected;
  for (const CapabilityTrait& trait : kCapabilityTraits) {
    Capability& entry = out.*(trait.entry);
    switch (report.*(trait.observation)) {
      case CapabilityObservation::Holds:
        entry = supported(CapabilitySource::Observed);
        break;
      case CapabilityObservation::Fails:
        entry = trait.unsupported();
        break;
      case CapabilityObservation::Indeterminate:
        entry = trait.unproven();
        break;
      case CapabilityObservation::Unobservable:
        break;
    }
  }
  return out;
}

std::optional<PlatformCapabilities> reported_capabilities(const PlatformCapabilitiesSlot& slot) {
  return slot.with([](const std::optional<PlatformCapabilities>& kept) { return kept; });
}

void apply_observed(PlatformCapabilities& capabilities, const PlatformCapabilitiesSlot& slot) {
  if (std::optional<PlatformCapabilities> kept = reported_capabilities(slot))
    capabilities = std::move(*kept);
}

PlatformCapabilities report_platform_capabilities_command(const WebviewCapabilityReport& report,
                                                          PlatformCapabilitiesSlot& slot) {
  PlatformCapabilities merged = merge_report(report, PlatformCapabilities::expected());
  {
    auto kept = slot.lock();
    *kept = merged;
  }
  return merged;
}

}  // namespace nolda_app::application
