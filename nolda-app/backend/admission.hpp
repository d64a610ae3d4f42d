// Background admission: asking the host whether background work may run now.
//
// Work done ahead of need (warming the open project's pages, drawing composition
// pictures and motion previews, drawing design-system pictures) asks first. Each
// background service owns one `Admission` gate; its worker threads share it. A gate asks
// through its function (for `admission::of_host`: the host request
// "background_admission"), remembers the answer with the time it arrived, and reuses it
// while it is younger than the gate's memory, so a burst of steps asks only once.
//
// The gate's mutex is held across the ask: a thread that calls `open` while another is
// asking waits, then takes the fresh answer from memory instead of asking again. So
// `open` may block for as long as the ask takes, and must never run on the reader
// thread, which delivers the host's answers.
#pragma once

#include <chrono>
#include <concepts>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "nolda-app/backend/host_call.hpp"

namespace nolda_app::backend {

class Host;

// `F` is called with no arguments and answers whether background work may run; `Clock`
// is a monotonic clock (a test may bring its own).
template <class F, class Clock = std::chrono::steady_clock>
requires std::is_invocable_r_v<bool, F&>
class Admission {
 public:
  Admission(F ask, typename Clock::duration memory) : ask_(std::move(ask)), memory_(memory) {}
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;

  // True when the caller may start its next step of background work now. Reuses the
  // remembered answer while it is younger than the memory; otherwise asks (holding the
  // gate) and remembers the answer with the time read after the ask returned.
  bool open() {
    std::lock_guard lock(gate_);
    if (last_ && Clock::now() - last_->first < memory_) return last_->second;
    const bool answer = ask_();
    last_.emplace(Clock::now(), answer);
    return answer;
  }

 private:
  std::mutex gate_;
  std::optional<std::pair<typename Clock::time_point, bool>> last_;
  F ask_;
  typename Clock::duration memory_;
};

namespace admission {

// How long a host's answer is reused, and how long the host may take to answer.
inline constexpr std::chrono::milliseconds kMemory{250};
inline constexpr std::chrono::seconds kBudget{15};

// The host's answer as admission: its boolean when it answered one; true for anything
// else (another JSON value, a host error, a time-out, a host that is gone), so a host
// that does not know the request never holds background work back.
bool admitted(const HostAnswer& answer);

// Asks the host "background_admission" with an empty object, no cancel flag and a budget
// of kBudget. The host must outlive the function (the service thread's own clone).
struct HostAsk {
  const Host* host;
  bool operator()() const;
};

// A gate that asks `host`, with nothing remembered and a memory of kMemory.
Admission<HostAsk> of_host(const Host& host);

}  // namespace admission

}  // namespace nolda_app::backend
