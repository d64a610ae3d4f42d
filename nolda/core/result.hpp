// Failures as values.
//
// `Result<T, E>` is a std::expected that must not be dropped unread. `Error` is the
// default error: one English sentence, shown to people exactly as it stands.
// `NOLDA_TRY(expr)` evaluates a Result; on failure it returns the error from the
// enclosing function (which must itself return a Result or std::expected with a
// compatible error), otherwise it yields the value.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace nolda {

template <class T, class E>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using std::expected<T, E>::expected;
  Result(const std::expected<T, E>& other) : std::expected<T, E>(other) {}
  Result(std::expected<T, E>&& other) : std::expected<T, E>(std::move(other)) {}
};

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
#define NOLDA_TRY(...)                                                        \
  ({                                                                          \
    auto&& nolda_try_result_ = (__VA_ARGS__);                                 \
    if (!nolda_try_result_.has_value())                                       \
      return std::unexpected(std::move(nolda_try_result_).error());           \
    std::move(nolda_try_result_).value();                                     \
  })

// Like NOLDA_TRY for a Result<void, E>: propagates the failure, yields nothing.
#define NOLDA_TRY_VOID(...)                                                   \
  do {                                                                        \
    auto&& nolda_try_result_ = (__VA_ARGS__);                                 \
    if (!nolda_try_result_.has_value())                                       \
      return std::unexpected(std::move(nolda_try_result_).error());           \
  } while (false)
