#include "nolda/project/working_copy.hpp"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "nolda/fs/safe_file.hpp"
#include "nolda/project/held.hpp"
#include "nolda/project/persist.hpp"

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

std::string recovery_name(std::string_view path, std::uint64_t milliseconds) {
  std::string name;
  for (const char c : path) {
    if (c == '/') {
      name += "__";
    } else {
      name += c;
    }
  }
  return name + "." + std::to_string(milliseconds) + ".recovery";
}

void keep_unsaved(WorkingCopy& copy, const std::filesystem::path& root, std::string_view path,
                  std::string_view text) {
  const auto outcome = [&]() -> events::WorkingCopyOutcome {
    constexpr std::string_view kFolders[] = {".nolda", "recovery"};
    auto folder = held::folder_creating(root, std::span<const std::string_view>(kFolders));
    if (!folder) return events::Failed{folder.error().text};
    auto kind = fs::type_at(folder->get(), ".gitignore");
    if (!kind) return events::Failed{kind.error().text};
    if (*kind == fs::EntryType::Missing) {
      auto made = fs::create_exclusive_at(folder->get(), ".gitignore", "*\n");
      if (!made && made.error().code != EEXIST) return events::Failed{made.error().text};
    }
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t milliseconds =
        now.tv_sec < 0 ? 0
                       : static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                             static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
    const std::string relative = ".nolda/recovery/" + recovery_name(path, milliseconds);
    const Outcome<void> written = persist::write_atomically(root, relative, text);
    if (!written) return events::Failed{written.error().to_string()};
    return events::Kept{relative};
  }();
  copy.events.push_back(events::WorkingCopy{outcome, std::string(path)});
}

}  // namespace nolda::project::working_copy
