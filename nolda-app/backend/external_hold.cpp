#include "nolda-app/backend/external_hold.hpp"

#include <algorithm>

namespace nolda_app::backend {

const char* to_string(HoldKind kind) {
  switch (kind) {
    case HoldKind::Coalesce:
      return "coalesce";
    case HoldKind::CoalesceKeepOpen:
      return "coalesce, keep open";
    case HoldKind::JoinOpen:
      return "join open";
    case HoldKind::Flush:
      return "flush";
  }
  return "?";
}

bool same_holder(const Holder& a, const Holder& b) {
  return a.agent == b.agent && a.helper == b.helper;
}

namespace {

// Absent before present; present names by their bytes, a prefix first.
int compare_name(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return static_cast<int>(a.has_value()) - static_cast<int>(b.has_value());
  int c = a->compare(*b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool holder_before(const Holder& a, const Holder& b) {
  if (int c = compare_name(a.agent, b.agent); c != 0) return c < 0;
  return compare_name(a.helper, b.helper) < 0;
}

void add_missing_holders(std::vector<Holder>& holders, std::span<const Holder> older) {
  for (const Holder& holder : older) {
    const bool known = std::any_of(holders.begin(), holders.end(),
                                   [&](const Holder& h) { return same_holder(h, holder); });
    if (!known) holders.push_back(holder);
  }
}

void sort_holders(std::vector<Holder>& holders) {
  if (holders.size() >= 2) std::stable_sort(holders.begin(), holders.end(), holder_before);
}

}  // namespace nolda_app::backend
