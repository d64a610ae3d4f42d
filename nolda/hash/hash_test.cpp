#include "nolda/hash/hash.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace nolda::hash {
namespace {

// Bytes 0, 1, ..., 250, 0, 1, ...: the input pattern of the published BLAKE3 vectors.
std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(i % 251);
  return out;
}

// Deterministic pseudo-random bytes: the raw engine output, the same on every platform.
std::string random_bytes(std::size_t size, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = engine();
    for (std::size_t b = 0; b < 8 && i + b < size; ++b)
      out[i + b] = static_cast<char>((word >> (8 * b)) & 0xFF);
  }
  return out;
}

struct Vector {
  std::string name;
  std::string input;
  std::string want;
};

TEST(Hash, Blake3KnownVectors) {
  const Vector vectors[] = {
      {"empty", "", "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {"abc", "abc", "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85"},
      {"1 byte", pattern(1), "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
      // One byte past the first 1024-byte chunk.
      {"1025 bytes", pattern(1025),
       "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
      // 31 chunks: an uneven tree.
      {"31744 bytes", pattern(31744),
       "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(blake3_hex(v.input), v.want);
    EXPECT_EQ(to_hex(blake3(v.input)), v.want);
    EXPECT_EQ(Blake3().update(v.input).finish_hex(), v.want);
  }
}

TEST(Hash, Sha256KnownVectors) {
  const Vector vectors[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(sha256_hex(v.input), v.want);
    EXPECT_EQ(to_hex(sha256(v.input)), v.want);
    EXPECT_EQ(Sha256().update(v.input).finish_hex(), v.want);
  }
}

TEST(Hash, HexIsLowerCaseTwoDigitsAByte) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ(to_hex(bytes), "000fa0ff5c");
  EXPECT_EQ(to_hex({}), "");
  std::string hex = blake3_hex("x");
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Feeding the same bytes in any pieces gives the one-shot digest, for piece sizes that
// straddle BLAKE3's 64-byte blocks and 1024-byte chunks and SHA-256's 64-byte blocks.
TEST(Hash, IncrementalMatchesOneShot) {
  const std::string data = random_bytes(9000, 7);
  const std::string want_b3 = blake3_hex(data);
  const std::string want_sha = sha256_hex(data);
  for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 1023u, 1024u, 1025u, 4096u, 8999u}) {
    SCOPED_TRACE(piece);
    Blake3 b3;
    Sha256 sha;
    for (std::size_t at = 0; at < data.size(); at += piece) {
      std::string_view part = std::string_view(data).substr(at, piece);
      if ((at / piece) % 2 == 0) {
        b3.update(part);
        sha.update(part);
      } else {
        std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(part.data()),
                                          part.size());
        b3.update(raw);
        sha.update(raw);
      }
    }
    EXPECT_EQ(b3.finish_hex(), want_b3);
    EXPECT_EQ(sha.finish_hex(), want_sha);
    EXPECT_EQ(to_hex(b3.finish()), want_b3);
    EXPECT_EQ(to_hex(sha.finish()), want_sha);
  }
}

// Reading the digest does not end the hasher: more bytes may follow.
TEST(Hash, FinishingKeepsTheHasherGoing) {
  Blake3 b3;
  Sha256 sha;
  b3.update("present");
  sha.update("present");
  EXPECT_EQ(b3.finish_hex(), blake3_hex("present"));
  EXPECT_EQ(sha.finish_hex(), sha256_hex("present"));
  EXPECT_EQ(b3.finish(), b3.finish());
  b3.update(std::string_view("\0tail", 5));
  sha.update(std::string_view("\0tail", 5));
  EXPECT_EQ(b3.finish_hex(), blake3_hex(std::string_view("present\0tail", 12)));
  EXPECT_EQ(sha.finish_hex(), sha256_hex(std::string_view("present\0tail", 12)));

  Sha256 moved = std::move(sha);
  moved.update("!");
  EXPECT_EQ(moved.finish_hex(), sha256_hex(std::string_view("present\0tail!", 13)));
}

// A temporary folder, removed with everything in it when the test ends.
class HashFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "nolda-hash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr) << std::strerror(errno);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    std::filesystem::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out.good()) << p;
    return p;
  }

  std::filesystem::path dir_;
};

