#include "nolda/project/events.hpp"

#include <time.h>

#include <limits>

namespace nolda::project::events {

namespace {

bool stamped(const ProjectEvent& event) {
  if (const auto* changed = std::get_if<PageChanged>(&event)) {
    return changed->cold_open &&
           std::holds_alternative<session::page::ColdOpen::Clean>(changed->cold_open->value);
  }
  if (const auto* rewritten = std::get_if<PageRewritten>(&event)) {
    return std::holds_alternative<session::page::Observation::OwnWrite>(
               rewritten->observation.value) ||
           std::holds_alternative<session::page::Observation::Reparsed>(
               rewritten->observation.value);
  }
  return false;
}

std::optional<std::uint64_t> stamp_of(const ProjectEvent& event) {
  if (!stamped(event)) return std::nullopt;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return microseconds_since_epoch(now.tv_sec, now.tv_nsec);
}

}  // namespace

std::optional<Envelope> envelope_report(const session::page::PageSession& session) {
  if (session.read_only) return ReadOnly{};
  if (!session.page) return std::nullopt;
  const tree::page::Page& page = *session.page;
  if (page.source.size() > session::page::kMaxEditableBytes) {
    return TooLarge{page.source.size(), session::page::kMaxEditableBytes};
  }
  std::uint64_t with_id = 0;
  for (tree::NodeIndex i = 0; i < page.document.size(); ++i) {
    const tree::NodeRef node = page.document.node(i);
    if (node.is_element() && node.id()) ++with_id;
  }
  if (with_id > session::page::kMaxEditableNodeIds) {
    return TooManyNodeIds{with_id, session::page::kMaxEditableNodeIds};
  }
  return std::nullopt;
}

std::string_view kind_name(const ProjectEvent& event) {
  static constexpr std::string_view kNames[] = {"EntriesChanged",
                                                "BoardsChanged",
                                                "LayoutChanged",
                                                "NodeIdsAdded",
                                                "SystemCoverChanged",
                                                "ExampleMoved",
                                                "ThemeChanged",
                                                "AssetStylesheetChanged",
                                                "AssetChanged",
                                                "AssetFileChanged",
                                                "TakesChanged",
                                                "CommentsChanged",
                                                "DocTemplatesChanged",
                                                "MotionTemplatesChanged",
                                                "AnimationTemplatesChanged",
                                                "AnimationScriptChanged",
                                                "PrototypeScriptChanged",
                                                "VectorDocument",
                                                "PageOpened",
                                                "PageChanged",
                                                "PageRewritten",
                                                "Problem",
                                                "WorkingCopy"};
  static_assert(std::size(kNames) == std::variant_size_v<ProjectEvent>);
  return kNames[event.index()];
}

ProjectEvent path_event(std::string path) {
  PageChanged changed;
  changed.path = std::move(path);
  return changed;
}

std::uint64_t microseconds_since_epoch(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < 0) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const auto whole = static_cast<std::uint64_t>(seconds);
  if (whole > kMax / 1'000'000) return kMax;
  const std::uint64_t micros = whole * 1'000'000;
  const auto part = static_cast<std::uint64_t>(nanoseconds < 0 ? 0 : nanoseconds) / 1'000;
  return micros > kMax - part ? kMax : micros + part;
}

TimedProjectEvent announced_event(ProjectEvent event) {
  TimedProjectEvent timed;
  timed.announced = stamp_of(event);
  timed.event = std::move(event);
  return timed;
}

TimedProjectEvent timed_reconciled_event(ProjectEvent event, Duration reconciled) {
  TimedProjectEvent timed = announced_event(std::move(event));
  timed.reconciled = reconciled;
  return timed;
}

}  // namespace nolda::project::events
