#include "nolda-app/application/capabilities.hpp"

#include <gtest/gtest.h>

#include <string>

#include "nolda-app/backend/handler.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::application {
namespace {

using nolda::json::Value;

WebviewCapabilityReport all(CapabilityObservation observation) {
  WebviewCapabilityReport report;
  for (const CapabilityTrait& trait : kCapabilityTraits) report.*(trait.observation) = observation;
  return report;
}

std::string compact(const PlatformCapabilities& capabilities) {
  return nolda::json::to_compact(nolda::json::to_value(capabilities)).value();
}

// Host scripts that hold every fragment the expectations look for.
constexpr std::string_view kMainScript = R"js(
  const CSP = "default-src 'self'; img-src nolda-resource: data:; script-src 'self' 'wasm-unsafe-eval'";
  if (url.protocol === "nolda-app:" && url.host === "localhost") allow();
  session.setPermissionCheckHandler(() => false);
)js";
constexpr std::string_view kWindowScript = R"js(
  contents.on("will-navigate", (event, url) => { if (!isEditorUrl(url)) event.preventDefault(); });
)js";
constexpr std::string_view kShellScript = R"js(
  probe(MediaDevices.prototype, "getUserMedia", () => record("permission-media-deniable"));
  probe(navigator, "clipboard", () => record("permission-clipboard-deniable"));
  probe(navigator, "geolocation", () => record("permission-geolocation-deniable"));
)js";

TEST(PlatformCapabilities, NineHoldsAreSupportedObservedAndKeptInTheSlot) {
  PlatformCapabilitiesSlot slot;
  PlatformCapabilities merged =
      report_platform_capabilities_command(all(CapabilityObservation::Holds), slot);
  for (const CapabilityTrait& trait : kCapabilityTraits) {
    SCOPED_TRACE(trait.key);
    EXPECT_EQ(merged.*(trait.entry),
              (Capability{CapabilityStatus::Supported, {}, {}, CapabilitySource::Observed}));
  }
  EXPECT_EQ(reported_capabilities(slot), merged);
}

TEST(PlatformCapabilities, FailsAndIndeterminateNameTheCapabilityWithItsSentence) {
  WebviewCapabilityReport report = all(CapabilityObservation::Holds);
  report.custom_protocol_fetch = CapabilityObservation::Fails;
  report.css_where_pseudo = CapabilityObservation::Indeterminate;
  report.closed_shadow_dom = CapabilityObservation::Fails;
  PlatformCapabilitiesSlot slot;
  PlatformCapabilities merged = report_platform_capabilities_command(report, slot);

  EXPECT_EQ(merged.custom_protocol_fetch,
            (Capability{CapabilityStatus::Unsupported, "custom-protocol-fetch",
                        "A request through nolda-resource:// did not reach the engine, so local "
                        "assets cannot be served.",
                        CapabilitySource::Observed}));
  EXPECT_EQ(merged.closed_shadow_dom,
            (Capability{CapabilityStatus::Unsupported, "closed-shadow-dom",
                        "The webview exposed the projection's shadow root to the host document; "
                        "Page DOM isolation cannot be relied on.",
                        CapabilitySource::Observed}));
  EXPECT_EQ(merged.css_where_pseudo,
            (Capability{CapabilityStatus::RuntimeLimited, "css-where-pseudo",
                        "No definitive answer within the probe budget, so `css-where-pseudo` is "
                        "unproven rather than assumed.",
                        CapabilitySource::Observed}));
  EXPECT_EQ(reported_capabilities(slot), merged);
}

TEST(PlatformCapabilities, UnobservableEverywhereGivesExactlyTheExpectations) {
  PlatformCapabilitiesSlot slot;
  PlatformCapabilities merged =
      report_platform_capabilities_command(all(CapabilityObservation::Unobservable), slot);
  EXPECT_EQ(merged, PlatformCapabilities::expected());
  for (const CapabilityTrait& trait : kCapabilityTraits) {
    SCOPED_TRACE(trait.key);
    EXPECT_EQ((merged.*(trait.entry)).source, CapabilitySource::Expected);
  }
}

