// Content digests: BLAKE3 identifies file versions and cache keys, SHA-256 identifies
// the files of a shared package. Both are 32 bytes, shown as 64 lower-case hex digits.
#pragma once

#include <blake3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "nolda/core/result.hpp"

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX, kept out of this header

namespace nolda::hash {

inline constexpr std::size_t kDigestSize = 32;
using Digest = std::array<std::uint8_t, kDigestSize>;

// Lower-case hex of any bytes, two digits a byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

// BLAKE3 of `bytes` (32-byte output).
Digest blake3(std::string_view bytes);
std::string blake3_hex(std::string_view bytes);

// SHA-256 of `bytes`.
Digest sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);

// Incremental BLAKE3: feed bytes in any pieces, read the digest of everything fed so
// far at any time (finishing does not end the hasher; more bytes may follow).
class Blake3 {
 public:
  Blake3();
  Blake3& update(std::string_view bytes);
  Blake3& update(std::span<const std::uint8_t> bytes);
  Digest finish() const;
  std::string finish_hex() const;

 private:
  blake3_hasher hasher_;
};

// Incremental SHA-256, used like Blake3. Move-only.
class Sha256 {
 public:
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();
  Sha256& update(std::string_view bytes);
  Sha256& update(std::span<const std::uint8_t> bytes);
  Digest finish() const;
  std::string finish_hex() const;

 private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

// Hash a file's bytes, read in chunks (the file is never held whole). Follows symbolic
// links. Fails with "cannot open {path}: {reason}", "{path} is not a regular file" or
// "cannot read {path}: {reason}".
Outcome<std::string> blake3_file_hex(const std::filesystem::path& path);
Outcome<std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace nolda::hash
