// UTF-8 helpers shared by every reader and editor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nolda::utf8 {

// A character boundary is offset 0, the text's length, or an offset inside the text whose
// byte is not a continuation byte (0x80..0xBF). An offset beyond the length never is.
constexpr bool is_char_boundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset == text.size()) return true;
  if (offset > text.size()) return false;
  return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The nearest boundary at or before `offset` (clamped to the length).
std::size_t floor_char_boundary(std::string_view text, std::size_t offset);

}  // namespace nolda::utf8
