// What changed in the open project. Reconcile answers one event per changed path; the
// engine's own steps (writes, undo, moves, flushes) add theirs to the project's queue. The
// project thread wraps each as a `TimedProjectEvent` for the canvas and the host.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nolda/session/page.hpp"
#include "nolda/sidecar/document.hpp"
#include "nolda/tree/page.hpp"

namespace nolda::project::events {

// What keeps a page outside the editable envelope.
struct TooLarge {
  std::uint64_t size = 0;
  std::uint64_t limit = 0;
  bool operator==(const TooLarge&) const = default;
};
struct TooManyNodeIds {
  std::uint64_t count = 0;
  std::uint64_t limit = 0;
  bool operator==(const TooManyNodeIds&) const = default;
};
struct ReadOnly {
  bool operator==(const ReadOnly&) const = default;
};
using Envelope = std::variant<TooLarge, TooManyNodeIds, ReadOnly>;

// The session's report: read-only first; then, for a session with a page, too large, then
// too many node ids; else nothing (a session without a page says why through its cold open).
std::optional<Envelope> envelope_report(const session::page::PageSession& session);

enum class Arrival : std::uint8_t { Arrived, Returned, Gone };
enum class VectorChange : std::uint8_t { Opened, Changed, Closed };

// The variants, in their numbered order.
struct EntriesChanged {
  bool operator==(const EntriesChanged&) const = default;
};
struct BoardsChanged {
  bool operator==(const BoardsChanged&) const = default;
};
struct LayoutChanged {
  sidecar::document::SidecarObservation observation;  // what observing the file found
  bool operator==(const LayoutChanged&) const = default;
};
struct NodeIdsAdded {
  std::vector<std::string> paths;
  bool operator==(const NodeIdsAdded&) const = default;
};
struct SystemCoverChanged {
  std::string id;
  bool operator==(const SystemCoverChanged&) const = default;
};
struct ExampleMoved {
  std::string from;
  std::string to;
  bool operator==(const ExampleMoved&) const = default;
};
struct ThemeChanged {
  std::string path;
  std::string source;
  std::string source_hash;
  std::uint64_t revision = 0;
  bool can_undo = false;
  bool can_redo = false;
  bool present = false;
  bool outside = false;  // the change came from outside the engine
  bool operator==(const ThemeChanged&) const = default;
};
struct AssetStylesheetChanged {
  std::string path;
  bool operator==(const AssetStylesheetChanged&) const = default;
};
struct AssetChanged {
  std::string path;
  bool operator==(const AssetChanged&) const = default;
};
struct AssetFileChanged {
  std::string path;
  bool operator==(const AssetFileChanged&) const = default;
};
struct TakesChanged {
  std::string path;  // the composition the takes folder belongs to
  bool operator==(const TakesChanged&) const = default;
};
struct CommentsChanged {
  std::vector<std::string> paths;
  bool operator==(const CommentsChanged&) const = default;
};
struct DocTemplatesChanged {
  bool operator==(const DocTemplatesChanged&) const = default;
};
struct MotionTemplatesChanged {
  bool operator==(const MotionTemplatesChanged&) const = default;
};
struct AnimationTemplatesChanged {
  bool operator==(const AnimationTemplatesChanged&) const = default;
};
struct AnimationScriptChanged {
  std::string path;
  bool operator==(const AnimationScriptChanged&) const = default;
};
struct PrototypeScriptChanged {
  std::string path;
  bool operator==(const PrototypeScriptChanged&) const = default;
};
struct VectorDocument {
  std::string path;
  bool outside = false;
  VectorChange vector_state = VectorChange::Changed;
  bool operator==(const VectorDocument&) const = default;
};
struct PageOpened {
  session::page::ColdOpen cold_open;
  std::optional<Envelope> envelope;
  std::string path;
  std::uint64_t id = 0;
  bool operator==(const PageOpened&) const = default;
};
struct PageChanged {
  bool open = false;
  std::optional<std::uint64_t> id;
  std::optional<session::page::ColdOpen> cold_open;
  std::optional<Envelope> envelope;
  std::string path;
  std::shared_ptr<const tree::page::Page> page;
  std::optional<Arrival> arrival;
  bool operator==(const PageChanged&) const = default;
};
struct PageRewritten {
  std::uint64_t id = 0;
  std::optional<Envelope> envelope;
  std::string path;
  session::page::Observation observation;
  std::shared_ptr<const tree::page::Page> page;
  bool operator==(const PageRewritten&) const = default;
};
struct Problem {
  std::string path;  // empty when no single file is concerned
  std::string sentence;
  bool operator==(const Problem&) const = default;
};
// How flushing or keeping the working copy went for one page.
struct Written {
  bool operator==(const Written&) const = default;
};
struct Failed {
  std::string sentence;
  bool operator==(const Failed&) const = default;
};
struct Kept {
  std::string recovery;  // project-relative path of the recovery copy
  bool operator==(const Kept&) const = default;
};
using WorkingCopyOutcome = std::variant<Written, Failed, Kept>;
struct WorkingCopy {
  WorkingCopyOutcome outcome;
  std::string path;
  bool operator==(const WorkingCopy&) const = default;
};

using ProjectEvent =
    std::variant<EntriesChanged, BoardsChanged, LayoutChanged, NodeIdsAdded, SystemCoverChanged,
                 ExampleMoved, ThemeChanged, AssetStylesheetChanged, AssetChanged, AssetFileChanged,
                 TakesChanged, CommentsChanged, DocTemplatesChanged, MotionTemplatesChanged,
                 AnimationTemplatesChanged, AnimationScriptChanged, PrototypeScriptChanged,
                 VectorDocument, PageOpened, PageChanged, PageRewritten, Problem, WorkingCopy>;

// The variant's name, as the host and the test tool show it ("EntriesChanged", …).
std::string_view kind_name(const ProjectEvent& event);

// The plain path event: a closed page's `PageChanged` that carries only the path.
ProjectEvent path_event(std::string path);

// How long reconciling a path took, from when the project thread noted its change.
struct Duration {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const Duration&) const = default;
};

struct TimedProjectEvent {
  // When the event was announced, in microseconds since 1970 UTC: only for an arrived page
  // that read cleanly and for a rewritten page that took in a write or a clean change.
  std::optional<std::uint64_t> announced;
  ProjectEvent event;
  std::optional<Duration> reconciled;  // only for events that reconcile answered
  bool handled = false;                // left to the event's consumers
  bool adopted = false;                // set by the project thread
  bool operator==(const TimedProjectEvent&) const = default;
};

// An event of the engine's own steps.
TimedProjectEvent announced_event(ProjectEvent event);
// An event that reconcile answered, `reconciled` after its change was noted.
TimedProjectEvent timed_reconciled_event(ProjectEvent event, Duration reconciled);

// Microseconds since 1970 for a clock reading `seconds` and `nanoseconds` past it (negative
// before it); 0 before 1970, the largest value when the product does not fit.
std::uint64_t microseconds_since_epoch(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace nolda::project::events
