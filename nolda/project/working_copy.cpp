#include "nolda/project/working_copy.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace nolda::project::working_copy {

Delays delays_from_text(std::optional<std::string_view> value) {
  if (!value) return Delays{};
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return Delays{};
  const std::int64_t longest = kLongestDelay.count();
  std::int64_t millis = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return Delays{};
    // Once past the cap the number only grows; keep reading to reject a stray non-digit.
    if (millis < longest) millis = std::min<std::int64_t>(millis * 10 + (c - '0'), longest);
  }
  const std::chrono::milliseconds delay{millis};
  return Delays{.after_latest = delay, .after_first = delay};
}

Delays delays_from_environment() {
  const char* value = std::getenv(std::string(kDelayVariable).c_str());
  if (value == nullptr) return delays_from_text(std::nullopt);
  return delays_from_text(std::string_view(value));
}

WorkingCopy start_working_copy(Clock::time_point started, Delays delays) {
  WorkingCopy copy;
  copy.started = started;
  copy.delays = delays;
  return copy;
}

WorkingCopy start_working_copy() {
  return start_working_copy(Clock::now(), delays_from_environment());
}

void mark(WorkingCopy& copy, std::string_view path, Clock::time_point now) {
  if (std::find(copy.pending.begin(), copy.pending.end(), path) == copy.pending.end()) {
    copy.pending.emplace_back(path);
  }
  const Elapsed elapsed = now < copy.started ? Elapsed::zero() : now - copy.started;
  auto found = copy.marked.find(path);
  if (found == copy.marked.end()) {
    copy.marked.emplace(std::string(path), MarkTimes{.latest = elapsed, .first = elapsed});
    return;
  }
  MarkTimes& times = found->second;
  if (!times.latest) times.first = elapsed;
  times.latest = elapsed;
}

void mark(WorkingCopy& copy, std::string_view path) { mark(copy, path, Clock::now()); }

}  // namespace nolda::project::working_copy
