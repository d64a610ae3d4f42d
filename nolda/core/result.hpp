// Failures as values.
//
// `Result<T, E>` is a std::expected that must not be dropped unread. `Error` is the
// default error: one English sentence, shown to people exactly as it stands.
// `NOLDA_TRY(expr)` evaluates a Result; on failure it returns the error from the
// enclosing function (which must itself return a Result or std::expected with a
// compatible error), otherwise it yields the value.
#pragma once

#include <fmt/format.h>

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace nolda {

template <class T, class E>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using std::expected<T, E>::expected;
  Result(const std::expected<T, E>& other) : std::expected<T, E>(other) {}
  Result(std::expected<T, E>&& other) : std::expected<T, E>(std::move(other)) {}
};

// Two Results compare as their expecteds do. Without this, std::expected's
// value-comparison template takes the right-hand Result for a value and recurses.
// Both sides are deduced, so nothing converts into a Result to get here.
template <class T1, class E1, class T2, class E2>
constexpr bool operator==(const Result<T1, E1>& x, const Result<T2, E2>& y) {
  return static_cast<const std::expected<T1, E1>&>(x) ==
         static_cast<const std::expected<T2, E2>&>(y);
}

// A failure described by one sentence.
struct Error {
  std::string message;

  Error() = default;
  explicit Error(std::string sentence) : message(std::move(sentence)) {}
  template <class... Args>
  static Error format(fmt::format_string<Args...> f, Args&&... args) {
    return Error(fmt::format(f, std::forward<Args>(args)...));
  }
  const std::string& to_string() const { return message; }
  bool operator==(const Error&) const = default;
};

// The default error of a Result is the sentence Error.
template <class T>
using Outcome = Result<T, Error>;

// Shorthand for building the failure side.
template <class E>
std::unexpected<std::decay_t<E>> fail(E&& e) {
  return std::unexpected<std::decay_t<E>>(std::forward<E>(e));
}
inline std::unexpected<Error> fail_with(std::string sentence) {
  return std::unexpected<Error>(Error(std::move(sentence)));
}

}  // namespace nolda

template <>
struct fmt::formatter<nolda::Error> : fmt::formatter<std::string_view> {
  auto format(const nolda::Error& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message, ctx);
  }
};

// Propagates the failure of a Result out of the enclosing function, else yields its value.
// An rvalue argument is moved from; an lvalue argument is copied, never emptied behind
// the caller's back.
#define NOLDA_TRY(...)                                                           \
  ({                                                                             \
    auto&& nolda_try_result_ = (__VA_ARGS__);                                    \
    if (!nolda_try_result_.has_value())                                          \
      return std::unexpected(                                                    \
          std::forward<decltype(nolda_try_result_)>(nolda_try_result_).error()); \
    std::forward<decltype(nolda_try_result_)>(nolda_try_result_).value();        \
  })

// Like NOLDA_TRY for a Result<void, E>: propagates the failure, yields nothing.
#define NOLDA_TRY_VOID(...)                                                      \
  do {                                                                           \
    auto&& nolda_try_result_ = (__VA_ARGS__);                                    \
    if (!nolda_try_result_.has_value())                                          \
      return std::unexpected(                                                    \
          std::forward<decltype(nolda_try_result_)>(nolda_try_result_).error()); \
  } while (false)