TEST(PlatformCapabilities, UnobservableKeepsTheExpectedEntryWhateverItSays) {
  HostScripts scripts{kMainScript, kWindowScript, kShellScript};
  PlatformCapabilities expected = expected_capabilities(scripts);
  WebviewCapabilityReport report = all(CapabilityObservation::Fails);
  report.navigation_cancellable = CapabilityObservation::Unobservable;
  PlatformCapabilities merged = merge_report(report, expected);
  EXPECT_EQ(merged.navigation_cancellable, expected.navigation_cancellable);
  EXPECT_EQ(merged.navigation_cancellable.status, CapabilityStatus::Supported);
  EXPECT_EQ(merged.csp_eval_blocked, kCapabilityTraits[4].unsupported());
}

TEST(PlatformCapabilities, EachReportReplacesTheWholeSlot) {
  PlatformCapabilitiesSlot slot;
  EXPECT_EQ(reported_capabilities(slot), std::nullopt);
  (void)report_platform_capabilities_command(all(CapabilityObservation::Fails), slot);
  WebviewCapabilityReport second = all(CapabilityObservation::Unobservable);
  second.permission_clipboard_deniable = CapabilityObservation::Holds;
  PlatformCapabilities latest = report_platform_capabilities_command(second, slot);
  EXPECT_EQ(reported_capabilities(slot), latest);
  // A later report that observes less brings the expectations back.
  EXPECT_EQ(latest.closed_shadow_dom, PlatformCapabilities::expected().closed_shadow_dom);
}

TEST(PlatformCapabilities, ApplyObservedReplacesOnlyOnceTheHostReported) {
  PlatformCapabilitiesSlot slot;
  PlatformCapabilities snapshot = PlatformCapabilities::expected();
  apply_observed(snapshot, slot);
  EXPECT_EQ(snapshot, PlatformCapabilities::expected());
  PlatformCapabilities reported =
      report_platform_capabilities_command(all(CapabilityObservation::Indeterminate), slot);
  apply_observed(snapshot, slot);
  EXPECT_EQ(snapshot, reported);
}

TEST(PlatformCapabilities, WrittenInTheFixedOrderWithNameAndNoteOnlyWhenNotSupported) {
  WebviewCapabilityReport report = all(CapabilityObservation::Holds);
  report.permission_geolocation_deniable = CapabilityObservation::Fails;
  report.backdrop_filter_unprefixed = CapabilityObservation::Indeterminate;
  PlatformCapabilities merged = merge_report(report, PlatformCapabilities::expected());
  const std::string supported = R"({"status":"supported","source":"observed"})";
  EXPECT_EQ(
      compact(merged),
      R"({"closedShadowDom":)" + supported +
          R"(,"backdropFilterUnprefixed":{"status":"runtimeLimited","name":"backdrop-filter-unprefixed","note":"No definitive answer within the probe budget, so `backdrop-filter-unprefixed` is unproven rather than assumed.","source":"observed"})"
          R"(,"cssWherePseudo":)" +
          supported + R"(,"customProtocolFetch":)" + supported + R"(,"cspEvalBlocked":)" +
          supported + R"(,"navigationCancellable":)" + supported +
          R"(,"permissionMediaDeniable":)" + supported + R"(,"permissionClipboardDeniable":)" +
          supported +
          R"(,"permissionGeolocationDeniable":{"status":"unsupported","name":"permission-geolocation-deniable","note":"A geolocation request was not denied.","source":"observed"}})");
}

