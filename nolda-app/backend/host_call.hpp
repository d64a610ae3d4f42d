// Asking the desktop host for work that needs a browser engine.
//
// A host request blocks its thread until the host answers, the budget runs out or the
// caller's cancel flag is raised. One ask, from the asking thread's side:
//
//   cancel set? ──yes──▶ "Import cancelled." (no id taken, nothing written)
//        │no
//   take id ─▶ register the reply in `pending` ─▶ write "host-request"
//        │                                             │ write failed: its sentence
//   wait in slices of ≤ 100 ms ◀──────────────────────┘
//        ├─ answer arrives (the reader delivers it) ─▶ the host's value or sentence
//        ├─ reply dropped unanswered (disconnect)    ─▶ "The desktop host disconnected."
//        ├─ cancel flag raised ─▶ write "host-cancel" ─▶ "Import cancelled."
//        └─ budget used up     ─▶ write "host-cancel" ─▶ "The desktop host did not answer
//        {command}."
//   always: remove the id from `pending` on the way out.
//
// The reader thread delivers answers, so it must never ask: it would wait for itself.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

class Host;

// What an asker receives: the host's JSON value, or a sentence.
using HostAnswer = nolda::Result<nolda::json::Value, std::string>;

// Asks the host `command` with `args` (sent inline, unchanged). `cancel`, when given, is
// looked at before anything is written and after every wait slice. A zero budget writes
// the request and gives up at once. Blocks for at most the budget plus two frame writes.
HostAnswer ask(const Host& host, std::string_view command, nolda::json::Value args,
               const std::atomic<bool>* cancel, std::chrono::nanoseconds budget);

// `ask` without a cancel flag and with the command's standard budget.
HostAnswer call(const Host& host, std::string_view command, nolda::json::Value args);

// The standard budget of a host command in whole seconds; exact, case-sensitive match of
// the whole name, 15 for any name not listed.
std::uint64_t host_budget_secs(std::string_view command);

// Writes a "host-cancel" for host request `id`; a failure to write it is not reported.
void send_host_cancel(const Host& host, std::uint64_t id);

// The sentences an ask can end with (besides the host's own and write failures).
inline constexpr std::string_view kImportCancelled = "Import cancelled.";
inline constexpr std::string_view kHostDisconnected = "The desktop host disconnected.";
// "The desktop host did not answer {command}."
std::string host_did_not_answer(std::string_view command);

// The host commands the engine asks, each with the budget its asker passes and whether
// the asker passes a cancel flag. A budget of 0 here means "the standard budget through
// `call`" (the asker uses `host_budget_secs`).
namespace host_command {
inline constexpr std::string_view kBackgroundAdmission = "background_admission";
inline constexpr std::string_view kMaximize = "maximize";
inline constexpr std::string_view kOpenInNolda = "open_in_nolda";
inline constexpr std::string_view kAgentPictureAdmit = "agent_picture_admit";
inline constexpr std::string_view kAgentPictureDesign = "agent_picture_design";
inline constexpr std::string_view kAgentPictureSteps = "agent_picture_steps";
inline constexpr std::string_view kBrowserAgent = "browser_agent";
inline constexpr std::string_view kBrowserSectionMeasure = "browser_section_measure";
inline constexpr std::string_view kBrowserSectionAsset = "browser_section_asset";
inline constexpr std::string_view kCaptureOpen = "capture_open";
inline constexpr std::string_view kCaptureEval = "capture_eval";
inline constexpr std::string_view kCaptureFrames = "capture_frames";
inline constexpr std::string_view kCaptureScreenshot = "capture_screenshot";
inline constexpr std::string_view kEncodeScrollVideo = "encode_scroll_video";
inline constexpr std::string_view kCaptureClose = "capture_close";
inline constexpr std::string_view kBrowserRecord = "browser_record";
inline constexpr std::string_view kAnimationRender = "animation_render";
inline constexpr std::string_view kAnimationExport = "animation_export";
inline constexpr std::string_view kResourceProfile = "resource_profile";
inline constexpr std::string_view kPreviewYield = "preview_yield";
inline constexpr std::string_view kPreviewCancel = "preview_cancel";
inline constexpr std::string_view kPublicationRender = "publication_render";
inline constexpr std::string_view kDesignPdfRender = "design_pdf_render";
inline constexpr std::string_view kSystemExamplePicture = "system_example_picture";
inline constexpr std::string_view kShareBoardPictures = "share_board_pictures";
}  // namespace host_command

struct HostCommandUse {
  std::string_view command;
  std::uint64_t budget_secs;  // the budget the asker passes
  bool cancel_flag;           // whether the asker passes a cancel flag
};

// Every host command the engine asks, with the budget actually passed.
inline constexpr std::array<HostCommandUse, 25> kHostCommands = {{
    {host_command::kBackgroundAdmission, 15, false},
    {host_command::kMaximize, 15, false},
    {host_command::kOpenInNolda, 20, false},
    {host_command::kAgentPictureAdmit, 2, false},
    {host_command::kAgentPictureDesign, 30, false},
    {host_command::kAgentPictureSteps, 40, false},
    {host_command::kBrowserAgent, 45, false},
    {host_command::kBrowserSectionMeasure, 45, true},
    {host_command::kBrowserSectionAsset, 15, true},
    {host_command::kCaptureOpen, 15, true},
    {host_command::kCaptureEval, 45, true},
    {host_command::kCaptureFrames, 70, false},
    {host_command::kCaptureScreenshot, 15, false},
    {host_command::kEncodeScrollVideo, 60, false},
    {host_command::kCaptureClose, 15, false},
    {host_command::kBrowserRecord, 150, false},
    {host_command::kAnimationRender, 120, false},
    {host_command::kAnimationExport, 3600, false},
    {host_command::kResourceProfile, 15, false},
    {host_command::kPreviewYield, 15, false},
    {host_command::kPreviewCancel, 15, false},
    {host_command::kPublicationRender, 1800, false},
    {host_command::kDesignPdfRender, 30, false},
    {host_command::kSystemExamplePicture, 30, false},
    {host_command::kShareBoardPictures, 8, false},
}};

// The catalogue's budget for `command` as a duration; `host_budget_secs` for a command
// the catalogue does not list.
std::chrono::seconds host_budget(std::string_view command);

}  // namespace nolda_app::backend
