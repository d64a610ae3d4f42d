// Message passing between threads.
//
// `Channel<T>` is a first-in, first-out queue shared by handle: copies of a Channel are
// handles on one queue, and any handle may send, receive or close. A channel is either
// unbounded (sending never blocks) or bounded to a capacity (sending blocks while full).
//
//   open ──close()──▶ closed: sends fail and hand their value back; receivers drain
//                     what is queued, then are told the channel is closed.
//
// `close_and_discard()` closes and drops what is still queued instead; values that
// hold a `ReplySender` thereby tell their waiting askers that no answer will come.
//
// A one-shot reply (`make_reply`) carries exactly one answer from one thread to
// another. Each end is owned by one holder and knows when the other end has gone: a
// receiver whose sender was dropped unanswered is told the reply is closed, and an
// answer sent to a receiver that has gone is handed back.
//
// Values are moved in and out under the channel's mutex; only their moved-from shells
// are destroyed under it. A value itself is destroyed by whoever took it, or outside the
// lock when discarded, so its destructor may send, close or lock.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "nolda/core/result.hpp"

namespace nolda {

// Why a send did not deliver its value.
enum class SendFailure : std::uint8_t {
  Full,    // only from a non-blocking send on a full bounded channel
  Closed,  // the channel was closed, or the reply's receiver has gone or was answered
};

// Why a receive gave no value.
enum class ReceiveFailure : std::uint8_t {
  Empty,     // only from a non-blocking receive on an open channel
  TimedOut,  // the deadline passed with the channel still open and empty
  Closed,    // closed and drained; for a reply: the sender went without answering
};

// "sending on a full channel" / "sending on a closed channel"
constexpr std::string_view to_string(SendFailure failure) {
  switch (failure) {
    case SendFailure::Full:
      return "sending on a full channel";
    case SendFailure::Closed:
      return "sending on a closed channel";
  }
  return "sending failed";
}

// "receiving on an empty channel" / "timed out waiting on channel" /
// "receiving on a closed channel"
constexpr std::string_view to_string(ReceiveFailure failure) {
  switch (failure) {
    case ReceiveFailure::Empty:
      return "receiving on an empty channel";
    case ReceiveFailure::TimedOut:
      return "timed out waiting on channel";
    case ReceiveFailure::Closed:
      return "receiving on a closed channel";
  }
  return "receiving failed";
}

// A failed send hands its value back unsent.
template <class T>
struct SendError {
  SendFailure failure = SendFailure::Closed;
  T value;

  std::string_view to_string() const { return nolda::to_string(failure); }
};

template <class T>
class Channel {
 public:
  // A new, open, unbounded channel.
  Channel() : state_(std::make_shared<State>(0)) {}

  static Channel unbounded() { return Channel(); }
  // A new, open channel holding at most `capacity` values; a capacity of 0 counts as 1.
  static Channel bounded(std::size_t capacity) {
    return Channel(std::make_shared<State>(capacity == 0 ? 1 : capacity));
  }

  // Queues `value`, first waiting for room on a full bounded channel. Fails with
  // Closed (value handed back) when the channel is closed, also while waiting.
  Result<void, SendError<T>> send(T value) const {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.capacity != 0 && !s.closed && s.queue.size() >= s.capacity) {
      ++s.waiting_senders;
      s.not_full.wait(lock, [&] { return s.closed || s.queue.size() < s.capacity; });
      --s.waiting_senders;
    }
    return push_locked(lock, std::move(value));
  }

  // Queues `value` without waiting. Fails with Full on a full bounded channel and with
  // Closed on a closed one; either way the value is handed back.
  Result<void, SendError<T>> try_send(T value) const {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (!s.closed && s.capacity != 0 && s.queue.size() >= s.capacity)
      return fail(SendError<T>{SendFailure::Full, std::move(value)});
    return push_locked(lock, std::move(value));
  }

