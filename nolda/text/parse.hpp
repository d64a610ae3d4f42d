// What every reader returns: a value and its diagnostics. Readers never fail on bad
// input; they report what they found and still produce a value where they can.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
using text::parse::ParseOutcome;
using text::parse::Severity;
}  // namespace nolda
