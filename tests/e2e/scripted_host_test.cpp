// The scripted host on its own, driven against small system programs: `cat` echoes every
// frame back, so what the host writes is what it then reads; `sh` plays programs that
// exit, print on standard error, stall or write broken output.
#include "tests/e2e/scripted_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "nolda/json/write.hpp"

namespace nolda_e2e {
namespace {

namespace fs = std::filesystem;
using nolda::json::Value;

#define ASSERT_OK(r) ASSERT_TRUE((r).has_value()) << (r).error()
#define EXPECT_OK(r) EXPECT_TRUE((r).has_value()) << (r).error()

Options program(std::string path, std::vector<std::string> arguments = {}) {
  Options o;
  o.program = std::move(path);
  o.arguments = std::move(arguments);
  o.timeout = Millis(10'000);
  return o;
}

Options shell(std::string script) { return program("/bin/sh", {"-c", std::move(script)}); }

TEST(ScriptedHost, EchoedFramesAreReadAndHandledByType) {
  auto started = ScriptedHost::start(program("/bin/cat"));
  ASSERT_OK(started);
  ScriptedHost& host = *started;

  // A response inline, one with its result in the body, one with binary bytes.
  ASSERT_OK(host.send_text(R"({"v":1,"type":"response","id":5,"ok":true,"result":[1,2]})"));
  ASSERT_OK(host.send_text(R"({"v":1,"type":"response","id":6,"ok":true,"json":true})",
                           R"({"big":"yes"})"));
  ASSERT_OK(host.send_text(R"({"v":1,"type":"response","id":7,"ok":true,"result":{"n":1}})",
                           std::string("\x89PNG\0", 5)));
  ASSERT_OK(host.send_text(R"({"v":1,"type":"response","id":8,"ok":false,"error":"No."})"));
  ASSERT_OK(host.send_text(R"({"v":1,"type":"event","event":"nolda://x","payload":{"a":1}})"));
  ASSERT_OK(host.send_text(R"({"v":1,"type":"event","event":"nolda://y","json":true})", "[3]"));
  ASSERT_OK(host.send_text(R"({"v":1,"type":"host-cancel","id":12})"));

  // Responses are matched by id whatever order they are asked for in.
  auto r8 = host.wait_response(8);
  ASSERT_OK(r8);
  EXPECT_FALSE(r8->ok);
  EXPECT_EQ(r8->error, "No.");
  auto r6 = host.wait_response(6);
  ASSERT_OK(r6);
  EXPECT_TRUE(r6->ok);
  EXPECT_TRUE(r6->in_body);
  EXPECT_EQ(r6->result, json(R"({"big":"yes"})"));
  auto r5 = host.wait_response(5);
  ASSERT_OK(r5);
  EXPECT_EQ(r5->result, json("[1,2]"));
  EXPECT_FALSE(r5->in_body);
  EXPECT_EQ(r5->frame.json_text, R"({"v":1,"type":"response","id":5,"ok":true,"result":[1,2]})");
  auto r7 = host.wait_response(7);
  ASSERT_OK(r7);
  EXPECT_EQ(r7->binary, std::string("\x89PNG\0", 5));
  EXPECT_TRUE(host.answered(5));
  EXPECT_FALSE(host.answered(9));

  ASSERT_OK(host.wait_host_cancel(12));
  ASSERT_EQ(host.events().size(), 2u);
  EXPECT_EQ(host.events()[0].name, "nolda://x");
  EXPECT_EQ(host.events()[0].payload, json(R"({"a":1})"));
  EXPECT_TRUE(host.events()[1].in_body);
  EXPECT_EQ(host.events()[1].payload, json("[3]"));

  host.close_stdin();
  auto status = host.wait_exit();
  ASSERT_OK(status);
  EXPECT_EQ(*status, ExitStatus::with_code(0));
  EXPECT_EQ(host.frames().size(), 7u);
}

TEST(ScriptedHost, HostRequestsAreAnsweredByTheirHandlers) {
  auto started = ScriptedHost::start(program("/bin/cat"));
  ASSERT_OK(started);
  ScriptedHost& host = *started;
  host.reply_to("held", HostReply::hold());
  host.on_host_request("measure", [](const HostRequest& r) {
    return HostReply::result(Value(static_cast<std::uint64_t>(r.args.size())));
  });

  ASSERT_OK(host.send_text(R"({"v":1,"type":"host-request","id":1,"command":"held","args":{}})"));
  auto held = host.wait_host_request("held");
  ASSERT_OK(held);
  EXPECT_EQ(held->id, 1u);
  // A held request is answered by the test, here with text in the body; cat echoes the
  // answer back, and an engine never writes host responses, so reading it is a failure.
  ASSERT_OK(host.answer(1, HostReply::text_body("hello")));
  auto echoed = host.next();
  ASSERT_FALSE(echoed.has_value());
  EXPECT_NE(echoed.error().find("an unknown `type`"), std::string::npos) << echoed.error();
  EXPECT_EQ(host.frames().back().json_text,
            R"({"v":1,"type":"host-response","id":1,"ok":true,"text":true})");
  EXPECT_EQ(host.frames().back().body, "hello");

  // A handler's answer is written while frames are read.
  ASSERT_OK(host.send_text(
      R"({"v":1,"type":"host-request","id":2,"command":"measure","args":{"a":1,"b":2}})"));
  auto measured = host.wait_host_request("measure");
  ASSERT_OK(measured);
  auto answer = host.next();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(host.frames().back().json_text,
            R"({"v":1,"type":"host-response","id":2,"ok":true,"result":2})");

  const struct {
    HostReply reply;
    std::string written;
  } cases[] = {
      {HostReply::no_result(), R"({"v":1,"type":"host-response","id":3,"ok":true})"},
      {HostReply::error("Printer on fire."),
       R"({"v":1,"type":"host-response","id":3,"ok":false,"error":"Printer on fire."})"},
      {HostReply::error(std::nullopt), R"({"v":1,"type":"host-response","id":3,"ok":false})"},
      {HostReply::raw(json(R"({"v":1,"type":"host-response","id":3})")),
       R"({"v":1,"type":"host-response","id":3})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_OK(host.answer(3, c.reply));
    EXPECT_FALSE(host.next().has_value());
    EXPECT_EQ(host.frames().back().json_text, c.written);
  }
  EXPECT_NE(host.transcript_text().find("-> {\"v\":1,\"type\":\"host-request\",\"id\":1"),
            std::string::npos);
}

TEST(ScriptedHost, LargeFramesCrossWhileTheProgramWritesBack) {
  // cat writes back while the host is still writing: the host must read as it writes or
  // both would wait for each other once the pipes are full.
  auto started = ScriptedHost::start(program("/bin/cat"));
  ASSERT_OK(started);
  ScriptedHost& host = *started;
  std::string body(3 * 1024 * 1024, 'x');
  for (std::size_t i = 0; i < body.size(); i += 4099) body[i] = static_cast<char>('a' + i % 26);
  for (int i = 0; i < 3; ++i) {
    ASSERT_OK(
        host.send(json(R"({"v":1,"type":"event","event":"nolda://big","payload":null})"), body));
  }
  for (int i = 0; i < 3; ++i) {
    auto frame = host.next();
    ASSERT_OK(frame);
    EXPECT_EQ(frame->body, body);
  }
}

TEST(ScriptedHost, RequestsCountTheirIdsUp) {
  auto started = ScriptedHost::start(program("/bin/cat"));
  ASSERT_OK(started);
  ScriptedHost& host = *started;
  auto first = host.request("alpha", json(R"({"k":[1]})"));
  ASSERT_OK(first);
  EXPECT_EQ(*first, 1u);
  auto second = host.request("beta", std::nullopt, "bytes");
  ASSERT_OK(second);
  EXPECT_EQ(*second, 2u);
  host.close_stdin();
  auto status = host.wait_exit();
  // cat echoes the requests, which a host never receives: reading them is a failure.
  ASSERT_FALSE(status.has_value());
  ASSERT_GE(host.frames().size(), 1u);
  EXPECT_EQ(host.frames()[0].json_text,
            R"({"v":1,"type":"request","id":1,"command":"alpha","args":{"k":[1]}})");
  EXPECT_EQ(host.transcript()[1].json_text, R"({"v":1,"type":"request","id":2,"command":"beta"})");
  EXPECT_EQ(host.transcript()[1].body_size, 5u);
}

TEST(ScriptedHost, ExitStatusSignalAndStandardError) {
  {
    auto started = ScriptedHost::start(shell("echo 'first line' >&2; printf second >&2; exit 3"));
    ASSERT_OK(started);
    auto status = started->wait_exit();
    ASSERT_OK(status);
    EXPECT_EQ(*status, ExitStatus::with_code(3));
    EXPECT_EQ(started->stderr_text(), "first line\nsecond");
    EXPECT_TRUE(started->frames().empty());
  }
  {
    auto started = ScriptedHost::start(shell("kill -TERM $$"));
    ASSERT_OK(started);
    auto status = started->wait_exit();
    ASSERT_OK(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGTERM);
  }
}

TEST(ScriptedHost, WaitingForStandardError) {
  Options o = shell("sleep 0.1; printf 'one ' >&2; sleep 0.1; echo two >&2; exec sleep 30");
  o.timeout = Millis(5'000);
  auto started = ScriptedHost::start(o);
  ASSERT_OK(started);
  ScriptedHost& host = *started;
  ASSERT_OK(host.wait_stderr("one two\n"));
  EXPECT_EQ(host.stderr_text(), "one two\n");
  auto missing = host.wait_stderr("three", Millis(100));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "Standard error did not show \"three\" in time.");
}

TEST(ScriptedHost, EnvironmentIsTheChosenOne) {
  Options o = shell(R"(printf '%s|%s|%s' "$E2E_SET" "${E2E_GONE-unset}" "$E2E_KEEP" >&2)");
  o.environment = Environment::inherited();
  o.environment.set("E2E_SET", "one").set("E2E_SET", "two").set("E2E_GONE", "x");
  o.environment.unset("E2E_GONE").set("E2E_KEEP", "a=b");
  EXPECT_EQ(o.environment.get("E2E_SET"), "two");
  EXPECT_EQ(o.environment.get("E2E_GONE"), std::nullopt);
  auto started = ScriptedHost::start(o);
  ASSERT_OK(started);
  ASSERT_OK(started->wait_exit());
  EXPECT_EQ(started->stderr_text(), "two|unset|a=b");

  Environment prefixed;
  prefixed.set("NOLDA_A", "1").set("NOLDA_B", "2").set("OTHER", "3").unset_prefixed("NOLDA_");
  EXPECT_EQ(prefixed.entries(), std::vector<std::string>{"OTHER=3"});
}

TEST(ScriptedHost, StandardErrorToAFile) {
  auto dir = fs::path(testing::TempDir()) / ("scripted-host-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Options o = shell("echo to-the-file >&2");
  o.stderr_file = dir / "stderr.txt";
  auto started = ScriptedHost::start(o);
  ASSERT_OK(started);
  ASSERT_OK(started->wait_exit());
  EXPECT_EQ(started->stderr_text(), "to-the-file\n");
  fs::remove_all(dir);
}

TEST(ScriptedHost, EveryWaitEndsByItsDeadline) {
  Options o = shell("exec sleep 30");
  o.timeout = Millis(300);
  auto started = ScriptedHost::start(o);
  ASSERT_OK(started);
  ScriptedHost& host = *started;
  auto start = Clock::now();

  auto frame = host.next();
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error(), "No frame came from the program in time.");
  auto response = host.wait_response(1, Millis(100));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "No response to request 1: No frame came from the program in time.");
  EXPECT_FALSE(host.wait_host_request().has_value());
  EXPECT_FALSE(host.wait_host_cancel(1).has_value());
  EXPECT_OK(host.drain_for(Millis(50)));

  // The sleeping program never reads: a write larger than the pipe gives up in time.
  auto written = host.send_raw(std::string(4 * 1024 * 1024, 'z'));
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("did not take"), std::string::npos) << written.error();

  auto status = host.wait_exit();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "The program did not end within 300 ms; it was killed.");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST(ScriptedHost, BrokenOutputIsAFailureNotAHang) {
  const struct {
    std::string script;
    std::string failure;
  } cases[] = {
      {R"(printf '\000\000\000\005\000\000\000\000{"v"')",
       "The program's output ended inside a frame (12 bytes)."},
      {R"(printf '\000\000\000\000\000\000\000\000')",
       "The program wrote a bad frame: a JSON length of 0 and a body length of 0."},
      {R"(printf '\000\000\000\003\000\000\000\000{x}')",
       "The program wrote a bad frame: its JSON does not read (key must be a string at line 1 "
       "column 2): {x}"},
      {R"(printf '\000\000\000\002\000\000\000\000{}')",
       "The program wrote a bad frame: `v` is not 1: {}"},
      {"true", "The program closed its output."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto started = ScriptedHost::start(shell(c.script));
    ASSERT_OK(started);
    auto frame = started->next();
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error(), c.failure);
  }
}

TEST(ScriptedHost, WritingToAProgramThatEndedFails) {
  auto started = ScriptedHost::start(shell("exit 0"));
  ASSERT_OK(started);
  ScriptedHost& host = *started;
  ASSERT_OK(host.wait_exit());
  auto written = host.send_text(R"({"v":1})");
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("Broken pipe"), std::string::npos) << written.error();
  host.close_stdin();
  EXPECT_EQ(host.send_raw("x").error(), "The program's input is closed.");
}

TEST(ScriptedHost, AProgramThatCannotStartIsAFailure) {
  auto started = ScriptedHost::start(program("/nonexistent/e2e-program"));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "Could not start /nonexistent/e2e-program: No such file or directory");
}

TEST(ScriptedHost, FrameBytes) {
  EXPECT_EQ(frame_header(0x01020304, 5), std::string("\x01\x02\x03\x04\0\0\0\x05", 8));
  EXPECT_EQ(frame_bytes("{}", "ab"), std::string("\0\0\0\x02\0\0\0\x02{}ab", 12));
  EXPECT_EQ(compact(json(R"({ "a" : [ 1 , true ] })")), R"({"a":[1,true]})");
  EXPECT_EQ(compact(Value(std::nan(""))), "null");
}

}  // namespace
}  // namespace nolda_e2e