  // The oldest value, waiting for one as long as it takes; nothing once the channel is
  // closed and drained.
  std::optional<T> receive() const {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.queue.empty() && !s.closed) {
      ++s.waiting_receivers;
      s.not_empty.wait(lock, [&] { return s.closed || !s.queue.empty(); });
      --s.waiting_receivers;
    }
    if (s.queue.empty()) return std::nullopt;
    return pop_locked(lock);
  }

  // The oldest value if one is queued now; else Empty (open) or Closed.
  Result<T, ReceiveFailure> try_receive() const {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (!s.queue.empty()) return pop_locked(lock);
    return fail(s.closed ? ReceiveFailure::Closed : ReceiveFailure::Empty);
  }

  // The oldest value, waiting until `deadline` at the latest. A value already queued is
  // given even when the deadline has passed. Fails with Closed once closed and drained,
  // with TimedOut when the deadline passes first.
  template <class Clock, class Duration>
  Result<T, ReceiveFailure> receive_until(
      const std::chrono::time_point<Clock, Duration>& deadline) const {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.queue.empty() && !s.closed) {
      ++s.waiting_receivers;
      s.not_empty.wait_until(lock, deadline, [&] { return s.closed || !s.queue.empty(); });
      --s.waiting_receivers;
    }
    if (!s.queue.empty()) return pop_locked(lock);
    return fail(s.closed ? ReceiveFailure::Closed : ReceiveFailure::TimedOut);
  }

  // receive_until(now + timeout), on the steady clock.
  template <class Rep, class Period>
  Result<T, ReceiveFailure> receive_for(const std::chrono::duration<Rep, Period>& timeout) const {
    return receive_until(std::chrono::steady_clock::now() + timeout);
  }

  // Closes the channel: later sends fail, waiting senders fail with their values handed
  // back, waiting receivers wake and drain what is queued. Closing again does nothing.
  void close() const {
    State& s = *state_;
    {
      std::lock_guard lock(s.mutex);
      s.closed = true;
    }
    s.not_empty.notify_all();
    s.not_full.notify_all();
  }

  // Closes the channel and drops every queued value (outside the lock). Gives how many
  // values were dropped.
  std::size_t close_and_discard() const {
    State& s = *state_;
    std::deque<T> dropped;
    {
      std::lock_guard lock(s.mutex);
      s.closed = true;
      dropped.swap(s.queue);
    }
    s.not_empty.notify_all();
    s.not_full.notify_all();
    return dropped.size();
  }

  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->closed;
  }
  // How many values are queued now.
  std::size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }
  // The bound of a bounded channel; nothing for an unbounded one.
  std::optional<std::size_t> capacity() const {
    if (state_->capacity == 0) return std::nullopt;
    return state_->capacity;
  }
  // How many threads wait in send (room) or in receive (a value) right now; for tests
  // that must know a thread is parked before they act.
  std::size_t waiting_senders() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting_senders;
  }
  std::size_t waiting_receivers() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiting_receivers;
  }

  // Two handles are equal when they reach the same queue.
  bool operator==(const Channel& other) const { return state_ == other.state_; }

 private:
  struct State {
    explicit State(std::size_t cap) : capacity(cap) {}
    std::mutex mutex;
    std::condition_variable not_empty;
    std::condition_variable not_full;
    std::deque<T> queue;
    const std::size_t capacity;  // 0: unbounded
    bool closed = false;
    std::size_t waiting_senders = 0;
    std::size_t waiting_receivers = 0;
  };

  explicit Channel(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Pushes under the held lock, then releases it and wakes one receiver.
  Result<void, SendError<T>> push_locked(std::unique_lock<std::mutex>& lock, T&& value) const {
    State& s = *state_;
    if (s.closed) return fail(SendError<T>{SendFailure::Closed, std::move(value)});
    s.queue.push_back(std::move(value));
    lock.unlock();
    s.not_empty.notify_one();
    return {};
  }

  // Pops the front (the queue is not empty) under the held lock, then releases it and
  // wakes one sender waiting for room.
  T pop_locked(std::unique_lock<std::mutex>& lock) const {
    State& s = *state_;
    T value = std::move(s.queue.front());
    s.queue.pop_front();
    const bool wake_sender = s.capacity != 0;
    lock.unlock();
    if (wake_sender) s.not_full.notify_one();
    return value;
  }

  std::shared_ptr<State> state_;
};

template <class T>
class ReplySender;
template <class T>
class ReplyReceiver;

namespace detail {

template <class T>
struct ReplyState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool sender_gone = false;    // answered, or dropped unanswered
  bool receiver_gone = false;  // dropped, or the answer was taken
};

}  // namespace detail

// The answering end of a one-shot reply. Move-only; spent by its one send.
template <class T>
class ReplySender {
 public:
  ReplySender() = default;
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender() { release(); }

