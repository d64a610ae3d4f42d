// The built nolda-inspect, driven as a person or an outside check drives it: one table of
// invocations, each with what it must print on standard output or standard error and its
// exit status. Every case runs in a fresh copy of the fixture folder below, where `{dir}`
// in an argument or an expected text stands for that folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nolda/fs/safe_file.hpp"
#include "nolda/test_support/temp_folder.hpp"

extern char** environ;

namespace {

using nolda::test_support::get_file;
using nolda::test_support::TempFolder;

struct Case {
  const char* name;
  std::vector<std::string> args;
  // Standard input: a path (`{dir}` expanded), else nothing to read.
  std::string stdin_path;
  std::string out;  // standard output, exactly
  std::string err;  // standard error, exactly
  int status = 0;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string expand(std::string text, const std::string& dir) {
  for (std::size_t at = 0; (at = text.find("{dir}", at)) != std::string::npos; at += dir.size())
    text.replace(at, 5, dir);
  return text;
}

// The fixture: the files the cases read and write.
void make_fixture(const TempFolder& t) {
  t.make_file("page.html", "<p data-node-id=\"aaaaaaaaaa\">Hi <b>you</b></p>\n");
  t.make_file("value.json", "{ \"a\": [1, 2.5] }");
  t.make_folder("folder");
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0644), 0);
  // One byte over the cap, sparse: refused on its size alone.
  const int fd = ::open((t / "over-cap").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(nolda::fs::kDefaultReadCap) + 1), 0);
  ::close(fd);
}

struct Ran {
  std::string out;
  std::string err;
  int status = -1;
  bool finished = false;
};

// Runs the tool with `args`, standard input from `stdin_path` (or /dev/null), its output
// into files of `outputs`; a run that outlives its deadline is killed and reported
// unfinished.
Ran run_tool(const TempFolder& outputs, const std::vector<std::string>& args,
             const std::string& stdin_path) {
  const std::string out_path = (outputs / "out").string();
  const std::string err_path = (outputs / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> argv_text = {NOLDA_INSPECT_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, NOLDA_INSPECT_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Ran ran;
  if (spawned != 0) return ran;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wait_status, 0);
      return ran;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ran.finished = true;
  ran.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  ran.out = get_file(out_path);
  ran.err = get_file(err_path);
  return ran;
}

const Case kCases[] = {
    // Inputs are read as the engine reads files: never a folder, device or FIFO, never more
    // than the cap, and standard input within the same cap.
    {"FolderIsRefused",
     {"page", "{dir}/folder"},
     "",
     "",
     "nolda-inspect page: {dir}/folder: Is a directory\n",
     2},
    {"DeviceIsRefused",
     {"css", "/dev/zero"},
     "",
     "",
     "nolda-inspect css: /dev/zero: not a regular file\n",
     2},
    {"FifoWithoutWriterIsRefused",
     {"page", "{dir}/fifo"},
     "",
     "",
     "nolda-inspect page: {dir}/fifo: not a regular file\n",
     2},
    {"FileOverTheCapIsRefused",
     {"json", "{dir}/over-cap"},
     "",
     "",
     "nolda-inspect json: {dir}/over-cap: file is larger than 67108864 bytes\n",
     2},
    {"MissingFileIsRefused",
     {"theme", "{dir}/missing.css"},
     "",
     "",
     "nolda-inspect theme: {dir}/missing.css: No such file or directory\n",
     2},
    {"EndlessStandardInputStopsAtTheCap",
     {"page", "-"},
     "/dev/zero",
     "",
     "nolda-inspect page: standard input: file is larger than 67108864 bytes\n",
     2},
    {"StandardInputOverTheCapIsRefused",
     {"css", "-"},
     "{dir}/over-cap",
     "",
     "nolda-inspect css: standard input: file is larger than 67108864 bytes\n",
     2},
    {"StandardInputFolderIsRefused",
     {"json", "-"},
     "{dir}/folder",
     "",
     "nolda-inspect json: standard input: Is a directory\n",
     2},
    {"SheetOfTheCascadeIsReadTheSameWay",
     {"cascade", "{dir}/page.html", "--sheet", "{dir}/fifo", "aaaaaaaaaa"},
     "",
     "",
     "nolda-inspect cascade: {dir}/fifo: not a regular file\n",
     2},
    {"StandardInputIsRead", {"json", "-"}, "{dir}/value.json", "{\"a\":[1,2.5]}\n", "", 0},
};

class Inspect : public testing::TestWithParam<Case> {};

TEST_P(Inspect, PrintsWhatItShould) {
  const Case& c = GetParam();
  TempFolder t;
  make_fixture(t);
  const std::string dir = t.path().string();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(expand(a, dir));
  const TempFolder outputs;
  const Ran ran = run_tool(outputs, args, expand(c.stdin_path, dir));
  ASSERT_TRUE(ran.finished) << "still running after a minute";
  EXPECT_EQ(ran.out, expand(c.out, dir));
  EXPECT_EQ(ran.err, expand(c.err, dir));
  EXPECT_EQ(ran.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Inspect, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
