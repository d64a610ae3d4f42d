// The held store of outside changes: `ExternalHold<T>`.
//
// Outside changes of an open page are not always taken in the moment they arrive. The
// store decides, per key, whether an offered item is processed now or held, and which
// held items are released later. It knows nothing of pages: its keys are byte strings
// and its items are opaque values of a type with a `superseding` rule (below). The open
// project has one store, whose items are the held outside changes of its pages and
// stylesheets, with a window of 3 seconds.
//
// One slot per key: the items held for it (in arrival order), when its current hold
// window ends (`due`), and whether it stays after its window ends empty so that one
// later `JoinOpen` offer may still be grouped with it (`joinable`).
//
// A key's life under `Coalesce`:
//
//   quiet ──offer──▶ processed now, window opens (due = now + delay)
//   window running ──offer──▶ held; it replaces what is held (superseding), due unchanged
//   window ended, something held ──take_due──▶ released, window renewed
//   window ended, nothing held ──take_due──▶ slot removed (kept when joinable)
//
// An offer that finds a window already ended while items are still held (take_due has
// not run yet) starts a fresh window; the items it finds are superseded by the new item,
// which carries their writers' credit (lease holders) with it and is processed now, so
// no writer's credit is ever dropped silently.
//
// The store has no lock: its owners keep it behind one mutex, call every operation with
// that mutex held, and process the returned items after releasing it. Callers pass the
// monotonic time, read at the call.
#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nolda_app::backend {

// How an offer treats its key's slot.
enum class HoldKind : std::uint8_t {
  // The first item of a quiet key is processed now and opens a window; items inside the
  // window supersede each other and wait for the window's end.
  Coalesce,
  // As Coalesce, and the slot is marked joinable.
  CoalesceKeepOpen,
  // Added to a joinable slot that already holds items (once); otherwise processed now.
  JoinOpen,
  // Processed now, after everything the key's slot holds.
  Flush,
};
const char* to_string(HoldKind kind);

// One edit lease's holder: the agent's name, the helper's name and the node id the lease
// names, each optional. Two holders are the same holder when their agent and helper
// names are equal (absent equals only absent); the node is not compared.
struct Holder {
  std::optional<std::string> agent;
  std::optional<std::string> helper;
  std::optional<std::string> node;
  bool operator==(const Holder&) const = default;
};

bool same_holder(const Holder& a, const Holder& b);
// The lease registry's order: by agent, then helper; absent before present, present
// names compared byte for byte (a prefix first).
bool holder_before(const Holder& a, const Holder& b);
// Appends, in order, each holder of `older` that `holders` lacks (a holder appended is
// then found by later ones too).
void add_missing_holders(std::vector<Holder>& holders, std::span<const Holder> older);
// Sorts stably in the lease registry's order when there are two or more.
void sort_holders(std::vector<Holder>& holders);

// The one rule the store applies to its items: given the new item and the older held
// items of its key (in arrival order), the one item that replaces them all. Found by
// argument-dependent lookup beside the item type.
template <class T>
concept Supersede = std::movable<T> && requires(T newer, std::vector<T> older) {
  { superseding(std::move(newer), std::move(older)) } -> std::same_as<T>;
};

template <Supersede T>
class ExternalHold {
 public:
  using Clock = std::chrono::steady_clock;
  using Instant = Clock::time_point;

  struct Slot {
    std::vector<T> items;  // arrival order
    Instant due{};         // when the key's current window ends
    bool joinable = false;
  };

  // An empty store whose windows last `delay`.
  explicit ExternalHold(Clock::duration delay) : delay_(delay) {}

  Clock::duration delay() const { return delay_; }

  // Puts `item` under `key` as `kind` says. Gives the items the caller must process now,
  // in order (possibly none).
  std::vector<T> offer(std::string_view key, T item, HoldKind kind, Instant now) {
    std::vector<T> now_items;
    auto found = slots_.find(key);
    switch (kind) {
      case HoldKind::Coalesce:
      case HoldKind::CoalesceKeepOpen: {
        const bool keep_open = kind == HoldKind::CoalesceKeepOpen;
        if (found != slots_.end() && now < found->second.due) {
          Slot& slot = found->second;
          T merged = superseding(std::move(item), std::exchange(slot.items, {}));
          slot.items.push_back(std::move(merged));
          slot.joinable = keep_open;
          return now_items;
        }
        // A fresh window. Items still held by an ended window have not been released
        // yet; the new item supersedes them, taking over their writers' credit.
        if (found != slots_.end()) {
          if (!found->second.items.empty())
            item = superseding(std::move(item), std::exchange(found->second.items, {}));
          found->second = Slot{{}, now + delay_, keep_open};
        } else {
          slots_.emplace(std::string(key), Slot{{}, now + delay_, keep_open});
        }
        now_items.push_back(std::move(item));
        return now_items;
      }
      case HoldKind::JoinOpen:
        if (found != slots_.end() && found->second.joinable) {
          Slot& slot = found->second;
          slot.joinable = false;
          if (!slot.items.empty()) {
            slot.items.push_back(std::move(item));
            return now_items;
          }
        }
        now_items.push_back(std::move(item));
        return now_items;
      case HoldKind::Flush:
        if (found != slots_.end()) now_items = std::exchange(found->second.items, {});
        now_items.push_back(std::move(item));
        return now_items;
    }
    now_items.push_back(std::move(item));
    return now_items;
  }

  // Releases the items of every slot whose window has ended (due at or before `now`)
  // and renews those windows; removes ended slots that hold nothing and are not
  // joinable. Gives the released items, slot after slot (arrival order within a key).
  std::vector<T> take_due(Instant now) {
    std::vector<T> released;
    const Instant renewed = now + delay_;
    for (auto it = slots_.begin(); it != slots_.end();) {
      Slot& slot = it->second;
      if (slot.due > now) {
        ++it;
        continue;
      }
      if (!slot.items.empty()) {
        move_out(slot.items, released);
        slot.due = renewed;
        ++it;
      } else if (!slot.joinable) {
        it = slots_.erase(it);
      } else {
        ++it;
      }
    }
    return released;
  }

  // Takes every item of every slot whose key passes `test`; the slots stay, their
  // windows and marks unchanged.
  template <class Test>
  std::vector<T> take_where(Test&& test) {
    std::vector<T> taken;
    for (auto& [key, slot] : slots_)
      if (std::invoke(test, std::string_view(key))) move_out(slot.items, taken);
    return taken;
  }

  // Takes every item of `key`'s slot (nothing without a slot); the slot stays.
  std::vector<T> take(std::string_view key) {
    std::vector<T> taken;
    if (auto found = slots_.find(key); found != slots_.end()) move_out(found->second.items, taken);
    return taken;
  }

  // The slot of `key`, or null; for inspection only.
  const Slot* slot(std::string_view key) const {
    auto found = slots_.find(key);
    return found != slots_.end() ? &found->second : nullptr;
  }
  std::size_t slot_count() const { return slots_.size(); }

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };

  static void move_out(std::vector<T>& from, std::vector<T>& to) {
    for (T& item : from) to.push_back(std::move(item));
    from.clear();
  }

  Clock::duration delay_;
  std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>> slots_;
};

}  // namespace nolda_app::backend
