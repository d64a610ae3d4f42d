#include "nolda/hash/hash.hpp"

#include <openssl/evp.h>

#include <new>

#include "nolda/fs/safe_file.hpp"

namespace nolda::hash {

namespace {

// OpenSSL fails these calls only when it cannot allocate.
void check(int ok) {
  if (ok != 1) throw std::bad_alloc();
}

// Feeds the bytes of the file at `path` to `feed` in pieces, through the safe-file module:
// links are followed, as the caller named the path, and only a regular file is read, of any
// size.
Result<void, Error> read_in_pieces(const std::filesystem::path& path, const fs::PieceFeed& feed) {
  // A path with a NUL byte would name a different file to the system.
  if (path.native().find('\0') != std::string::npos)
    return fail(Error::format("cannot open {}: the path contains a NUL byte", path.string()));
  const auto failure = [&](std::string_view step, const fs::FsError& error) {
    if (error.not_regular()) return Error::format("{} is not a regular file", path.string());
    return Error::format("cannot {} {}: {}", step, path.string(), error.text);
  };
  auto file = fs::open_path(path, fs::kNoReadCap);
  if (!file) return fail(failure("open", file.error()));
  auto read = fs::read_pieces(file->get(), feed);
  if (!read) return fail(failure("read", read.error()));
  return {};
}

}  // namespace

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

Digest blake3(std::string_view bytes) { return Blake3().update(bytes).finish(); }
std::string blake3_hex(std::string_view bytes) { return to_hex(blake3(bytes)); }

Digest sha256(std::string_view bytes) {
  Digest out{};
  unsigned int size = 0;
  check(EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha256(), nullptr));
  return out;
}
std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }

Blake3::Blake3() { blake3_hasher_init(&hasher_); }

Blake3& Blake3::update(std::string_view bytes) {
  blake3_hasher_update(&hasher_, bytes.data(), bytes.size());
  return *this;
}

Blake3& Blake3::update(std::span<const std::uint8_t> bytes) {
  blake3_hasher_update(&hasher_, bytes.data(), bytes.size());
  return *this;
}

Digest Blake3::finish() const {
  Digest out{};
  blake3_hasher_finalize(&hasher_, out.data(), out.size());
  return out;
}

std::string Blake3::finish_hex() const { return to_hex(finish()); }

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) throw std::bad_alloc();
  check(EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr));
}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

Sha256& Sha256::update(std::string_view bytes) {
  check(EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()));
  return *this;
}

Sha256& Sha256::update(std::span<const std::uint8_t> bytes) {
  check(EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()));
  return *this;
}

Digest Sha256::finish() const {
  // Finishing ends an OpenSSL context, so finish a copy and keep this one going.
  std::unique_ptr<evp_md_ctx_st, Free> copy(EVP_MD_CTX_new());
  if (!copy) throw std::bad_alloc();
  check(EVP_MD_CTX_copy_ex(copy.get(), ctx_.get()));
  Digest out{};
  unsigned int size = 0;
  check(EVP_DigestFinal_ex(copy.get(), out.data(), &size));
  return out;
}

std::string Sha256::finish_hex() const { return to_hex(finish()); }

Outcome<std::string> blake3_file_hex(const std::filesystem::path& path) {
  Blake3 hasher;
  NOLDA_TRY_VOID(read_in_pieces(path, [&](std::string_view piece) { hasher.update(piece); }));
  return hasher.finish_hex();
}

Outcome<std::string> sha256_file_hex(const std::filesystem::path& path) {
  Sha256 hasher;
  NOLDA_TRY_VOID(read_in_pieces(path, [&](std::string_view piece) { hasher.update(piece); }));
  return hasher.finish_hex();
}

}  // namespace nolda::hash