TEST_F(HashFiles, FileDigestsMatchTheBytes) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"small.txt", "hello, world\n"},
      // Larger than the read chunk, and not a multiple of it.
      {"large.bin", random_bytes(3 * 256 * 1024 + 17, 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path p = write(c.name, c.bytes);
    EXPECT_EQ(blake3_file_hex(p), blake3_hex(c.bytes));
    EXPECT_EQ(sha256_file_hex(p), sha256_hex(c.bytes));
  }
}

TEST_F(HashFiles, FileFailuresAreSentences) {
  std::filesystem::path missing = dir_ / "missing.txt";
  EXPECT_EQ(blake3_file_hex(missing).error().message,
            "cannot open " + missing.string() + ": No such file or directory");
  EXPECT_EQ(sha256_file_hex(missing).error().message,
            "cannot open " + missing.string() + ": No such file or directory");

  EXPECT_EQ(blake3_file_hex(dir_).error().message, dir_.string() + " is not a regular file");

  // A FIFO with no writer is refused at once instead of blocking the caller.
  std::filesystem::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  EXPECT_EQ(sha256_file_hex(fifo).error().message, fifo.string() + " is not a regular file");

  std::filesystem::path with_nul(std::string("a\0b", 3));
  EXPECT_FALSE(blake3_file_hex(with_nul).has_value());

  // A symbolic link is followed to its file.
  std::filesystem::path target = write("target.txt", "linked");
  std::filesystem::path link = dir_ / "link.txt";
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(blake3_file_hex(link), blake3_hex("linked"));
}

// Runs `argv` without a shell and gives what it wrote to standard output, or a sentence
// saying why it could not run or that it failed.
Outcome<std::string> run_program(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail_with("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return fail(Error::format("cannot run {}: {}", argv[0], std::strerror(spawned)));
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return fail(Error::format("{} failed (status {})", argv[0], status));
  return out;
}

// The first 64 characters of each output line: "<hex>  <path>".
std::vector<std::string> digests_of(const std::string& output) {
  std::vector<std::string> hexes;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    hexes.push_back(output.substr(at, std::min<std::size_t>(64, end - at)));
    at = end + 1;
  }
  return hexes;
}

// Compares with Debian's b3sum and coreutils' sha256sum, run on the same files. The
// paths go to them as separate arguments (no shell), so spaces and quotes are harmless.
TEST_F(HashFiles, AgreesWithB3sumAndSha256sum) {
  const std::vector<std::filesystem::path> files = {
      write("empty", ""),
      write("small 'quoted' $(name).txt", "The quick brown fox\n"),
      write("random.bin", random_bytes((1 << 20) + 4099, 20240601)),
      write("pattern.bin", pattern(300000)),
  };
  struct Tool {
    std::string program;
    Outcome<std::string> (*ours)(const std::filesystem::path&);
  };
  const Tool tools[] = {{"b3sum", &blake3_file_hex}, {"sha256sum", &sha256_file_hex}};
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.program);
    std::vector<std::string> argv = {tool.program};
    for (const auto& f : files) argv.push_back(f.string());
    Outcome<std::string> out = run_program(argv);
    ASSERT_TRUE(out.has_value())
        << out.error().message << "; " << tool.program
        << " is needed for this check: run scripts/install-deps (Debian packages b3sum and "
           "coreutils)";
    std::vector<std::string> theirs = digests_of(*out);
    ASSERT_EQ(theirs.size(), files.size()) << *out;
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].filename().string());
      Outcome<std::string> ours = tool.ours(files[i]);
      ASSERT_TRUE(ours.has_value()) << ours.error().message;
      EXPECT_EQ(*ours, theirs[i]);
    }
  }
}

}  // namespace
}  // namespace nolda::hash
