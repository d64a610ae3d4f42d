// A byte cursor over CSS text for the small scanners that read text without the tokenizer:
// declaration lists, scoping, selector splitting, `url(` arguments.
//
// Each step takes one construct: a quoted string, a comment, an escape, a bracket or one
// plain byte. The scanners do not agree on which of these their text knows (a `style`
// attribute splitter ignores backslashes, a selector walker has no comments), so each says so
// in its `Syntax`; what a scanner leaves out reads as plain bytes. Brackets are counted with one
// depth that never falls below zero, whatever bracket closes. Nothing is ever decoded: every
// step is a span of the text as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nolda::css::syntax::cursor {

// Which constructs a scanner's text knows.
struct Syntax {
  bool comments = true;                  // `/*` through `*/`
  bool escapes = true;                   // outside strings, a backslash takes the byte after it
  bool string_escapes = true;            // inside strings, a backslash takes the byte after it
  bool square_brackets = true;           // `[` and `]` count as brackets besides `(` and `)`
  bool line_breaks_end_strings = false;  // an unescaped LF, CR or FF leaves a string unclosed
};

// Quoted strings and nothing else, a backslash included: how references (`url(` arguments,
// `@import` targets) are found in text that is not otherwise read.
inline constexpr Syntax kQuotesOnly{
    .comments = false, .escapes = false, .string_escapes = false, .square_brackets = false};

enum class Kind : std::uint8_t {
  Byte,     // one byte that starts none of the others
  String,   // a quote through the matching quote
  Comment,  // `/*` through `*/`
  Escape,   // a backslash and the byte after it
  Open,     // `(` (or `[`)
  Close,    // `)` (or `]`)
};

struct Step {
  Kind kind = Kind::Byte;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t depth = 0;  // the bracket depth before the step: 0 for a `)` that closes nothing
  // A string or comment that reached its close, an escape that had its byte. An unclosed
  // string or comment runs to the end (a string to a line break with
  // `line_breaks_end_strings`, which it does not take).
  bool closed = true;
  // The step ends with a backslash that has no byte after it.
  bool dangling = false;

  bool operator==(const Step&) const = default;
};

// The offset just after the string whose quote is at `open` (which must be a quote), read to
// at most `end`: after the matching quote, or `end` when there is none. With `escapes`, a
// backslash takes the byte after it.
std::size_t string_end(std::string_view text, std::size_t open, std::size_t end, bool escapes);

// The offset just after the comment whose `/*` is at `open` (which must be one), read to at
// most `end`: after its `*/`, or `end`.
std::size_t comment_end(std::string_view text, std::size_t open, std::size_t end);

class Cursor {
 public:
  // A cursor over `text[from, end)`; an `end` past the text is the text's end.
  Cursor(std::string_view text, Syntax syntax, std::size_t from = 0,
         std::size_t end = std::string_view::npos);

  bool done() const { return at_ >= end_; }
  std::size_t at() const { return at_; }
  std::size_t end() const { return end_; }
  std::size_t depth() const { return depth_; }
  std::string_view text() const { return text_; }

  // Takes the construct at `at()`; at the end, an empty plain step. Plain bytes, by far
  // the most of any text, are stepped over here without a call.
  Step next() {
    if (at_ < end_ && !may_open(text_[at_])) {
      Step step;
      step.start = at_;
      step.depth = depth_;
      step.end = ++at_;
      return step;
    }
    return next_construct();
  }

  // Moves on to `to` (not before `at()`, at most `end()`) without reading the bytes between,
  // for a scanner that has read them itself; the depth stays as it was.
  void skip_to(std::size_t to);

 private:
  // Whether `c` can start something other than a plain byte under some syntax.
  static constexpr bool may_open(char c) {
    switch (c) {
      case '"':
      case '\'':
      case '/':
      case '\\':
      case '(':
      case ')':
      case '[':
      case ']':
        return true;
      default:
        return false;
    }
  }
  Step next_construct();

  std::string_view text_;
  Syntax syntax_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace nolda::css::syntax::cursor
