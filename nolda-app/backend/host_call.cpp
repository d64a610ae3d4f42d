#include "nolda-app/backend/host_call.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "nolda/core/channel.hpp"
#include "nolda/core/utf8.hpp"

namespace nolda_app::backend {

namespace {

using Clock = std::chrono::steady_clock;

// A raised cancel flag is noticed within one slice.
constexpr std::chrono::milliseconds kWaitSlice{100};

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
      return nolda::fail(ServerError(ServerFailure::ImportCancelled));
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      send_host_cancel(host, id);
      return nolda::fail(ServerError(ServerFailure::HostDidNotAnswer, std::string(command)));
    }
    const Clock::time_point slice_end = deadline - now < kWaitSlice ? deadline : now + kWaitSlice;
    auto answer = reply.receive_until(slice_end);
    if (answer) return std::move(*answer);
    if (answer.error() == nolda::ReceiveFailure::Closed)
      return nolda::fail(ServerError(ServerFailure::HostDisconnected));
  }
}

}  // namespace

std::uint64_t host_budget_secs(std::string_view command) {
  for (const HostCommandBudget& budget : kHostCommands)
    if (budget.command == command) return budget.secs;
  return kDefaultBudgetSecs;
}

std::chrono::seconds host_budget(std::string_view command) {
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
    return nolda::fail(ServerError(ServerFailure::ImportCancelled));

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
  return ask(host, command, std::move(args), nullptr, host_budget(command));
}

// ---------------------------------------------------------------------------------------
// Answers

HostAnswer host_answer_of(const Frame& frame) {
  using nolda::json::Value;
  using nolda::json::View;
  const View message = frame.message();
  const std::optional<View> ok = message.find("ok");
  if (ok && ok->as_bool() == std::optional<bool>(true)) {
    const std::optional<View> text = message.find("text");
    if (text && text->as_bool() == std::optional<bool>(true)) {
      if (!nolda::utf8::is_valid(frame.body))
        return nolda::fail(ServerError(ServerFailure::HostTextNotUtf8));
      return Value(std::string_view(frame.body));
    }
    const std::optional<View> result = message.find("result");
    return result ? result->to_value() : Value();
  }
  const std::optional<View> error = message.find("error");
  if (error && error->is_string())
    return nolda::fail(
        ServerError::with_detail(ServerFailure::HostRefused, std::string(*error->as_string())));
  return nolda::fail(ServerError(ServerFailure::DesktopActionFailed));
}

void answer_host(Connection& connection, Frame frame) {
  std::optional<std::uint64_t> id = request_id(frame.message());
  if (!id) return;
  std::optional<nolda::ReplySender<HostAnswer>> asker;
  {
    auto pending = connection.pending.lock();
    auto it = pending->find(*id);
    if (it == pending->end()) return;
    asker.emplace(std::move(it->second));
    pending->erase(it);
  }
  (void)asker->send(host_answer_of(frame));
}

}  // namespace nolda_app::backend