TEST(PlatformCapabilities, TraitsListTheNineInTheFixedOrder) {
  const char* keys[] = {"closedShadowDom",
                        "backdropFilterUnprefixed",
                        "cssWherePseudo",
                        "customProtocolFetch",
                        "cspEvalBlocked",
                        "navigationCancellable",
                        "permissionMediaDeniable",
                        "permissionClipboardDeniable",
                        "permissionGeolocationDeniable"};
  const char* names[] = {"closed-shadow-dom",
                         "backdrop-filter-unprefixed",
                         "css-where-pseudo",
                         "custom-protocol-fetch",
                         "csp-eval-blocked",
                         "navigation-cancellable",
                         "permission-media-deniable",
                         "permission-clipboard-deniable",
                         "permission-geolocation-deniable"};
  Value written = nolda::json::to_value(PlatformCapabilities::expected());
  ASSERT_EQ(written.size(), kCapabilityCount);
  for (std::size_t i = 0; i < kCapabilityCount; ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(kCapabilityTraits[i].key, keys[i]);
    EXPECT_EQ(kCapabilityTraits[i].name, names[i]);
    EXPECT_EQ(written.as_object()->members()[i].key, keys[i]);
  }
}

// ---------------------------------------------------------------------------------------
// Reading the report

TEST(WebviewCapabilityReport, ReadsStringsAndSingleKeyObjects) {
  auto read = nolda::json::from_text<WebviewCapabilityReport>(
      R"({"closedShadowDom":"holds","backdropFilterUnprefixed":"fails",
          "cssWherePseudo":"indeterminate","customProtocolFetch":"unobservable",
          "cspEvalBlocked":{"holds":null},"navigationCancellable":"holds",
          "permissionMediaDeniable":"holds","permissionClipboardDeniable":"holds",
          "permissionGeolocationDeniable":"fails"})");
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->backdrop_filter_unprefixed, CapabilityObservation::Fails);
  EXPECT_EQ(read->css_where_pseudo, CapabilityObservation::Indeterminate);
  EXPECT_EQ(read->custom_protocol_fetch, CapabilityObservation::Unobservable);
  EXPECT_EQ(read->csp_eval_blocked, CapabilityObservation::Holds);
  EXPECT_EQ(read->permission_geolocation_deniable, CapabilityObservation::Fails);
}

TEST(WebviewCapabilityReport, RefusalsAreTheReadersSentencesBehindInvalidReport) {
  const std::string nine_holds =
      R"("closedShadowDom":"holds","backdropFilterUnprefixed":"holds","cssWherePseudo":"holds",)"
      R"("customProtocolFetch":"holds","cspEvalBlocked":"holds","navigationCancellable":"holds",)"
      R"("permissionMediaDeniable":"holds","permissionClipboardDeniable":"holds")";
  struct Case {
    std::string args;
    std::string error;
  };
  const Case cases[] = {
      {R"({})", "Invalid report: invalid type: null, expected struct WebviewCapabilityReport"},
      {R"({"report":{)" + nine_holds + "}}",
       "Invalid report: missing field `permissionGeolocationDeniable`"},
      {R"({"report":{)" + nine_holds + R"(,"permissionGeolocationDeniable":"maybe"}})",
       "Invalid report: unknown variant `maybe`, expected one of `holds`, `fails`, "
       "`indeterminate`, `unobservable`"},
      {R"({"report":{)" + nine_holds +
           R"(,"permissionGeolocationDeniable":"holds","extra":"holds"}})",
       "Invalid report: unknown field `extra`, expected one of `closedShadowDom`, "
       "`backdropFilterUnprefixed`, `cssWherePseudo`, `customProtocolFetch`, `cspEvalBlocked`, "
       "`navigationCancellable`, `permissionMediaDeniable`, `permissionClipboardDeniable`, "
       "`permissionGeolocationDeniable`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Value args = nolda::json::parse(c.args).value();
    auto read = backend::field<WebviewCapabilityReport>(args, "report");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().to_string(), c.error);
  }
}

// ---------------------------------------------------------------------------------------
// The expectations

TEST(PlatformCapabilities, ScriptsWithEveryFragmentExpectEverythingSupported) {
  PlatformCapabilities expected =
      expected_capabilities(HostScripts{kMainScript, kWindowScript, kShellScript});
  for (const CapabilityTrait& trait : kCapabilityTraits) {
    SCOPED_TRACE(trait.key);
    EXPECT_EQ(expected.*(trait.entry),
              (Capability{CapabilityStatus::Supported, {}, {}, CapabilitySource::Expected}));
  }
}

