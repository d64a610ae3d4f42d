// `nolda-inspect sidecar` driven line by line through a pipe while real programs act on the
// layout file between the lines, as editors, scripts and version control do: `sed -i`, a
// shell redirection, `truncate`, `ln -s`, `mkfifo`, `mv`. Each step runs its peer command,
// sends one operation, and waits (with a deadline, so a hang fails instead of blocking)
// for the one line it prints; `{dir}` stands for the project folder and `{layout}` for its
// layout file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nolda/test_support/temp_folder.hpp"
#include "tools/nolda-inspect/driven.hpp"

namespace {

using nolda::test_support::TempFolder;
using nolda_inspect_test::Driven;

std::string expand(std::string text, const std::string& dir) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"{layout}", dir + "/.nolda/layout.json"},
        {"{dir}", dir}}) {
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size())
      text.replace(at, mark.size(), value);
  }
  return text;
}

struct Step {
  const char* peer;  // shell command run in {dir} before the operation; "" for none
  const char* op;
  std::string expect;
  const char* check = "";  // shell command that must succeed afterwards; "" for none
};

const std::string kUnreadable =
    "{layout} could not be read as JSON; the last good layout is in use";
const std::string kNotJson =
    "{layout} exists but could not be read as JSON; fix or remove it — nothing was overwritten";
const std::string kLinkPipe =
    "{layout} is a link, a pipe, or too large to be a layout; nothing was overwritten";
const std::string kAB = R"({"a":{"x":7,"y":1},"b":{"x":2,"y":2}})";
const std::string kLastGood = R"({"document":{"boards":)" + kAB +
                              R"(},"boards":{"a":[7,1],"b":[2,2]},"widths":{},"marks":[],)"
                              R"("reason":")" +
                              kUnreadable + R"("})";
const std::string kMoved = R"({"document":{"boards":{"a":{"x":3,"y":4}}},"boards":{"a":[3,4]},)"
                           R"("widths":{},"marks":[],"reason":")" +
                           kUnreadable + R"("})";

