// A value shared between threads, reachable only while its mutex is held.
//
// `Guarded<T>` owns a T and a mutex. The only ways in are `lock()`, which gives a guard
// that holds the mutex for as long as it lives and dereferences to the value, and
// `with(fn)`, which runs fn on the value under the lock and gives fn's result. A
// Guarded is neither copyable nor movable: threads share it by reference or by
// shared_ptr.
//
// Keep the locked stretch short: never hold a guard across I/O, a channel send or a
// call into another subsystem, and never lock the same Guarded twice on one thread
// (the mutex is not recursive).
#pragma once

#include <functional>
#include <mutex>
#include <type_traits>
#include <utility>

namespace nolda {

template <class T>
class Guarded {
 public:
  // Holds the mutex from construction to destruction; movable (the lock moves with it),
  // not copyable. A moved-from guard holds nothing and must not be dereferenced.
  template <class V>
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : lock_(std::move(other.lock_)), value_(std::exchange(other.value_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      lock_ = std::move(other.lock_);
      value_ = std::exchange(other.value_, nullptr);
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    V& operator*() const { return *value_; }
    V* operator->() const { return value_; }

   private:
    friend class Guarded;
    Guard(std::mutex& mutex, V& value) : lock_(mutex), value_(&value) {}

    std::unique_lock<std::mutex> lock_;
    V* value_;
  };

  Guarded() requires std::is_default_constructible_v<T> : value_() {}
  // The initial value, moved or copied in.
  explicit Guarded(T value) : value_(std::move(value)) {}
  // The initial value built in place from `args`.
  template <class... Args>
  explicit Guarded(std::in_place_t, Args&&... args) : value_(std::forward<Args>(args)...) {}

  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the mutex and gives a guard on the value.
  [[nodiscard]] Guard<T> lock() { return Guard<T>(mutex_, value_); }
  [[nodiscard]] Guard<const T> lock() const { return Guard<const T>(mutex_, value_); }

  // Runs `fn(value)` under the lock and gives its result by value. The lock is released
  // when fn returns or throws. A result that is a reference would reach past the lock,
  // so it does not compile.
  template <class Fn>
  std::invoke_result_t<Fn, T&> with(Fn&& fn) {
    static_assert(!std::is_reference_v<std::invoke_result_t<Fn, T&>>,
                  "Guarded::with must not hand out a reference past the lock");
    Guard<T> guard = lock();
    return std::invoke(std::forward<Fn>(fn), *guard);
  }
  template <class Fn>
  std::invoke_result_t<Fn, const T&> with(Fn&& fn) const {
    static_assert(!std::is_reference_v<std::invoke_result_t<Fn, const T&>>,
                  "Guarded::with must not hand out a reference past the lock");
    Guard<const T> guard = lock();
    return std::invoke(std::forward<Fn>(fn), *guard);
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace nolda
