// Asking the desktop host for work that needs a browser engine.
//
// A host request blocks its thread until the host answers, the budget runs out or the
// caller's cancel flag is raised. The reader loop delivers the host's answers
// (`answer_host`). One ask, from the asking thread's side:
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

#include "nolda-app/backend/host.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

// Asks the host `command` with `args` (sent inline, unchanged). `cancel`, when given, is
// looked at before anything is written and after every wait slice. A zero budget writes
// the request and gives up at once. Blocks for at most the budget plus two frame writes.
HostAnswer ask(const Host& host, std::string_view command, nolda::json::Value args,
               const std::atomic<bool>* cancel, std::chrono::nanoseconds budget);

// `ask` without a cancel flag and with the command's standard budget.
HostAnswer call(const Host& host, std::string_view command, nolda::json::Value args);

// Writes a "host-cancel" for host request `id`; a failure to write it is not reported.
void send_host_cancel(const Host& host, std::uint64_t id);

// Delivers a host response to the thread that asked: removes the pending entry of its
// `id` and posts the answer. Unusable ids, unknown ids and gone askers drop it.
void answer_host(Connection& connection, Frame frame);

// The answer an asker receives for a host response: with `ok` true, its `result` (null
// when absent), or with `text` true its body as a JSON string (`HostTextNotUtf8` when the
// body is not UTF-8); otherwise the host's `error` sentence (`HostRefused`), or
// `DesktopActionFailed` when it gave none.
HostAnswer host_answer_of(const Frame& frame);

// The host commands the engine asks.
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

struct HostCommandBudget {
  std::string_view command;
  std::uint64_t secs;
};

// Every host command the engine asks, with its standard budget.
inline constexpr std::uint64_t kDefaultBudgetSecs = 15;
inline constexpr std::array<HostCommandBudget, 25> kHostCommands = {{
    {host_command::kBackgroundAdmission, 15}, {host_command::kMaximize, 15},
    {host_command::kOpenInNolda, 20},         {host_command::kAgentPictureAdmit, 2},
    {host_command::kAgentPictureDesign, 30},  {host_command::kAgentPictureSteps, 40},
    {host_command::kBrowserAgent, 45},        {host_command::kBrowserSectionMeasure, 45},
    {host_command::kBrowserSectionAsset, 15}, {host_command::kCaptureOpen, 15},
    {host_command::kCaptureEval, 45},         {host_command::kCaptureFrames, 70},
    {host_command::kCaptureScreenshot, 15},   {host_command::kEncodeScrollVideo, 60},
    {host_command::kCaptureClose, 15},        {host_command::kBrowserRecord, 150},
    {host_command::kAnimationRender, 120},    {host_command::kAnimationExport, 3600},
    {host_command::kResourceProfile, 15},     {host_command::kPreviewYield, 15},
    {host_command::kPreviewCancel, 15},       {host_command::kPublicationRender, 1800},
    {host_command::kDesignPdfRender, 30},     {host_command::kSystemExamplePicture, 30},
    {host_command::kShareBoardPictures, 8},
}};

// The standard budget of a host command in whole seconds: its entry in kHostCommands
// (exact, case-sensitive match of the whole name), kDefaultBudgetSecs for any other name.
std::uint64_t host_budget_secs(std::string_view command);
// The same as a duration.
std::chrono::seconds host_budget(std::string_view command);

}  // namespace nolda_app::backend
