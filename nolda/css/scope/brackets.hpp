// Where a left-to-right walk over selector text stands: inside a string (and which quote
// closes it) and how many brackets deep. Escapes are the walker's to skip before it hands
// a character on, since an escaped quote or bracket is part of a name.
#pragma once

#include <cstdint>

namespace nolda::css::scope {

struct Brackets {
  char quote = 0;  // the quote that closes the string being walked; 0 outside strings
  std::uint32_t depth = 0;  // open `(` and `[` outside strings

  // Outside every string and bracket.
  bool outside() const { return quote == 0 && depth == 0; }

  // Takes one character that is not part of an escape.
  void take(char c) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
};

}  // namespace nolda::css::scope
