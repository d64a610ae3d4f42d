// Where new node ids come from.
//
// A source hands out candidate ids and promises nothing about them: not that they are new,
// not even that they are well formed. Callers validate and de-duplicate (`page::node_id::mint`).
//
// Sources are used through a shared, read-only reference. `RandomIdSource` keeps no state
// of its own and may be used from any number of threads at once. `SeededIdSource` advances
// a generator held in a mutable cell, so it is for one thread at a time: no call on one
// seeded source may start while another is running.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nolda::page::id_source {

// A node id is ten characters of this alphabet.
inline constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz234567";
inline constexpr std::size_t kIdLength = 10;

// The id of a value: character i is the alphabet character at (value >> 5*i) & 31, so only
// the low 50 bits count and the lowest five give the first character.
std::string encode(std::uint64_t value);

class NodeIdSource {
 public:
  virtual ~NodeIdSource() = default;
  // A new candidate id.
  virtual std::string next_id() const = 0;
  // A short description for logs and test failures: the source's name and, where it has
  // one, its state.
  virtual std::string debug_description() const = 0;
};

// Ids drawn from the calling thread's cryptographically strong generator: OpenSSL's
// per-thread random generator, which the library seeds from the operating system and
// reseeds on its own schedule. Should that generator ever fail, the answer is an empty
// text, which no caller accepts as an id: a failure shows as a refused id rather than a
// guessable one.
class RandomIdSource final : public NodeIdSource {
 public:
  std::string next_id() const override;
  std::string debug_description() const override;  // "RandomIdSource"
};

// A reproducible source: xoshiro256++ seeded from one 64-bit value through SplitMix64, so
// one seed always yields the same sequence of ids. It never resets; make a new one to
// replay a sequence.
class SeededIdSource final : public NodeIdSource {
 public:
  explicit SeededIdSource(std::uint64_t seed);

  std::string next_id() const override;
  // "SeededIdSource { state: [s0, s1, s2, s3] }" with the four words in hexadecimal.
  std::string debug_description() const override;

  // The next raw 64-bit output of the generator (advances it like `next_id`).
  std::uint64_t next_u64() const;

 private:
  mutable std::array<std::uint64_t, 4> state_;
};

// One step of SplitMix64: advances `state` and gives the next output.
std::uint64_t splitmix64(std::uint64_t& state);

}  // namespace nolda::page::id_source
