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
  std::string stdin_path;  // standard input from this file; empty: nothing to read
  int status = 0;
  // With status 0, what standard output shows (and standard error nothing); else what
  // standard error shows (and standard output nothing). A line feed follows.
  std::string expect;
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
  t.make_file("unclean.html", "<b>x</i>");
  t.make_file("refs.txt", "a &amp; b&#x41;");
  t.make_file("text.txt", "hello world");
  t.make_file("past-end.json", R"([{"span": [0, 50], "replacement": ""}])");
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

// clang-format off
const Case kCases[] = {
    // Inputs are read as the engine reads files: never a folder, device or FIFO, never more
    // than the cap, and standard input within the same cap.
    {"FolderIsRefused", {"page", "{dir}/folder"}, "", 2,
     "nolda-inspect page: {dir}/folder: Is a directory"},
    {"DeviceIsRefused", {"css", "/dev/zero"}, "", 2,
     "nolda-inspect css: /dev/zero: not a regular file"},
    {"FifoWithoutWriterIsRefused", {"page", "{dir}/fifo"}, "", 2,
     "nolda-inspect page: {dir}/fifo: not a regular file"},
    {"FileOverTheCapIsRefused", {"json", "{dir}/over-cap"}, "", 2,
     "nolda-inspect json: {dir}/over-cap: file is larger than 67108864 bytes"},
    {"MissingFileIsRefused", {"theme", "{dir}/missing.css"}, "", 2,
     "nolda-inspect theme: {dir}/missing.css: No such file or directory"},
    {"EndlessStandardInputStopsAtTheCap", {"page", "-"}, "/dev/zero", 2,
     "nolda-inspect page: standard input: file is larger than 67108864 bytes"},
    {"StandardInputOverTheCapIsRefused", {"css", "-"}, "{dir}/over-cap", 2,
     "nolda-inspect css: standard input: file is larger than 67108864 bytes"},
    {"StandardInputFolderIsRefused", {"json", "-"}, "{dir}/folder", 2,
     "nolda-inspect json: standard input: Is a directory"},
    {"SheetOfTheCascadeIsReadTheSameWay",
     {"cascade", "{dir}/page.html", "--sheet", "{dir}/fifo", "aaaaaaaaaa"}, "", 2,
     "nolda-inspect cascade: {dir}/fifo: not a regular file"},
    {"StandardInputIsRead", {"json", "-"}, "{dir}/value.json", 0, R"({"a":[1,2.5]})"},
    // Node ids.
    {"NodeIdEncode", {"node-id", "encode", "33"}, "", 0, R"({"value":33,"id":"bbaaaaaaaa"})"},
    {"NodeIdEncodeNotANumber", {"node-id", "encode", "x"}, "", 2,
     R"(nolda-inspect node-id encode: NUMBER must be a whole number, not "x")"},
    {"NodeIdDraws", {"node-id", "draws", "7", "3"}, "", 0,
     R"({"seed":7,"ids":["5je5kvaa2a","uqh5e5x3i6","sdwinyowry"]})"},
    {"NodeIdDrawsTooMany", {"node-id", "draws", "7", "100001"}, "", 2,
     "nolda-inspect node-id draws: COUNT is at most 100000, not 100001"},
    {"NodeIdBackfill", {"node-id", "backfill", "{dir}/page.html", "7", "single"}, "", 0,
     R"({"source":"<p data-node-id=\"aaaaaaaaaa\">Hi <b )"
     R"(data-node-id='5je5kvaa2a'>you</b></p>\n","edits":[{"span":[34,34],)"
     R"("replacement":" data-node-id='5je5kvaa2a'"}],"minted":[{"id":"5je5kvaa2a","node":3}]})"},
    {"NodeIdBackfillUncleanPage", {"node-id", "backfill", "{dir}/unclean.html", "7"}, "", 1,
     "backfill refused: the page did not parse cleanly, so its spans cannot be trusted"},
    {"NodeIdWrite", {"node-id", "write", "-", "3", "bbbbbbbbbb", "none"}, "{dir}/page.html", 0,
     R"({"edit":{"span":[34,34],"replacement":" data-node-id=bbbbbbbbbb"},)"
     R"("source":"<p data-node-id=\"aaaaaaaaaa\">Hi <b data-node-id=bbbbbbbbbb>you</b></p>\n"})"},
    {"NodeIdWriteOnText", {"node-id", "write", "{dir}/page.html", "2", "bbbbbbbbbb"}, "", 1,
     "node 2 is not an element of the page"},
    // Character references.
    {"CharrefDecode", {"charref", "decode", "-"}, "{dir}/refs.txt", 0,
     R"({"text":"a & bA","offsets":[[0,0],[1,1],[2,2],[3,7],[4,8],[5,9],[6,15]]})"},
    {"CharrefDecodeFolder", {"charref", "decode", "{dir}/folder"}, "", 2,
     "nolda-inspect charref decode: {dir}/folder: Is a directory"},
    // Selectors.
    {"SelectorParse", {"selector", "parse", "div.a > #b:hover::before"}, "", 0,
     R"({"selector":"div.a > #b:hover::before","specificity":[1,2,2],"pseudoElement":"before",)"
     R"("state":true,"nesting":false,"keys":{"id":"b","classes":[],"type":null}})"},
    {"SelectorParseRefused", {"selector", "parse", "a:bogus"}, "", 1,
     "unsupported pseudo-class `:bogus`"},
    {"SelectorStrip", {"selector", "strip", "a:hover > b::after:focus"}, "", 0,
     R"({"selector":"a:hover > b::after:focus","stripped":"a > b"})"},
    {"SelectorStripTwoSelectors", {"selector", "strip", "a", "b"}, "", 2,
     "nolda-inspect selector strip: usage: nolda-inspect selector strip SELECTOR"},
    // Edit lists.
    {"EditsApply",
     {"edits", "apply", "{dir}/text.txt", R"([{"span":[0,5],"replacement":"bye"}])"}, "", 0,
     R"({"text":"bye world"})"},
    {"EditsApplyOverlapping",
     {"edits", "apply", "{dir}/text.txt", R"([[[0,5],"a"],[[3,7],"b"]])"}, "", 1,
     "edits 0..5 and 3..7 overlap"},
    {"EditsCompose",
     {"edits", "compose", "{dir}/text.txt", R"([[[0,5],"bye"]])", R"([[[3,3],"!"]])"}, "", 0,
     R"({"edits":[{"span":[0,5],"replacement":"bye!"}],"text":"bye! world"})"},
    {"EditsComposeBadJson",
     {"edits", "compose", "{dir}/text.txt", R"([[[0,5],"bye"]])", R"([[[3],"!"]])"}, "", 2,
     "nolda-inspect edits compose: SECOND: invalid length 1,"
     " expected struct Span with 2 elements at line 1 column 5"},
    {"EditsInvert",
     {"edits", "invert", "-", R"([[[0,5],"bye"],[[11,11],"!"]])"}, "{dir}/text.txt", 0,
     R"({"edits":[{"span":[0,3],"replacement":"hello"},{"span":[9,10],"replacement":""}]})"},
    {"EditsInvertPastTheEnd", {"edits", "invert", "{dir}/text.txt", "@{dir}/past-end.json"}, "", 1,
     "edit 0..50 reaches past the end of a 11-byte input"},
};
// clang-format on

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
  const std::string expect = expand(c.expect, dir) + "\n";
  EXPECT_EQ(ran.out, c.status == 0 ? expect : "");
  EXPECT_EQ(ran.err, c.status == 0 ? "" : expect);
  EXPECT_EQ(ran.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Inspect, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
