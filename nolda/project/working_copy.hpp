// The working copy: page sources the engine holds in memory instead of writing them at once.
//
// While a project runs with a working copy, a confirmed page write only installs the new
// source into the page's session (which becomes `unsaved`) and marks the page here. The
// project thread flushes the marked pages a short while later: a page is due at the earlier
// of its first mark plus `Delays::after_first` and its latest mark plus
// `Delays::after_latest`, so a burst of edits is written once, yet never waits unboundedly.
//
// All of it is owned by the project thread; nothing here takes a lock. Only `keep_unsaved`
// touches files: it writes recovery copies below `.nolda/recovery`.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/project/events.hpp"

namespace nolda::project::working_copy {

// Marking times come from the monotonic clock and are kept as durations since the working
// copy started.
using Clock = std::chrono::steady_clock;
using Elapsed = Clock::duration;

// When a pending page was marked.
struct MarkTimes {
  // The latest mark; cleared by whoever takes the page up, so that the next mark starts a
  // new burst.
  std::optional<Elapsed> latest;
  // The first mark since `latest` was last cleared.
  Elapsed first{};
  // When a flush last took the page up; filled by the flush, left alone by marking, absent
  // in a new record.
  std::optional<Elapsed> flushed;
  bool operator==(const MarkTimes&) const = default;
};

inline constexpr std::chrono::milliseconds kDefaultDelayAfterLatest{200};
inline constexpr std::chrono::milliseconds kDefaultDelayAfterFirst{1000};
// The longest delay taken from the environment. A longer one is cut to it: due times are
// marking times plus a delay on the nanosecond clock, which must not overflow. A century
// is "never" for an editing session anyway.
inline constexpr std::chrono::milliseconds kLongestDelay =
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24 * 365 * 100));

inline constexpr std::string_view kDelayVariable = "NOLDA_WORKING_COPY_DELAY_MS";

// The two flush delays.
struct Delays {
  std::chrono::milliseconds after_latest = kDefaultDelayAfterLatest;  // quiet time after a mark
  std::chrono::milliseconds after_first = kDefaultDelayAfterFirst;    // longest wait for a page
  bool operator==(const Delays&) const = default;
};

// The delays a value of NOLDA_WORKING_COPY_DELAY_MS asks for: ASCII digits with an optional
// leading "+" set both delays to that many milliseconds (cut to kLongestDelay); no value,
// an empty one or anything else (signs other than a leading "+", white space, a bare "+")
// keeps the defaults. Never fails.
Delays delays_from_text(std::optional<std::string_view> value);

// `delays_from_text` of the process environment's NOLDA_WORKING_COPY_DELAY_MS.
Delays delays_from_environment();

struct WorkingCopy {
  std::vector<std::string> pending;  // pages to write or delete next, in marking order, once each
  Clock::time_point started;
  std::map<std::string, MarkTimes, std::less<>> marked;  // by page path
  Delays delays;
  // Pages the working copy removed, each with the bytes its file is expected to hold on disk.
  std::map<std::string, std::string, std::less<>> removals;
  // Pages the working copy created that have no file on disk yet.
  std::set<std::string, std::less<>> created;
  // Events waiting for the next flush to hand them out (the outcomes of keeping text).
  std::vector<events::ProjectEvent> events;

  bool operator==(const WorkingCopy&) const = default;
};

// A working copy started at `started` with nothing pending.
WorkingCopy start_working_copy(Clock::time_point started, Delays delays);
// A working copy started now, with the delays of the environment.
WorkingCopy start_working_copy();

// Notes that the page at `path` (project-relative) holds text the next flush must write:
// the path joins `pending` unless it is there already, and its `marked` record takes the
// time since `started` as its latest mark (and as its first mark when the record is new or
// its latest mark was cleared). `now` is the monotonic clock's reading; a reading earlier
// than `started` counts as no time elapsed. Never fails.
void mark(WorkingCopy& copy, std::string_view path, Clock::time_point now);
void mark(WorkingCopy& copy, std::string_view path);

// The name of a recovery copy of the page at `path` kept at `milliseconds` since 1970:
// the path with every "/" as "__", ".", the milliseconds, ".recovery".
std::string recovery_name(std::string_view path, std::uint64_t milliseconds);

// Keeps `text`, the unsaved source of the page at `path`, as a recovery copy in
// `.nolda/recovery` (creating the folders and a `.gitignore` holding "*\n" when missing),
// and queues the outcome as a `WorkingCopy` event: `Kept` with the copy's path, or `Failed`.
// Nothing is written through a link: a `.nolda` or `recovery` that is one fails.
void keep_unsaved(WorkingCopy& copy, const std::filesystem::path& root, std::string_view path,
                  std::string_view text);

}  // namespace nolda::project::working_copy