// clang-format off
const Step kSteps[] = {
    {"", R"({"op":"read"})", R"({"document":{},"boards":{},"widths":{},"marks":[],"reason":null})"},
    {"", R"({"op":"writeBoards","positions":{"b":[2,2],"a":[1,1]},"retire":[]})", R"({"ok":true})"},
    {"", R"({"op":"observe"})", R"({"own":true})"},
    // An editor's in-place edit moves a board.
    {R"(sed -i 's/"x": 1,/"x": 7,/' .nolda/layout.json)", R"({"op":"observe"})",
     R"({"changed":[{"key":"a","before":[1,1],"after":[7,1]}]})"},
    {"", R"({"op":"read"})",
     R"({"document":{"boards":)" + kAB + R"(},"boards":{"a":[7,1],"b":[2,2]},"widths":{},)"
     R"("marks":[],"reason":null})"},
    // Not an object any more: readers keep the last good layout, writers refuse.
    {"echo '[]' > .nolda/layout.json", R"({"op":"read"})", kLastGood},
    {"", R"({"op":"patch","positions":{"c":[0,0]},"marks":{"s":true}})",
     R"({"error":")" + kNotJson + R"("})", R"sh(test "$(cat .nolda/layout.json)" = "[]")sh"},
    {"", R"({"op":"observe"})", R"({"unreadable":")" + kUnreadable + R"("})"},
    // Emptied: unreadable to readers and writers, an empty document to the watch.
    {"truncate -s 0 .nolda/layout.json", R"({"op":"read"})", kLastGood},
    {"", R"({"op":"writeBoards","positions":{"c":[0,0]}})", R"({"error":")" + kNotJson + R"("})",
     "test ! -s .nolda/layout.json"},
    {"", R"({"op":"observe"})",
     R"({"changed":[{"key":"a","before":[7,1],"after":null},)"
     R"({"key":"b","before":[2,2],"after":null}]})"},
    {R"(printf '{"boards":{"a":{"x":3,"y":4}}}' > .nolda/layout.json)", R"({"op":"observe"})",
     R"({"changed":[{"key":"a","before":null,"after":[3,4]}]})"},
    // A symbolic link to a good file: refused by readers and writers, never followed.
    {"mv .nolda/layout.json real.json && ln -s ../real.json .nolda/layout.json",
     R"({"op":"read"})", kMoved},
    {"", R"({"op":"writeBoards","positions":{"a":[0,0]}})", R"({"error":")" + kLinkPipe + R"("})",
     R"sh(test -L .nolda/layout.json && test "$(cat real.json)" = '{"boards":{"a":{"x":3,"y":4}}}')sh"},
    {"", R"({"op":"forgetBoards","keys":["a"]})", R"({"error":")" + kLinkPipe + R"("})",
     "test -L .nolda/layout.json"},
    // A FIFO: refused at once, never waited on.
    {"rm .nolda/layout.json && mkfifo .nolda/layout.json", R"({"op":"read"})", kMoved},
    {"", R"({"op":"observe"})", R"({"unreadable":")" + kUnreadable + R"("})"},
    {"", R"({"op":"patch","widths":{"a":5}})", R"({"error":")" + kLinkPipe + R"("})",
     "test -p .nolda/layout.json"},
    // Gone: an empty document, and the patch writes afresh.
    {"rm .nolda/layout.json", R"({"op":"read"})",
     R"({"document":{},"boards":{},"widths":{},"marks":[],"reason":null})"},
    {"", R"({"op":"patch","widths":{"a":5},"marks":{"s":true}})", R"({"ok":true})",
     R"sh(test "$(cat .nolda/layout.json)" = "$(printf '{\n  "autoLayout": {\n    "s": true\n  },\n)sh"
     R"sh(  "boards": {\n    "a": {\n      "w": 5\n    }\n  }\n}')")sh"},
    // The folder swapped for a link: never written through.
    {"mv .nolda elsewhere && ln -s elsewhere .nolda", R"({"op":"writeBoards","positions":{}})",
     R"({"error":"{dir}/.nolda is a link; the layout is never written through one"})",
     "test -L .nolda && test ! -e elsewhere/.nolda-save-* && grep -q autoLayout elsewhere/layout.json"},
    {"", R"({"op":"read"})",
     R"({"document":{"autoLayout":{"s":true},"boards":{"a":{"w":5}}},"boards":{},)"
     R"("widths":{"a":5},"marks":["s"],"reason":")" + kUnreadable + R"("})"},
};
// clang-format on

// The same steps with the script on standard input and in a FIFO.
TEST(InspectSidecar, PeersChangeTheFileBetweenLines) {
  for (const bool through_fifo : {false, true}) {
    SCOPED_TRACE(through_fifo ? "script in a FIFO" : "script on standard input");
    TempFolder t;
    const TempFolder outputs;
    const std::string dir = t.path().string();
    const std::string fifo = (outputs / "script").string();
    if (through_fifo) {
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    }
    Driven tool({"sidecar", dir, through_fifo ? fifo : "-"}, (outputs / "err").string(),
                through_fifo ? fifo : "");
    ASSERT_TRUE(tool.started());
    for (const Step& step : kSteps) {
      SCOPED_TRACE(std::string(step.peer) + " | " + step.op);
      if (*step.peer != '\0') {
        ASSERT_EQ(std::system(("cd '" + dir + "' && " + step.peer).c_str()), 0);
      }
      const auto answer = tool.ask(step.op);
      ASSERT_TRUE(answer.has_value()) << "no answer within 30 seconds";
      EXPECT_EQ(*answer, expand(step.expect, dir));
      if (*step.check != '\0') {
        EXPECT_EQ(std::system(("cd '" + dir + "' && " + step.check).c_str()), 0) << step.check;
      }
    }
    EXPECT_EQ(tool.finish(), std::make_pair(std::string(), 0));
    EXPECT_EQ(nolda::test_support::get_file(outputs / "err"), "");
  }
}

TEST(InspectSidecar, ArgumentsAndScripts) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* script;  // the file SCRIPT names, written before the run
    std::string out;
    std::string err;
    int status;
  };
  const std::string kEmpty = R"({"document":{},"boards":{},"widths":{},"marks":[],"reason":null})";
  const Case cases[] = {
      {"a plain file",
       {"sidecar", "{dir}/file"},
       "",
       R"({"error":"{dir}/file: Not a directory"})",
       "",
       1},
      {"missing",
       {"sidecar", "{dir}/missing", "-"},
       "",
       R"({"error":"{dir}/missing: No such file or directory"})",
       "",
       1},
      {"no script: one read", {"sidecar", "{dir}"}, "", kEmpty, "", 0},
      {"a script file, blank lines skipped",
       {"sidecar", "{dir}", "{dir}/script"},
       "{\"op\":\"read\"}\n\n  \n{\"op\":\"forgetBoards\",\"keys\":[]}",
       kEmpty + "\n" + R"({"ok":true})",
       "",
       0},
      {"a line that is no operation ends the run",
       {"sidecar", "{dir}", "{dir}/script"},
       "{\"op\":\"observe\"}\n{\"op\":\"move\"}\n{\"op\":\"read\"}\n",
       R"({"changed":[]})",
       R"(nolda-inspect sidecar: "op" must be "read", "patch", "observe", "writeBoards" or)"
       R"( "forgetBoards")",
       2},
      {"a position that is not [x, y]",
       {"sidecar", "{dir}", "{dir}/script"},
       R"({"op":"writeBoards","positions":{"a":[1,2.5]}})",
       "",
       "nolda-inspect sidecar: y must be a 32-bit integer",
       2},
      {"not JSON",
       {"sidecar", "{dir}", "{dir}/script"},
       "{",
       "",
       "nolda-inspect sidecar: not JSON: EOF while parsing an object at line 1 column 1",
       2},
      {"a missing script",
       {"sidecar", "{dir}", "{dir}/none"},
       nullptr,
       "",
       "nolda-inspect sidecar: {dir}/none: No such file or directory",
       2},
      {"an endless line",
       {"sidecar", "{dir}", "/dev/zero"},
       nullptr,
       "",
       "nolda-inspect sidecar: /dev/zero: a line is longer than 67108864 bytes",
       2},
      {"a folder as script",
       {"sidecar", "{dir}", "{dir}"},
       nullptr,
       "",
       "nolda-inspect sidecar: {dir}: Is a directory",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const TempFolder outputs;
    const std::string dir = t.path().string();
    t.make_file("file", "x");
    if (c.script != nullptr) t.make_file("script", c.script);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(expand(a, dir));
    Driven tool(args, (outputs / "err").string());
    ASSERT_TRUE(tool.started());
    const std::string out = expand(c.out, dir);
    EXPECT_EQ(tool.finish(), std::make_pair(out.empty() ? out : out + "\n", c.status));
    const std::string err = expand(c.err, dir);
    EXPECT_EQ(nolda::test_support::get_file(outputs / "err"), err.empty() ? err : err + "\n");
  }
}

}  // namespace
