#include "nolda-app/backend/host_call.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "nolda-app/backend/backend.hpp"
#include "nolda/core/channel.hpp"

namespace nolda_app::backend {

namespace {

using Clock = std::chrono::steady_clock;

// A raised cancel flag is noticed within one slice.
constexpr std::chrono::milliseconds kWaitSlice{100};

struct Budget {
  std::string_view command;
  std::uint64_t secs;
};

// The standard budgets; any other name gets kDefaultBudgetSecs.
constexpr std::uint64_t kDefaultBudgetSecs = 15;
constexpr std::array<Budget, 17> kBudgets = {{
    {"agent_picture_admit", 2},
    {"share_board_pictures", 8},
    {"browser_section_asset", 15},
    {"open_in_nolda", 20},
    {"design_pdf_render", 30},
    {"agent_picture_design", 30},
    {"system_example_picture", 30},
    {"agent_picture_steps", 40},
    {"capture_eval", 45},
    {"browser_agent", 45},
    {"browser_section_measure", 45},
    {"encode_scroll_video", 60},
    {"capture_frames", 70},
    {"animation_render", 120},
    {"browser_record", 150},
    {"publication_render", 1800},
    {"animation_export", 3600},
}};

// now + budget, saturating instead of overflowing for budgets of centuries.
Clock::time_point deadline_after(Clock::time_point now, std::chrono::nanoseconds budget) {
  if (budget <= std::chrono::nanoseconds::zero()) return now;
  const auto room = Clock::time_point::max() - now;
  if (std::chrono::duration_cast<std::chrono::nanoseconds>(room) <= budget)
    return Clock::time_point::max();
  return now + std::chrono::duration_cast<Clock::duration>(budget);
}

// Takes the pending entry of `id` out, if it is still there, and lets it go after the
// lock is released.
void forget(Connection& connection, std::uint64_t id) {
  nolda::ReplySender<HostAnswer> entry;
  {
    auto pending = connection.pending.lock();
    auto found = pending->find(id);
    if (found == pending->end()) return;
    entry = std::move(found->second);
    pending->erase(found);
  }
}

// Waits for the answer of host request `id` until the budget is used up or the cancel
// flag is raised; writes the host cancel when it gives up.
HostAnswer wait_for_answer(const Host& host, std::uint64_t id, std::string_view command,
                           nolda::ReplyReceiver<HostAnswer>& reply, const std::atomic<bool>* cancel,
                           Clock::time_point deadline) {
  for (;;) {
    if (cancel != nullptr && cancel->load(std::memory_order_acquire)) {
      send_host_cancel(host, id);
      return nolda::fail(std::string(kImportCancelled));
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      send_host_cancel(host, id);
      return nolda::fail(host_did_not_answer(command));
    }
    const Clock::time_point slice_end = deadline - now < kWaitSlice ? deadline : now + kWaitSlice;
    auto answer = reply.receive_until(slice_end);
    if (answer) return std::move(*answer);
    if (answer.error() == nolda::ReceiveFailure::Closed)
      return nolda::fail(std::string(kHostDisconnected));
  }
}

}  // namespace

std::string host_did_not_answer(std::string_view command) {
  return fmt::format("The desktop host did not answer {}.", command);
}

std::uint64_t host_budget_secs(std::string_view command) {
  for (const Budget& budget : kBudgets)
    if (budget.command == command) return budget.secs;
  return kDefaultBudgetSecs;
}

std::chrono::seconds host_budget(std::string_view command) {
  for (const HostCommandUse& use : kHostCommands)
    if (use.command == command) return std::chrono::seconds(use.budget_secs);
  return std::chrono::seconds(host_budget_secs(command));
}

void send_host_cancel(const Host& host, std::uint64_t id) {
  nolda::json::Value cancel = nolda::json::Value::object();
  cancel.set("v", 1);
  cancel.set("type", "host-cancel");
  cancel.set("id", id);
  (void)host.send(cancel);
}

HostAnswer ask(const Host& host, std::string_view command, nolda::json::Value args,
               const std::atomic<bool>* cancel, std::chrono::nanoseconds budget) {
  if (cancel != nullptr && cancel->load(std::memory_order_acquire))
    return nolda::fail(std::string(kImportCancelled));

  Connection& connection = host.connection();
  const std::uint64_t id = connection.next_id.fetch_add(1, std::memory_order_relaxed);
  auto [sender, receiver] = nolda::make_reply<HostAnswer>();
  {
    // An entry already under this id (never expected: ids are not reused) is replaced;
    // its channel is let go once the lock is released.
    nolda::ReplySender<HostAnswer> replaced;
    {
      auto pending = connection.pending.lock();
      auto [slot, inserted] = pending->try_emplace(id);
      if (!inserted) replaced = std::move(slot->second);
      slot->second = std::move(sender);
    }
  }

  HostAnswer outcome = [&]() -> HostAnswer {
    nolda::json::Value request = nolda::json::Value::object();
    request.set("v", 1);
    request.set("type", "host-request");
    request.set("id", id);
    request.set("command", command);
    request.set("args", std::move(args));
    auto sent = host.send(request);
    if (!sent) return nolda::fail(std::move(sent.error()));
    const Clock::time_point deadline = deadline_after(Clock::now(), budget);
    return wait_for_answer(host, id, command, receiver, cancel, deadline);
  }();

  forget(connection, id);
  return outcome;
}

HostAnswer call(const Host& host, std::string_view command, nolda::json::Value args) {
  return ask(host, command, std::move(args), nullptr,
             std::chrono::seconds(host_budget_secs(command)));
}

}  // namespace nolda_app::backend
