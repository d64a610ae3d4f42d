// Eight-bytes-at-a-time scanning shared by the JSON reader and writer.
#pragma once

#include <cstdint>
#include <cstring>

namespace nolda::json::bytes {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ull;

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// High bit set in each byte of `w` that is '"', '\\' or below 0x20: the bytes a string
// scan must stop at. The lowest flagged byte is always a true one (borrows only run
// upwards), which is all a scan needs.
inline std::uint64_t special_bytes(std::uint64_t w) {
  std::uint64_t q = w ^ (kOnes * '"');
  q = (q - kOnes) & ~q;
  std::uint64_t b = w ^ (kOnes * '\\');
  b = (b - kOnes) & ~b;
  std::uint64_t c = (w - kOnes * 0x20) & ~w;
  return (q | b | c) & kHigh;
}

}  // namespace nolda::json::bytes
