#include "nolda-app/application/commands.hpp"

#include "nolda-app/application/capabilities.hpp"
#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/handler.hpp"
#include "nolda-app/backend/host.hpp"

namespace nolda_app::application::commands {

namespace {

using backend::Answer;
using backend::FlatKey;
using backend::Host;
using backend::KeyKind;
using backend::Request;
using namespace backend::row;

// Nothing to close while no project is open.
Answer close_project(const Host& host, const Request&) {
  NOLDA_TRY_VOID(backend::close_open_project(host.canvas()));
  return backend::answered(backend::value());
}

Answer report_platform_capabilities(const Host& host, const Request& request) {
  WebviewCapabilityReport report =
      NOLDA_TRY(backend::field<WebviewCapabilityReport>(request.args, "report"));
  auto& slot = host.canvas().features.get<PlatformCapabilitiesSlot>();
  return backend::answered(backend::value(report_platform_capabilities_command(report, slot)));
}

// Never reached through dispatch: the reader ends its loop on `shutdown` and the shutdown
// sequence answers it. Should it be dispatched anyway, it answers what the sequence does.
Answer shutdown(const Host&, const Request&) { return backend::answered(backend::value()); }

constexpr FlatKey kPrepareProject[] = {{"root", KeyKind::RequiredPath},
                                       {"confirmed", KeyKind::RequiredBool},
                                       {"firstPage", KeyKind::OptionalBool}};
constexpr FlatKey kReadProjectUntouched[] = {{"root", KeyKind::RequiredPath}};
constexpr FlatKey kSetSetting[] = {{"id", KeyKind::RequiredString}, {"value", KeyKind::AnyValue}};
constexpr FlatKey kReportPlatformCapabilities[] = {{"report", KeyKind::Record}};
constexpr FlatKey kAgentSkills[] = {{"agent", KeyKind::OptionalString},
                                    {"claudeConfigDir", KeyKind::OptionalString}};
constexpr FlatKey kRevealAgentSkills[] = {{"agent", KeyKind::RequiredString},
                                          {"claudeConfigDir", KeyKind::OptionalString}};

constexpr backend::CommandRow kRows[] = {
    {"open_project", kFromRequest, kRequest, kDefault},
    {"close_project", kFromNothing, kNoKeys, kDefault, false, &close_project},
    {"create_project", kFromRequest, kRequest, kDefault},
    {"prepare_project", kFromKeys, kPrepareProject, kDefault},
    {"demo_project", kFromNothing, kNoKeys, kDefault},
    {"startup_state", kFromRequest, kRequest, kDefault},
    {"read_project_untouched", kFromKeys, kReadProjectUntouched, kThread},
    {"get_settings", kFromNothing, kNoKeys, kDefault},
    {"set_setting", kFromKeys, kSetSetting, kDefault},
    {"report_platform_capabilities", kFromKeys, kReportPlatformCapabilities, kDefault, false,
     &report_platform_capabilities},
    {"release_notes", kFromRequest, kRequest, kDefault},
    {"agent_skills", kFromKeys, kAgentSkills, kDefault},
    {"reveal_agent_skills", kFromKeys, kRevealAgentSkills, kDefault},
    {"shutdown", kFromNothing, kNoKeys, kShutdown, false, &shutdown},
};

}  // namespace

std::span<const backend::CommandRow> rows() { return kRows; }

}  // namespace nolda_app::application::commands
