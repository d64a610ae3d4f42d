// Our glob matcher for project-relative paths ("/" between segments).
//
// A pattern is compiled once and then tested against any number of paths. The syntax:
//   `?`        one character
//   `*`        any run of characters
//   `**`       a whole path component standing for any number of whole components:
//              `**/x` matches `x` and `a/b/x`; `x/**` matches everything below `x/`
//              (not `x` itself); `a/**/b` matches `a/b` and `a/x/y/b`; `**` alone matches
//              every path. Written inside a component (`a**`, `**b`) it is an error.
//   `[...]`    a character class: single characters and ranges `a-z`; `[!...]` or `[^...]`
//              negates it; a `]` right after the opening (or after the negation) and a `-`
//              first or last are taken literally
//   `{a,b}`    an alternation of sub-patterns; alternations may not be nested
//   `\c`       the character c taken literally
// Matching is case-sensitive and goes by Unicode characters (a byte that is not part of
// valid UTF-8 counts as one character of its own).
//
// Two option sets are used. By default `*`, `?` and classes also match "/"
// (separator-blind: pages, scenes, publications, vectors). With `literal_separator` they
// never match "/" (components, compositions). `**` crosses "/" in both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/core/result.hpp"

namespace nolda::project::glob {

struct Options {
  // `*`, `?` and classes never match "/".
  bool literal_separator = false;
  bool operator==(const Options&) const = default;
};

// What is wrong with a pattern; its sentence is part of what people see.
enum class GlobErrorKind : std::uint8_t {
  InvalidRecursive,    // "invalid use of **; must be one path component"
  UnclosedClass,       // "unclosed character class; missing ']'"
  InvalidRange,        // "invalid range; '{first}' > '{second}'"
  UnopenedAlternates,  // "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"
  UnclosedAlternates,  // "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"
  NestedAlternates,    // "nested alternate groups are not allowed"
  DanglingEscape,      // "dangling '\'"
};

struct GlobError {
  // The pattern, when the failure names it (every failure of `compile` does).
  std::optional<std::string> glob;
  GlobErrorKind kind = GlobErrorKind::UnclosedClass;
  // For InvalidRange: the two ends as written.
  std::string range_first;
  std::string range_second;

  bool operator==(const GlobError&) const = default;

  // The problem alone, for example "unclosed character class; missing ']'".
  std::string problem() const;
  // "error parsing glob '{glob}': {problem}", or the problem alone without a glob.
  std::string to_string() const;
};

// A compiled pattern. Copyable; matching keeps no state, so one matcher may be used by
// several threads at once.
class GlobMatcher {
 public:
  // Compiles `pattern`; fails with the first fault found, reading from the left.
  static Result<GlobMatcher, GlobError> compile(std::string_view pattern, Options options = {});

  // Whether the whole of `path` matches the pattern.
  bool is_match(std::string_view path) const;

  const std::string& pattern() const { return pattern_; }
  const Options& options() const { return options_; }

  // One state of the compiled automaton (an internal detail, public for the compiler).
  struct State {
    enum class Op : std::uint8_t { Char, Any, Class, Split, Match };
    Op op = Op::Match;
    std::uint32_t value = 0;      // Char: the character; Class: index into classes_
    std::uint32_t next = 0;       // following state (Char, Any, Class; Split's first)
    std::uint32_t alt = 0;        // Split's second target
    bool cross_separator = true;  // Any and Class: may consume "/"
  };
  struct Class {
    bool negated = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // inclusive
  };

 private:
  std::string pattern_;
  Options options_;
  std::vector<State> states_;
  std::vector<Class> classes_;
  std::uint32_t start_ = 0;

  friend struct Compiler;
};

struct Compiler;

}  // namespace nolda::project::glob
