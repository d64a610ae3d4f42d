#include "nolda/page/id_source.hpp"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <cstring>

namespace nolda::page::id_source {

std::string encode(std::uint64_t value) {
  std::string out(kIdLength, 'a');
  for (std::size_t i = 0; i < kIdLength; ++i) out[i] = kAlphabet[(value >> (5 * i)) & 31];
  return out;
}

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::uint64_t splitmix64(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::string RandomIdSource::next_id() const {
  unsigned char bytes[sizeof(std::uint64_t)];
  if (RAND_bytes(bytes, static_cast<int>(sizeof bytes)) != 1) return std::string();
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return encode(value);
}

std::string RandomIdSource::debug_description() const { return "RandomIdSource"; }

SeededIdSource::SeededIdSource(std::uint64_t seed) {
  std::uint64_t s = seed;
  for (std::uint64_t& word : state_) word = splitmix64(s);
}

std::uint64_t SeededIdSource::next_u64() const {
  std::array<std::uint64_t, 4>& s = state_;
  const std::uint64_t result = rotl(s[0] + s[3], 23) + s[0];
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 45);
  return result;
}

std::string SeededIdSource::next_id() const { return encode(next_u64()); }

std::string SeededIdSource::debug_description() const {
  return fmt::format("SeededIdSource {{ state: [{:#018x}, {:#018x}, {:#018x}, {:#018x}] }}",
                     state_[0], state_[1], state_[2], state_[3]);
}

}  // namespace nolda::page::id_source
