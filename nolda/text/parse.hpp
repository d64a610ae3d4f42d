// What every reader returns: a value and its diagnostics. Readers never fail on bad
// input; they report what they found and still produce a value where they can.
//
// Limits the page and stylesheet readers share:
// - A source longer than `kMaxSourceBytes` is not read: the reader gives an empty value and
//   the one diagnostic `too_large_message` says. It is the safe-file module's read cap
//   (`fs::kDefaultReadCap`), so what is read from disk is never refused twice.
// - At most `kMaxDiagnostics` diagnostics are listed, and listing stops once their messages
//   hold `kMaxDiagnosticBytes`; the rest are counted into one last diagnostic
//   (`unlisted_message`), an error when any of them is. A hostile input can find a problem
//   every byte or two, and its list must not outgrow the input many times over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nolda/text/span.hpp"

namespace nolda::text::parse {

// Only an Error makes a file unclean; edits of an unclean file are refused.
enum class Severity : std::uint8_t { Error, Warning };

struct Diagnostic {
  std::string message;
  std::optional<std::uint32_t> line;  // 1-based; absent until `with_lines` fills it in
  Span span;
  Severity severity = Severity::Error;

  bool operator==(const Diagnostic&) const = default;
  bool is_error() const { return severity == Severity::Error; }
};

inline constexpr std::size_t kMaxSourceBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxDiagnostics = 10'000;
inline constexpr std::size_t kMaxDiagnosticBytes = std::size_t{1} << 20;

// "this {what} is {size} bytes long; sources over 67108864 bytes (64 MiB) are not read"
std::string too_large_message(std::string_view what, std::size_t size);
// "{count} more problems were found and are not listed"
std::string unlisted_message(std::size_t count);

// What a reader found beyond the diagnostics it lists: how many, where the first is, and
// whether any is an error.
struct Unlisted {
  std::size_t count = 0;
  Span first;
  bool error = false;

  bool operator==(const Unlisted&) const = default;
};

// A reader's diagnostics while it reads: the first ones listed, the rest only counted.
// Callers that build a message at some cost ask `full()` first and `count` instead.
class Findings {
 public:
  bool full() const { return listed_.size() >= kMaxDiagnostics || bytes_ >= kMaxDiagnosticBytes; }
  void add(Diagnostic d);
  // One diagnostic that is not listed.
  void count(Span span, Severity severity);
  // Diagnostics found after these ones, with those their reader did not list.
  void append(std::vector<Diagnostic> later, const Unlisted& unlisted = {});
  void append(Findings&& later) { append(std::move(later.listed_), later.unlisted_); }

  std::size_t size() const { return listed_.size(); }
  bool empty() const { return listed_.empty() && unlisted_.count == 0; }
  const std::vector<Diagnostic>& listed() const { return listed_; }
  const Unlisted& unlisted() const { return unlisted_; }

  // A point to go back to when a reading attempt is abandoned.
  struct Mark {
    std::size_t listed = 0;
    std::size_t bytes = 0;
    Unlisted unlisted;
  };
  Mark mark() const { return Mark{listed_.size(), bytes_, unlisted_}; }
  void rewind(const Mark& m);

  // The listed diagnostics, then one counting those not listed when there are any.
  std::vector<Diagnostic> finish() &&;

 private:
  std::vector<Diagnostic> listed_;
  std::size_t bytes_ = 0;
  Unlisted unlisted_;
};

// `listed` with, when `unlisted` counts any, the diagnostic that counts them.
std::vector<Diagnostic> with_unlisted(std::vector<Diagnostic> listed, const Unlisted& unlisted);

template <class T>
struct ParseOutcome {
  std::optional<T> value;
  std::vector<Diagnostic> diagnostics;

  bool clean() const {
    for (const auto& d : diagnostics)
      if (d.is_error()) return false;
    return true;
  }
};

// Drops the diagnostics and gives the value.
template <class T>
std::optional<T> into_value(ParseOutcome<T>&& outcome) {
  return std::move(outcome.value);
}

inline const char* to_wire(Severity s) {
  switch (s) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
  }
  return "error";
}

}  // namespace nolda::text::parse

namespace nolda {
using text::parse::Diagnostic;
using text::parse::Findings;
using text::parse::ParseOutcome;
using text::parse::Severity;
}  // namespace nolda