  // Posts the answer without blocking. Fails with Closed, the value handed back, when
  // the receiver has gone or this sender is already spent (or empty).
  Result<void, SendError<T>> send(T value) {
    if (!state_) return fail(SendError<T>{SendFailure::Closed, std::move(value)});
    std::shared_ptr<detail::ReplyState<T>> state = std::move(state_);
    {
      std::lock_guard lock(state->mutex);
      state->sender_gone = true;
      if (state->receiver_gone) return fail(SendError<T>{SendFailure::Closed, std::move(value)});
      state->value.emplace(std::move(value));
    }
    state->ready.notify_all();
    return {};
  }

  // False once spent, or when the receiver has gone.
  bool is_open() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_gone;
  }

 private:
  template <class U>
  friend struct Reply;
  explicit ReplySender(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}

  // Dropped unanswered: the receiver learns that no answer will come.
  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ReplyState<T>> state_;
};

// The asking end of a one-shot reply. Move-only; gives the answer once.
template <class T>
class ReplyReceiver {
 public:
  ReplyReceiver() = default;
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;
  ~ReplyReceiver() { release(); }

  // Waits as long as it takes. Fails with Closed when the sender went unanswered or the
  // answer was already taken.
  Result<T, ReceiveFailure> receive() {
    if (!state_) return fail(ReceiveFailure::Closed);
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->value.has_value() || state_->sender_gone; });
    return take_locked(lock, ReceiveFailure::Closed);
  }

  // The answer if it is there now; else Empty (sender still holding) or Closed.
  Result<T, ReceiveFailure> try_receive() {
    if (!state_) return fail(ReceiveFailure::Closed);
    std::unique_lock lock(state_->mutex);
    return take_locked(lock, ReceiveFailure::Empty);
  }

  // Waits until `deadline` at the latest: the answer, Closed (the sender went
  // unanswered) or TimedOut. An answer already there is given past the deadline.
  template <class Clock, class Duration>
  Result<T, ReceiveFailure> receive_until(
      const std::chrono::time_point<Clock, Duration>& deadline) {
    if (!state_) return fail(ReceiveFailure::Closed);
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_until(lock, deadline,
                             [&] { return state_->value.has_value() || state_->sender_gone; });
    return take_locked(lock, ReceiveFailure::TimedOut);
  }

  template <class Rep, class Period>
  Result<T, ReceiveFailure> receive_for(const std::chrono::duration<Rep, Period>& timeout) {
    return receive_until(std::chrono::steady_clock::now() + timeout);
  }

 private:
  template <class U>
  friend struct Reply;
  explicit ReplyReceiver(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}

  // Takes the answer, or reports Closed when none can come any more, else `pending`.
  Result<T, ReceiveFailure> take_locked(std::unique_lock<std::mutex>& lock,
                                        ReceiveFailure pending) {
    if (state_->value.has_value()) {
      T value = std::move(*state_->value);
      state_->value.reset();
      state_->receiver_gone = true;
      lock.unlock();
      state_.reset();
      return value;
    }
    if (state_->sender_gone) {
      lock.unlock();
      state_.reset();
      return fail(ReceiveFailure::Closed);
    }
    return fail(pending);
  }

  // Dropped: a later send fails and hands its value back; an answer already posted and
  // never taken is destroyed with the shared state, outside the lock.
  void release() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_gone = true;
    }
    state_.reset();
  }

  std::shared_ptr<detail::ReplyState<T>> state_;
};

// Both ends of a new one-shot reply.
template <class T>
struct Reply {
  ReplySender<T> sender;
  ReplyReceiver<T> receiver;

  static Reply make() {
    auto state = std::make_shared<detail::ReplyState<T>>();
    return Reply{ReplySender<T>(state), ReplyReceiver<T>(state)};
  }
};

// auto [sender, receiver] = make_reply<T>();
template <class T>
Reply<T> make_reply() {
  return Reply<T>::make();
}

}  // namespace nolda

template <>
struct fmt::formatter<nolda::SendFailure> : fmt::formatter<std::string_view> {
  auto format(nolda::SendFailure f, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(nolda::to_string(f), ctx);
  }
};
template <>
struct fmt::formatter<nolda::ReceiveFailure> : fmt::formatter<std::string_view> {
  auto format(nolda::ReceiveFailure f, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(nolda::to_string(f), ctx);
  }
};
