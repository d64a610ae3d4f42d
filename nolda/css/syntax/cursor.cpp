#include "nolda/css/syntax/cursor.hpp"

#include <algorithm>
#include <limits>

namespace nolda::css::syntax::cursor {
namespace {

bool is_line_break(char c) { return c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::size_t string_end(std::string_view text, std::size_t open, std::size_t end, bool escapes) {
  Cursor cursor(text, Syntax{.string_escapes = escapes}, open, end);
  return cursor.next().end;
}

std::size_t comment_end(std::string_view text, std::size_t open, std::size_t end) {
  Cursor cursor(text, Syntax{}, open, end);
  return cursor.next().end;
}

Cursor::Cursor(std::string_view text, Syntax syntax, std::size_t from, std::size_t end)
    : text_(text), syntax_(syntax), end_(std::min(end, text.size())) {
  at_ = std::min(from, end_);
}

void Cursor::skip_to(std::size_t to) { at_ = std::clamp(to, at_, end_); }

Step Cursor::next_construct() {
  Step step;
  step.start = at_;
  step.depth = depth_;
  if (at_ >= end_) {
    step.end = at_;
    return step;
  }
  const char c = text_[at_];
  std::size_t after = at_ + 1;
  if (c == '"' || c == '\'') {
    step.kind = Kind::String;
    step.closed = false;
    std::size_t i = at_ + 1;
    while (i < end_) {
      const char d = text_[i];
      if (d == c) {
        step.closed = true;
        ++i;
        break;
      }
      if (syntax_.string_escapes && d == '\\') {
        if (i + 1 >= end_) {
          step.dangling = true;
          i = end_;
          break;
        }
        i += 2;
        continue;
      }
      if (syntax_.line_breaks_end_strings && is_line_break(d)) break;
      ++i;
    }
    after = i;
  } else if (c == '/' && syntax_.comments && at_ + 1 < end_ && text_[at_ + 1] == '*') {
    step.kind = Kind::Comment;
    const std::size_t close = text_.substr(0, end_).find("*/", at_ + 2);
    step.closed = close != std::string_view::npos;
    after = step.closed ? close + 2 : end_;
  } else if (c == '\\' && syntax_.escapes) {
    step.kind = Kind::Escape;
    step.closed = at_ + 1 < end_;
    step.dangling = !step.closed;
    after = std::min(at_ + 2, end_);
  } else if (c == '(' || (syntax_.square_brackets && c == '[')) {
    step.kind = Kind::Open;
    if (depth_ < std::numeric_limits<std::size_t>::max()) ++depth_;
  } else if (c == ')' || (syntax_.square_brackets && c == ']')) {
    step.kind = Kind::Close;
    if (depth_ > 0) --depth_;
  }
  at_ = after;
  step.end = after;
  return step;
}

}  // namespace nolda::css::syntax::cursor
