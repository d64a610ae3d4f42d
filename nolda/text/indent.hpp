// One level of indentation, as the project's formatting preferences set it: whatever the
// engine writes into a file indents its new lines with `unit()`.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace nolda::text::indent {

// One level of indentation: `count` spaces (0 writes nothing), or one tab.
struct Spaces {
  std::uint8_t count = 2;
  bool operator==(const Spaces&) const = default;
};
struct Tabs {
  bool operator==(const Tabs&) const = default;
};

// Read from a JSON integer 0..255 (spaces) or the string "tab" / "tabs".
struct Indent {
  std::variant<Spaces, Tabs> kind = Spaces{};
  bool operator==(const Indent&) const = default;

  static Indent spaces(std::uint8_t count) { return Indent{Spaces{count}}; }
  static Indent tabs() { return Indent{Tabs{}}; }
  // The text of one level: one tab, or `count` spaces.
  std::string unit() const;
};

}  // namespace nolda::text::indent