TEST(PlatformCapabilities, ThePolicyDecidesEvalAndTheResourceScheme) {
  struct Case {
    std::string main;
    CapabilityStatus eval;
    CapabilityStatus scheme;
  };
  const Case cases[] = {
      {R"(const CSP = "script-src 'self' 'wasm-unsafe-eval'; img-src nolda-resource:";)",
       CapabilityStatus::Supported, CapabilityStatus::Supported},
      {R"(const CSP = "script-src 'self' 'unsafe-eval'; img-src nolda-resource:";)",
       CapabilityStatus::Unsupported, CapabilityStatus::Supported},
      {R"(const CSP = "script-src 'self'";)", CapabilityStatus::Supported,
       CapabilityStatus::Unsupported},
      {R"(const POLICY = "script-src 'self'; img-src nolda-resource:";)",
       CapabilityStatus::Unsupported, CapabilityStatus::Unsupported},
      {R"(const CSP = `script-src 'self'`;)", CapabilityStatus::Unsupported,
       CapabilityStatus::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    PlatformCapabilities expected = expected_capabilities(HostScripts{c.main, "", ""});
    EXPECT_EQ(expected.csp_eval_blocked.status, c.eval);
    EXPECT_EQ(expected.custom_protocol_fetch.status, c.scheme);
    EXPECT_EQ(expected.csp_eval_blocked.source, CapabilitySource::Expected);
    EXPECT_EQ(expected.custom_protocol_fetch.source, CapabilitySource::Expected);
    if (c.eval == CapabilityStatus::Unsupported) {
      EXPECT_EQ(expected.csp_eval_blocked.note,
                "The active policy did not block eval, so script execution is not contained by "
                "CSP.");
    }
  }
}

TEST(PlatformCapabilities, MissingGuardsLeaveNavigationAndPermissionsUnproven) {
  PlatformCapabilities expected = expected_capabilities(HostScripts{kMainScript, "", kShellScript});
  EXPECT_EQ(expected.navigation_cancellable.status, CapabilityStatus::RuntimeLimited);
  EXPECT_EQ(expected.navigation_cancellable.source, CapabilitySource::Expected);
  EXPECT_EQ(expected.permission_media_deniable.status, CapabilityStatus::Supported);

  // Without the permission check handler no permission is expected to be denied.
  PlatformCapabilities no_handler = expected_capabilities(
      HostScripts{R"(const CSP = "nolda-resource:";)", kWindowScript, kShellScript});
  EXPECT_EQ(no_handler.navigation_cancellable.status, CapabilityStatus::RuntimeLimited);
  EXPECT_EQ(no_handler.permission_clipboard_deniable.status, CapabilityStatus::RuntimeLimited);
  EXPECT_EQ(no_handler.permission_clipboard_deniable.note,
            "No definitive answer within the probe budget, so `permission-clipboard-deniable` "
            "is unproven rather than assumed.");

  // A probe without its receipt does not count.
  PlatformCapabilities no_receipt = expected_capabilities(
      HostScripts{kMainScript, kWindowScript, R"(probe(navigator, "geolocation", () => {});)"});
  EXPECT_EQ(no_receipt.permission_geolocation_deniable.status, CapabilityStatus::RuntimeLimited);
}

TEST(PlatformCapabilities, ShippedPolicyIsTheStringLiteralAfterTheFirstMarker) {
  struct Case {
    std::string main;
    std::optional<std::string> csp;
  };
  const Case cases[] = {
      {R"(const CSP =   "a \"b\" \u0063";  const CSP = "second";)", std::string("a \"b\" c")},
      {"const CSP =\n\t\"x\" + more", std::string("x")},
      {R"(const CSP = 'single';)", std::nullopt},
      {R"(const CSP = "unterminated)", std::nullopt},
      {R"(const CSP = "bad \q escape";)", std::nullopt},
      {R"(let CSP = "x";)", std::nullopt},
      {"const CSP =", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    EXPECT_EQ(shipped_csp(c.main), c.csp);
  }
}

}  // namespace
}  // namespace nolda_app::application
