// End-to-end tests of nolda-backend: the built program, started with pipes and driven
// only with frames through the scripted host, exactly as the desktop host drives it.
//
// Every test starts its own engine with its own temporary data folder
// (NOLDA_APP_DATA_DIR), an environment without any other NOLDA_ variable, and the test
// seam NOLDA_E2E_HOOKS=1, which adds the command `e2e_ask_host`: it asks the host the
// host command named by `command` with `args` and a budget of `budgetMs` milliseconds,
// and answers the host's answer, or fails with the asking side's sentence. It runs on the
// default lane, so holding its host request unanswered holds the default lane's one
// worker.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "nolda/json/write.hpp"
#include "tests/e2e/scripted_host.hpp"

namespace nolda_e2e {
namespace {

namespace fs = std::filesystem;
using nolda::json::Value;

#define ASSERT_OK(r) ASSERT_TRUE((r).has_value()) << (r).error()
#define EXPECT_OK(r) EXPECT_TRUE((r).has_value()) << (r).error()

constexpr std::string_view kBusy = "The native engine is busy. Try again.";
constexpr std::string_view kNotAvailable = "This command is not available yet.";
constexpr std::string_view kFailedPrefix = "Nolda backend failed: ";

// A request frame's JSON text with the given id text (written as it stands) and command.
std::string request_text(std::string_view id_text, std::string_view command,
                         std::string_view args = "{}") {
  std::string out = R"({"v":1,"type":"request")";
  if (!id_text.empty()) out += fmt::format(R"(,"id":{})", id_text);
  out += fmt::format(R"(,"command":"{}","args":{}}})", command, args);
  return out;
}

// The arguments of `e2e_ask_host`.
Value ask_args(std::string_view command, Value args, std::uint64_t budget_ms) {
  Value out = Value::object();
  out.set("command", command);
  out.set("args", std::move(args));
  out.set("budgetMs", budget_ms);
  return out;
}

class BackendE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "nolda-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_dir_ = root_ / "app-data";
  }
  void TearDown() override {
    host_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The environment every test starts from: this process's, without NOLDA_ variables,
  // with the test's data folder and the test seam.
  Environment environment() const {
    Environment env = Environment::inherited();
    env.unset_prefixed("NOLDA_");
    env.set("NOLDA_APP_DATA_DIR", data_dir_.string());
    env.set("NOLDA_E2E_HOOKS", "1");
    return env;
  }

  void launch() { launch(environment()); }
  void launch(Environment env) {
    Options options;
    options.program = NOLDA_BACKEND_PATH;
    options.environment = std::move(env);
    options.timeout = Millis(30'000);
    auto started = ScriptedHost::start(std::move(options));
    ASSERT_OK(started);
    host_.emplace(*std::move(started));
  }
  ScriptedHost& host() { return *host_; }

  // Waits for the end and checks the exit status and the whole of standard error.
  void expect_end(int code, std::string_view stderr_text) {
    auto status = host().wait_exit();
    ASSERT_OK(status);
    EXPECT_EQ(*status, ExitStatus::with_code(code)) << "standard error: " << host().stderr_text();
    EXPECT_EQ(host().stderr_text(), stderr_text);
  }

  // Starts an engine, writes `bytes`, ends its input and expects it to fail with
  // "Nolda backend failed: " and `sentence`, status 1, and no frame at all.
  void expect_connection_ends(std::string_view bytes, std::string_view sentence) {
    launch();
    if (HasFatalFailure()) return;
    ASSERT_OK(host().send_raw(bytes));
    host().close_stdin();
    expect_end(1, fmt::format("{}{}\n", kFailedPrefix, sentence));
    EXPECT_TRUE(host().frames().empty()) << host().transcript_text();
  }

  // Holds the default lane's worker: an `e2e_ask_host` whose host request stays
  // unanswered. Gives the request id and the host request id.
  std::pair<std::uint64_t, std::uint64_t> hold_default_lane(std::string_view command = "e2e_hold") {
    auto id = host().request("e2e_ask_host", ask_args(command, Value::object(), 120'000));
    EXPECT_OK(id);
    auto asked = host().wait_host_request(command);
    EXPECT_OK(asked);
    if (!id || !asked) return {0, 0};
    return {*id, asked->id};
  }

  fs::path root_;
  fs::path data_dir_;
  std::optional<ScriptedHost> host_;
};

// ---------------------------------------------------------------------------------------
// Start-up and the end

TEST_F(BackendE2e, EndOfInputIsANormalEnd) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  host().close_stdin();
  expect_end(0, "");
  EXPECT_TRUE(host().frames().empty());
  // Start-up named and created the data folder.
  EXPECT_TRUE(fs::is_directory(data_dir_));
}

TEST_F(BackendE2e, EndOfInputAfterAnsweredRequestsIsANormalEnd) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  auto closed = host().call("close_project");
  ASSERT_OK(closed);
  EXPECT_EQ(closed->frame.json_text, R"({"v":1,"type":"response","id":1,"ok":true,"result":null})");
  host().close_stdin();
  expect_end(0, "");
  EXPECT_EQ(host().frames().size(), 1u);
}

TEST_F(BackendE2e, DataFolderIsCreatedWithItsParents) {
  data_dir_ = root_ / "not" / "there" / "yet";
  launch();
  ASSERT_FALSE(HasFatalFailure());
  host().close_stdin();
  expect_end(0, "");
  EXPECT_TRUE(fs::is_directory(data_dir_));
}

TEST_F(BackendE2e, DataFolderFallsBackToTheUsersDataFolder) {
  const fs::path home = root_ / "home";
  const fs::path xdg = root_ / "xdg";
  fs::create_directories(home);
  struct Case {
    std::string name;
    std::optional<std::string> app_data;  // NOLDA_APP_DATA_DIR
    std::optional<std::string> xdg_data;  // XDG_DATA_HOME
    fs::path expected;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME names the parent", std::nullopt, xdg.string(), xdg / "Nolda"},
      {"an empty NOLDA_APP_DATA_DIR counts as unset", "", xdg.string(), xdg / "Nolda"},
      {"without XDG_DATA_HOME, under HOME", std::nullopt, std::nullopt,
       home / ".local" / "share" / "Nolda"},
      {"an empty XDG_DATA_HOME counts as unset", "", "", home / ".local" / "share" / "Nolda"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(xdg);
    fs::remove_all(home / ".local");
    Environment env = environment();
    env.unset("NOLDA_APP_DATA_DIR").unset("XDG_DATA_HOME").set("HOME", home.string());
    if (c.app_data) env.set("NOLDA_APP_DATA_DIR", *c.app_data);
    if (c.xdg_data) env.set("XDG_DATA_HOME", *c.xdg_data);
    launch(env);
    ASSERT_FALSE(HasFatalFailure());
    host().close_stdin();
    expect_end(0, "");
    EXPECT_TRUE(fs::is_directory(c.expected)) << c.expected;
  }
}

TEST_F(BackendE2e, NoDataFolderEndsBeforeAnyFrame) {
  // Without NOLDA_APP_DATA_DIR and XDG_DATA_HOME, and without a usable HOME.
  for (std::optional<std::string> home :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    SCOPED_TRACE(home ? "HOME empty" : "HOME unset");
    Environment env = environment();
    env.unset("NOLDA_APP_DATA_DIR").unset("XDG_DATA_HOME").unset("HOME");
    if (home) env.set("HOME", *home);
    launch(env);
    ASSERT_FALSE(HasFatalFailure());
    // The request is never read: start-up fails first.
    (void)host().request("close_project");
    expect_end(1, "Nolda backend failed: The application data directory is unavailable.\n");
    EXPECT_TRUE(host().frames().empty());
  }
}

TEST_F(BackendE2e, DataFolderThatCannotBeMadeEndsBeforeAnyFrame) {
  fs::create_directories(root_);
  { std::ofstream(root_ / "a-file") << "not a folder"; }
  data_dir_ = root_ / "a-file" / "data";
  launch();
  ASSERT_FALSE(HasFatalFailure());
  host().close_stdin();
  auto status = host().wait_exit();
  ASSERT_OK(status);
  EXPECT_EQ(*status, ExitStatus::with_code(1));
  const std::string err = host().stderr_text();
  EXPECT_TRUE(err.starts_with(kFailedPrefix)) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(host().frames().empty());
}

TEST_F(BackendE2e, ShutdownIsAnsweredLast) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  host().set_next_request_id(9);
  auto id = host().request("shutdown", std::nullopt);
  ASSERT_OK(id);
  expect_end(0, "");
  ASSERT_EQ(host().frames().size(), 1u);
  EXPECT_EQ(host().frames().back().json_text,
            R"({"v":1,"type":"response","id":9,"ok":true,"result":null})");
}

TEST_F(BackendE2e, ShutdownWithoutAUsableIdIsObeyedUnanswered) {
  for (std::string_view id : {"", "\"9\"", "-9", "9.0", "null"}) {
    SCOPED_TRACE(id);
    launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_OK(host().send_text(request_text(id, "shutdown")));
    // The input stays open: shutdown alone ends the engine.
    expect_end(0, "");
    EXPECT_TRUE(host().frames().empty()) << host().transcript_text();
  }
}

TEST_F(BackendE2e, ShutdownIsReadByTheReaderWhateverItsArguments) {
  // The reader ends its loop on the name alone: arguments and body are not looked at.
  const struct {
    std::string json;
    std::string body;
  } cases[] = {
      {R"({"v":1,"type":"request","id":4,"command":"shutdown","args":null})", ""},
      {R"({"v":1,"type":"request","id":4,"command":"shutdown","args":[1]})", ""},
      {R"({"v":1,"type":"request","id":4,"command":"shutdown","args":{}})", "a body"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_OK(host().send_text(c.json, c.body));
    expect_end(0, "");
    ASSERT_EQ(host().frames().size(), 1u);
    EXPECT_EQ(host().frames()[0].json_text,
              R"({"v":1,"type":"response","id":4,"ok":true,"result":null})");
  }
}

TEST_F(BackendE2e, AHostThatStopsReadingIsMarkedGone) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  auto first = host().call("close_project");
  ASSERT_OK(first);
  // The engine's next write fails: it must survive it (no SIGPIPE death), report it once
  // and mark the host gone; later requests are dropped, and end of input is a normal end.
  host().close_stdout();
  for (int i = 0; i < 5; ++i) ASSERT_OK(host().request("close_project"));
  // (Closing the input at once could let the shutdown sequence drop the requests unrun.)
  ASSERT_OK(host().wait_stderr("\n"));
  host().close_stdin();
  auto status = host().wait_exit();
  ASSERT_OK(status);
  EXPECT_EQ(*status, ExitStatus::with_code(0));
  const std::string err = host().stderr_text();
  EXPECT_TRUE(err.starts_with("Backend response failed: ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(BackendE2e, AShutdownAnswerThatCannotBeWrittenFails) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  host().close_stdout();
  ASSERT_OK(host().request("shutdown"));
  auto status = host().wait_exit();
  ASSERT_OK(status);
  EXPECT_EQ(*status, ExitStatus::with_code(1));
  const std::string err = host().stderr_text();
  EXPECT_TRUE(err.starts_with(kFailedPrefix)) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(BackendE2e, ShutdownWhileTheDefaultLaneIsBusy) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const std::uint64_t held = hold_default_lane().first;
  ASSERT_FALSE(HasFatalFailure());
  // Queued behind the held request: none of these is answered.
  std::vector<std::uint64_t> queued;
  for (int i = 0; i < 3; ++i) {
    auto id = host().request("close_project");
    ASSERT_OK(id);
    queued.push_back(*id);
  }
  host().set_next_request_id(9);
  ASSERT_OK(host().request("shutdown"));
  // The engine stops reading: it ends without its input being closed.
  auto status = host().wait_exit();
  ASSERT_OK(status);
  EXPECT_EQ(*status, ExitStatus::with_code(0));
  // The held request's response could not be written after the host was marked gone.
  EXPECT_EQ(host().stderr_text(), "Backend response failed: The desktop host disconnected.\n");
  EXPECT_FALSE(host().answered(held));
  for (auto id : queued) EXPECT_FALSE(host().answered(id)) << id;
  ASSERT_FALSE(host().frames().empty());
  EXPECT_EQ(host().frames().back().json_text,
            R"({"v":1,"type":"response","id":9,"ok":true,"result":null})");
  // The only frames: the host request, then the shutdown answer.
  EXPECT_EQ(host().frames().size(), 2u) << host().transcript_text();
}

// ---------------------------------------------------------------------------------------
// Frames that end the connection

TEST_F(BackendE2e, OversizedFramesEndTheConnection) {
  const std::string sentence = "Invalid backend frame: Frame exceeds backend limits";
  const struct {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"body one over the limit", frame_header(2, kFrameLimit + 1)},
      {"JSON one over the limit", frame_header(kFrameLimit + 1, 0)},
      {"both over the limit", frame_header(0xffffffffu, 0xffffffffu)},
      {"JSON length 0", frame_header(0, 0)},
      {"JSON length 0 with a body", frame_header(0, 5) + "abcde"},
      // The body length is looked at first, so a JSON length of 0 is not even reached.
      {"JSON length 0, body over the limit", frame_header(0, kFrameLimit + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_connection_ends(c.bytes, sentence);
    host_.reset();
  }
}

TEST_F(BackendE2e, FramesCutShortEndTheConnection) {
  const std::string sentence = "Invalid backend frame: failed to fill whole buffer";
  const std::string whole = frame_bytes(request_text("1", "close_project"), "xyz");
  const struct {
    std::string name;
    std::size_t keep;
  } cases[] = {
      {"1 header byte", 1},
      {"7 header bytes", 7},
      {"the header alone", 8},
      {"inside the JSON", 20},
      {"inside the body", whole.size() - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_connection_ends(std::string_view(whole).substr(0, c.keep), sentence);
    host_.reset();
  }
}

TEST_F(BackendE2e, JsonThatDoesNotReadEndsTheConnection) {
  const struct {
    std::string json;
    std::string sentence;
  } cases[] = {
      {"{", "Invalid backend frame: EOF while parsing an object at line 1 column 1"},
      {R"({"v":1} x)", "Invalid backend frame: trailing characters at line 1 column 9"},
      {"{\n\"v\":1,}", "Invalid backend frame: trailing comma at line 2 column 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expect_connection_ends(frame_bytes(c.json), c.sentence);
    host_.reset();
  }
}

TEST_F(BackendE2e, WrongVersionEndsTheConnection) {
  const std::string sentence = "Unsupported backend protocol version.";
  for (std::string_view text : {
           R"({"type":"request","id":1,"command":"close_project"})",
           R"({"v":1.0,"type":"request","id":1,"command":"close_project"})",
           R"({"v":"1","type":"request","id":1,"command":"close_project"})",
           R"({"v":2,"type":"request","id":1,"command":"close_project"})",
           R"({"v":0,"type":"request","id":1,"command":"close_project"})",
           R"({"v":-1,"type":"request","id":1,"command":"close_project"})",
           R"({"v":null,"type":"request","id":1,"command":"close_project"})",
           R"({"v":2,"type":"host-response","id":1,"ok":true})",
           // The version is checked before the type.
           R"({"type":"nonsense"})",
           // Not an object: there is no `v`.
           "[1]",
           "1",
           R"("v")",
       }) {
    SCOPED_TRACE(text);
    expect_connection_ends(frame_bytes(text), sentence);
    host_.reset();
  }
}

TEST_F(BackendE2e, WrongTypeEndsTheConnection) {
  const std::string sentence = "Unknown backend frame type.";
  for (std::string_view text : {
           R"({"v":1,"id":1,"command":"close_project"})",
           R"({"v":1,"type":"response","id":1,"ok":true,"result":null})",
           R"({"v":1,"type":"event","event":"nolda://x","payload":null})",
           R"({"v":1,"type":"host-request","id":1,"command":"x","args":{}})",
           R"({"v":1,"type":"host-cancel","id":1})",
           R"({"v":1,"type":"Request","id":1,"command":"close_project"})",
           R"({"v":1,"type":7})",
           R"({"v":1,"type":null})",
       }) {
    SCOPED_TRACE(text);
    expect_connection_ends(frame_bytes(text), sentence);
    host_.reset();
  }
}

TEST_F(BackendE2e, ABadFrameAfterGoodOnesStillEndsWithStatus1) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  auto answered = host().call("close_project");
  ASSERT_OK(answered);
  ASSERT_OK(host().send_text(R"({"v":1,"type":"event"})"));
  expect_end(1, "Nolda backend failed: Unknown backend frame type.\n");
  EXPECT_EQ(host().frames().size(), 1u);
}

TEST_F(BackendE2e, BodyOfExactlyTheLimitIsRead) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  // A 64 MiB body is read whole; `undo` takes none, so it is refused by the dispatcher,
  // and the engine reads on.
  auto id = host().request("undo", Value::object(), std::string(kFrameLimit, 'b'));
  ASSERT_OK(id);
  auto refused = host().wait_response(*id);
  ASSERT_OK(refused);
  EXPECT_EQ(refused->error, "This command does not accept a binary body.");
  auto after = host().call("close_project");
  ASSERT_OK(after);
  EXPECT_TRUE(after->ok);
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, AFullFrameOfEmptyObjectsIsAnsweredAndTheEngineReadsOn) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  // The densest arguments a frame can carry: 22 million empty objects in 64 MiB, for a
  // command the engine does not know. It is read, refused, and the next request is
  // answered as usual.
  std::string text = request_text("7000", "no_such_command", R"({"items":[{})");
  text.pop_back();  // the request's own closing brace, put back at the end
  const std::string_view tail = "]}}";
  while (text.size() + 3 + tail.size() <= kFrameLimit) text += ",{}";
  text += tail;
  ASSERT_OK(host().send_text(text));
  auto refused = host().wait_response(7000, Millis(120'000));
  ASSERT_OK(refused);
  EXPECT_EQ(refused->error, "Unknown backend command: no_such_command");
  auto after = host().call("close_project");
  ASSERT_OK(after);
  EXPECT_TRUE(after->ok);
  host().close_stdin();
  expect_end(0, "");
}

// ---------------------------------------------------------------------------------------
// Requests the dispatcher refuses

TEST_F(BackendE2e, RequestsWithoutAUsableIdAreNeitherRunNorAnswered) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const std::string args = compact(ask_args("must_not_run", Value::object(), 200));
  for (std::string_view id : {"", "-1", "-0", "7.0", "1.5", "1e2", "\"7\"", "null", "true", "[7]",
                              "{}", "18446744073709551616"}) {
    SCOPED_TRACE(id);
    ASSERT_OK(host().send_text(request_text(id, "e2e_ask_host", args)));
  }
  // The default lane runs in order: once this is answered, the frames above were dealt with.
  host().set_next_request_id(5);
  auto last = host().call("close_project");
  ASSERT_OK(last);
  EXPECT_TRUE(last->ok);
  // The smallest and the largest ids are usable.
  ASSERT_OK(host().send_text(request_text("0", "close_project")));
  auto smallest = host().wait_response(0);
  ASSERT_OK(smallest);
  EXPECT_EQ(smallest->frame.json_text,
            R"({"v":1,"type":"response","id":0,"ok":true,"result":null})");
  ASSERT_OK(host().send_text(request_text("18446744073709551615", "close_project")));
  auto largest = host().wait_response(18446744073709551615ull);
  ASSERT_OK(largest);
  EXPECT_EQ(largest->frame.json_text,
            R"({"v":1,"type":"response","id":18446744073709551615,"ok":true,"result":null})");
  host().close_stdin();
  expect_end(0, "");
  EXPECT_TRUE(host().host_requests().empty()) << host().transcript_text();
  EXPECT_EQ(host().frames().size(), 3u) << host().transcript_text();
}

TEST_F(BackendE2e, CommandsThatAreMissingOrUnknown) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {R"({"v":1,"type":"request","id":1,"args":{}})", "Missing command"},
      {R"({"v":1,"type":"request","id":1,"command":3,"args":{}})", "Missing command"},
      {R"({"v":1,"type":"request","id":1,"command":null})", "Missing command"},
      {R"({"v":1,"type":"request","id":1,"command":["undo"]})", "Missing command"},
      {request_text("1", "Undo"), "Unknown backend command: Undo"},
      {request_text("1", "no_such_command"), "Unknown backend command: no_such_command"},
      {request_text("1", ""), "Unknown backend command: "},
      {request_text("1", "foc"), "Unknown backend command: foc"},
      {request_text("1", "report_platform_capabilities_"),
       "Unknown backend command: report_platform_capabilities_"},
      // Routing compares whole names: this is not shutdown, and the engine goes on.
      {request_text("1", "shutdown "), "Unknown backend command: shutdown "},
      {request_text("1", "SHUTDOWN"), "Unknown backend command: SHUTDOWN"},
      {request_text("1", "close_project\\u0000"),
       std::string("Unknown backend command: close_project\0", 39)},
  };
  std::uint64_t id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto message = json(c.json);
    message.set("id", id);
    ASSERT_OK(host().send(message));
    auto response = host().wait_response(id++);
    ASSERT_OK(response);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->error, c.error);
  }
  host().set_next_request_id(100);
  auto failed = host().call("definitely_unknown");
  ASSERT_OK(failed);
  EXPECT_EQ(failed->frame.json_text,
            fmt::format(R"({{"v":1,"type":"response","id":{},"ok":false,)"
                        R"("error":"Unknown backend command: definitely_unknown"}})",
                        failed->id));
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, ArgumentsMustBeAnObject) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  std::uint64_t id = 1;
  for (std::string_view args : {"null", "[]", R"("x")", "5", "true", R"([{"a":1}])"}) {
    for (std::string_view command : {"close_project", "no_such_command"}) {
      SCOPED_TRACE(fmt::format("{} {}", command, args));
      ASSERT_OK(host().send_text(request_text(std::to_string(id), command, args)));
      auto response = host().wait_response(id++);
      ASSERT_OK(response);
      EXPECT_EQ(response->error, "Command arguments must be an object.");
    }
  }
  // Absent arguments are an empty object.
  ASSERT_OK(host().send_text(R"({"v":1,"type":"request","id":100,"command":"close_project"})"));
  auto absent = host().wait_response(100);
  ASSERT_OK(absent);
  EXPECT_TRUE(absent->ok);
  EXPECT_EQ(absent->result, Value());
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, BinaryBodyOnlyForTheTwelveCommands) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const std::string refused = "This command does not accept a binary body.";
  for (std::string_view command :
       {"undo", "close_project", "focus", "load_board_preview", "no_such_command", "Add_drawing",
        "report_platform_capabilities", "e2e_ask_host"}) {
    SCOPED_TRACE(command);
    auto id = host().request(command, Value::object(), "x");
    ASSERT_OK(id);
    auto response = host().wait_response(*id);
    ASSERT_OK(response);
    EXPECT_EQ(response->error, refused);
  }
  // The twelve get past the body check (to whatever their arm answers).
  for (std::string_view command :
       {"add_drawing", "add_recording", "vector_picture", "export_selection", "store_scene_render",
        "write_scene_export", "store_board_preview", "write_scene_picture", "save_brief_attachment",
        "store_scene_thumbnail", "add_comment_attachment", "store_publication_cover"}) {
    SCOPED_TRACE(command);
    auto id = host().request(command, Value::object(), "x");
    ASSERT_OK(id);
    auto response = host().wait_response(*id);
    ASSERT_OK(response);
    EXPECT_NE(response->error, refused);
  }
  // An empty body counts as none.
  auto empty = host().request("close_project", Value::object(), "");
  ASSERT_OK(empty);
  auto answered = host().wait_response(*empty);
  ASSERT_OK(answered);
  EXPECT_TRUE(answered->ok);
  // The command and the arguments are checked before the body.
  ASSERT_OK(host().send_text(R"({"v":1,"type":"request","id":50,"args":{}})", "x"));
  auto missing = host().wait_response(50);
  ASSERT_OK(missing);
  EXPECT_EQ(missing->error, "Missing command");
  ASSERT_OK(host().send_text(request_text("51", "undo", "null"), "x"));
  auto not_object = host().wait_response(51);
  ASSERT_OK(not_object);
  EXPECT_EQ(not_object->error, "Command arguments must be an object.");
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, RowsNotBuiltYetSaySo) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  // Rows that read nothing, or a record under `request`, answer at once.
  for (std::string_view command :
       {"focus", "get_settings", "list_design_systems", "design_system_usage", "render_requests",
        "capture_requests", "demo_project", "undo", "open_project"}) {
    SCOPED_TRACE(command);
    auto response = host().call(command);
    ASSERT_OK(response);
    EXPECT_FALSE(response->ok);
    EXPECT_EQ(response->error, kNotAvailable);
  }
  // Rows with flat keys read them first: a key that does not read is named.
  const struct {
    std::string command;
    std::string args;
    std::string error;
  } cases[] = {
      {"read_project_untouched", "{}", "Invalid root: "},
      {"read_project_untouched", R"({"root":"/tmp"})", std::string(kNotAvailable)},
      {"prepare_project", R"({"root":"/tmp","confirmed":true,"firstPage":"yes"})",
       "Invalid firstPage: "},
      {"prepare_project", R"({"root":"/tmp","confirmed":true,"firstPage":null})",
       std::string(kNotAvailable)},
      {"design_system_menu", R"({"root":null})", "Invalid root: "},
      {"design_system_menu", "{}", std::string(kNotAvailable)},
      {"admit_remote", "{}", "Invalid url: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args);
    auto response = host().call(c.command, json(c.args));
    ASSERT_OK(response);
    EXPECT_FALSE(response->ok);
    EXPECT_TRUE(response->error.starts_with(c.error)) << response->error;
  }
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, TheTestSeamExistsOnlyUnderItsVariable) {
  for (std::optional<std::string> hooks :
       {std::optional<std::string>(), std::optional<std::string>("0"),
        std::optional<std::string>("true"), std::optional<std::string>("1 ")}) {
    SCOPED_TRACE(hooks.value_or("(unset)"));
    Environment env = environment();
    env.unset("NOLDA_E2E_HOOKS");
    if (hooks) env.set("NOLDA_E2E_HOOKS", *hooks);
    launch(env);
    ASSERT_FALSE(HasFatalFailure());
    auto response = host().call("e2e_ask_host", ask_args("x", Value::object(), 10));
    ASSERT_OK(response);
    EXPECT_EQ(response->error, "Unknown backend command: e2e_ask_host");
    host().close_stdin();
    expect_end(0, "");
    EXPECT_TRUE(host().host_requests().empty());
    host_.reset();
  }
}

// ---------------------------------------------------------------------------------------
// Host requests

TEST_F(BackendE2e, HostRequestAnswered) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  host().reply_to("e2e_probe", HostReply::result(json(R"({"answer":[1,2.5,"three",null]})")));
  auto response = host().call("e2e_ask_host", ask_args("e2e_probe", json(R"({"x":true})"), 10'000));
  ASSERT_OK(response);
  EXPECT_TRUE(response->ok) << response->error;
  EXPECT_EQ(response->result, json(R"({"answer":[1,2.5,"three",null]})"));
  EXPECT_EQ(response->frame.json_text,
            fmt::format(R"({{"v":1,"type":"response","id":{},"ok":true,)"
                        R"("result":{{"answer":[1,2.5,"three",null]}}}})",
                        response->id));
  // The first host request of the process has id 1; the envelope's keys in order.
  ASSERT_EQ(host().host_requests().size(), 1u);
  EXPECT_EQ(host().host_requests()[0].frame.json_text,
            R"({"v":1,"type":"host-request","id":1,"command":"e2e_probe","args":{"x":true}})");
  EXPECT_TRUE(host().host_requests()[0].frame.body.empty());

  // Ids count up; each answer reaches its own asker.
  for (int n = 2; n <= 4; ++n) {
    host().reply_to("e2e_probe", HostReply::result(Value(n * 10)));
    auto again = host().call("e2e_ask_host", ask_args("e2e_probe", Value(n), 10'000));
    ASSERT_OK(again);
    EXPECT_EQ(again->result, Value(n * 10));
    EXPECT_EQ(host().host_requests().back().id, static_cast<std::uint64_t>(n));
  }
  EXPECT_TRUE(host().host_cancels().empty());
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, HostAnswersOfEveryForm) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    std::string name;
    HostReply reply;
    bool ok;
    Value result;
    std::string error;
  } cases[] = {
      {"result", HostReply::result(Value("plain")), true, Value("plain"), ""},
      {"no result reads as null", HostReply::no_result(), true, Value(), ""},
      {"text in the body", HostReply::text_body("hello, \xc3\xa9t\xc3\xa9"), true,
       Value("hello, \xc3\xa9t\xc3\xa9"), ""},
      {"empty text", HostReply::text_body(""), true, Value(""), ""},
      {"text that is not UTF-8", HostReply::text_body("\xff\xfe"), false, Value(),
       "The desktop host answered text that is not UTF-8."},
      {"failed with a sentence", HostReply::error("Printer on fire."), false, Value(),
       "Printer on fire."},
      {"failed without a sentence", HostReply::error(std::nullopt), false, Value(),
       "The desktop action failed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host().reply_to("e2e_form", c.reply);
    auto response = host().call("e2e_ask_host", ask_args("e2e_form", Value::object(), 10'000));
    ASSERT_OK(response);
    EXPECT_EQ(response->ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(response->result, c.result);
    } else {
      EXPECT_EQ(response->error, c.error);
    }
  }
  // Odd answers written as they stand.
  const struct {
    std::string name;
    std::string message;  // {} is replaced by the host request id
    std::string body;
    bool ok;
    Value result;
    std::string error;
  } raw_cases[] = {
      {"text true wins over result",
       R"({{"v":1,"type":"host-response","id":{},"ok":true,)"
       R"("result":"inline","text":true}})",
       "from the body", true, Value("from the body"), ""},
      {"text true with ok false: the error, body ignored",
       R"({{"v":1,"type":"host-response","id":{},"ok":false,"text":true,"error":"Nope."}})",
       "ignored", false, Value(), "Nope."},
      {"ok missing", R"({{"v":1,"type":"host-response","id":{}}})", "", false, Value(),
       "The desktop action failed."},
      {"ok not a boolean", R"({{"v":1,"type":"host-response","id":{},"ok":1,"result":5}})", "",
       false, Value(), "The desktop action failed."},
      {"error not a string",
       R"({{"v":1,"type":"host-response","id":{},"ok":false,"error":{{"why":"x"}}}})", "", false,
       Value(), "The desktop action failed."},
      {"a body without text true is ignored",
       R"({{"v":1,"type":"host-response","id":{},"ok":true,"result":[1]}})", "stray", true,
       json("[1]"), ""},
  };
  for (const auto& c : raw_cases) {
    SCOPED_TRACE(c.name);
    host().reply_to("e2e_raw", HostReply::hold());
    auto id = host().request("e2e_ask_host", ask_args("e2e_raw", Value::object(), 10'000));
    ASSERT_OK(id);
    auto asked = host().wait_host_request("e2e_raw");
    ASSERT_OK(asked);
    ASSERT_OK(host().send_text(fmt::format(fmt::runtime(c.message), asked->id), c.body));
    auto response = host().wait_response(*id);
    ASSERT_OK(response);
    EXPECT_EQ(response->ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(response->result, c.result);
    } else {
      EXPECT_EQ(response->error, c.error);
    }
  }
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, HostRequestTimedOutIsCancelled) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  host().reply_to("e2e_slow", HostReply::hold());
  auto id = host().request("e2e_ask_host", ask_args("e2e_slow", Value::object(), 300));
  ASSERT_OK(id);
  auto asked = host().wait_host_request("e2e_slow");
  ASSERT_OK(asked);
  auto response = host().wait_response(*id);
  ASSERT_OK(response);
  EXPECT_FALSE(response->ok);
  EXPECT_EQ(response->error, "The desktop host did not answer e2e_slow.");
  // The host cancel came before the response, naming the request given up.
  ASSERT_EQ(host().host_cancels().size(), 1u);
  EXPECT_EQ(host().host_cancels()[0], asked->id);
  auto cancel = std::find_if(host().frames().begin(), host().frames().end(),
                             [](const Incoming& f) { return f.type == "host-cancel"; });
  ASSERT_NE(cancel, host().frames().end());
  EXPECT_EQ(cancel->json_text, fmt::format(R"({{"v":1,"type":"host-cancel","id":{}}})", asked->id));
  EXPECT_LT(cancel - host().frames().begin(),
            static_cast<std::ptrdiff_t>(host().frames().size()) - 1);

  // An answer after the time-out is ignored and does not disturb the next ask.
  ASSERT_OK(host().answer(asked->id, HostReply::result(Value("too late"))));
  host().reply_to("e2e_next", HostReply::result(Value("on time")));
  auto next = host().call("e2e_ask_host", ask_args("e2e_next", Value::object(), 10'000));
  ASSERT_OK(next);
  EXPECT_EQ(next->result, Value("on time"));
  EXPECT_EQ(host().host_requests().back().id, asked->id + 1);

  // A budget of zero writes the request and at once gives up.
  auto zero = host().call("e2e_ask_host", ask_args("e2e_zero", Value::object(), 0));
  ASSERT_OK(zero);
  EXPECT_EQ(zero->error, "The desktop host did not answer e2e_zero.");
  EXPECT_EQ(host().host_requests().back().command, "e2e_zero");
  EXPECT_EQ(host().host_cancels().back(), host().host_requests().back().id);
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, HostResponsesThatMatchNothingAreIgnored) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  for (std::string_view text : {
           R"({"v":1,"type":"host-response","id":999,"ok":true,"result":1})",
           R"({"v":1,"type":"host-response","ok":true,"result":1})",
           R"({"v":1,"type":"host-response","id":"1","ok":true,"result":1})",
           R"({"v":1,"type":"host-response","id":-1,"ok":true})",
       }) {
    ASSERT_OK(host().send_text(text));
  }
  // The next ask is id 1 and gets its own answer, delivered once.
  host().reply_to("e2e_after", HostReply::hold());
  auto id = host().request("e2e_ask_host", ask_args("e2e_after", Value::object(), 10'000));
  ASSERT_OK(id);
  auto asked = host().wait_host_request("e2e_after");
  ASSERT_OK(asked);
  EXPECT_EQ(asked->id, 1u);
  ASSERT_OK(host().answer(1, HostReply::result(Value("first"))));
  ASSERT_OK(host().answer(1, HostReply::result(Value("second"))));
  auto response = host().wait_response(*id);
  ASSERT_OK(response);
  EXPECT_EQ(response->result, Value("first"));
  auto after = host().call("close_project");
  ASSERT_OK(after);
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, AskArgumentsAreRead) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    std::string args;
    std::string error_prefix;
  } cases[] = {
      {R"({"args":{},"budgetMs":10})", "Invalid command: "},
      {R"({"command":5,"budgetMs":10})", "Invalid command: "},
      {R"({"command":"x"})", "Invalid budgetMs: "},
      {R"({"command":"x","budgetMs":-1})", "Invalid budgetMs: "},
      {R"({"command":"x","budgetMs":1.5})", "Invalid budgetMs: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto response = host().call("e2e_ask_host", json(c.args));
    ASSERT_OK(response);
    EXPECT_TRUE(response->error.starts_with(c.error_prefix)) << response->error;
  }
  EXPECT_TRUE(host().host_requests().empty());
  host().close_stdin();
  expect_end(0, "");
}

// ---------------------------------------------------------------------------------------
// The 64 KiB rule

// A JSON string whose text (quotes included) is `text_size` bytes.
std::string string_of_text_size(std::size_t text_size) {
  std::string s(text_size - 2, 'a');
  for (std::size_t i = 0; i < s.size(); i += 97) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

TEST_F(BackendE2e, LargeResultsTravelInTheBody) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  for (std::size_t size : {kInlineLimit - 1, kInlineLimit, kInlineLimit + 1, 1'000'000ul}) {
    SCOPED_TRACE(size);
    const std::string s = string_of_text_size(size);
    host().reply_to("e2e_big", HostReply::result(Value(s)));
    auto response = host().call("e2e_ask_host", ask_args("e2e_big", Value::object(), 10'000));
    ASSERT_OK(response);
    ASSERT_TRUE(response->ok) << response->error;
    EXPECT_EQ(response->result, Value(s));
    const std::string quoted = compact(Value(s));
    ASSERT_EQ(quoted.size(), size);
    if (size < kInlineLimit) {
      EXPECT_FALSE(response->in_body);
      EXPECT_EQ(response->frame.json_text,
                fmt::format(R"({{"v":1,"type":"response","id":{},"ok":true,"result":{}}})",
                            response->id, quoted));
      EXPECT_TRUE(response->frame.body.empty());
    } else {
      EXPECT_TRUE(response->in_body);
      EXPECT_EQ(response->frame.json_text,
                fmt::format(R"({{"v":1,"type":"response","id":{},"ok":true,"json":true}})",
                            response->id));
      EXPECT_EQ(response->frame.body, quoted);
    }
  }
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, LargeTextFromTheHostAndLargeArgumentsToIt) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  // Host to engine: a large answer in the body as text.
  const std::string text(300'000, 't');
  host().reply_to("e2e_text", HostReply::text_body(text));
  auto response = host().call("e2e_ask_host", ask_args("e2e_text", Value::object(), 10'000));
  ASSERT_OK(response);
  EXPECT_TRUE(response->in_body);
  EXPECT_EQ(response->result, Value(text));

  // Engine to host: host request arguments always travel inline, whatever their size.
  const std::string large(200'000, 'q');
  host().reply_to("e2e_args", HostReply::result(Value(true)));
  auto args = Value::object();
  args.set("blob", large);
  auto asked = host().call("e2e_ask_host", ask_args("e2e_args", args, 10'000));
  ASSERT_OK(asked);
  EXPECT_EQ(asked->result, Value(true));
  const HostRequest& request = host().host_requests().back();
  EXPECT_TRUE(request.frame.body.empty());
  EXPECT_EQ(request.args, args);
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, AResponseOverTheFrameLimitIsRefusedForItsId) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  // A text answer of the largest body a frame carries makes a result text two bytes
  // over the limit once quoted.
  host().reply_to("e2e_huge", HostReply::text_body(std::string(kFrameLimit, 'h')));
  auto response = host().call("e2e_ask_host", ask_args("e2e_huge", Value::object(), 60'000));
  ASSERT_OK(response);
  EXPECT_FALSE(response->ok);
  EXPECT_EQ(response->error, "The native response exceeds the transport size limit.");
  // The connection stays up.
  auto after = host().call("close_project");
  ASSERT_OK(after);
  EXPECT_TRUE(after->ok);
  host().close_stdin();
  expect_end(0, "");
}

// ---------------------------------------------------------------------------------------
// Lanes

TEST_F(BackendE2e, AFullDefaultLaneAnswersBusy) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  auto [held, asked] = hold_default_lane();
  ASSERT_FALSE(HasFatalFailure());
  // The worker is inside the held request: 256 more fill the queue.
  std::vector<std::uint64_t> queued;
  for (int i = 0; i < 256; ++i) {
    auto id = host().request(fmt::format("queued_unknown_{}", i));
    ASSERT_OK(id);
    queued.push_back(*id);
  }
  // One more is busy at once, while the worker is still held.
  auto busy = host().call("queued_one_too_many", Value::object(), Millis(10'000));
  ASSERT_OK(busy);
  EXPECT_EQ(busy->frame.json_text,
            fmt::format(R"({{"v":1,"type":"response","id":{},"ok":false,"error":"{}"}})", busy->id,
                        kBusy));
  // So is anything else for the default lane; one without a usable id is dropped.
  ASSERT_OK(host().send_text(request_text("", "close_project")));
  auto busy_too = host().call("close_project", Value::object(), Millis(10'000));
  ASSERT_OK(busy_too);
  EXPECT_EQ(busy_too->error, kBusy);
  // The reader answers the host's answers to its own queries itself, full lanes or not.
  auto on_reader = host().call("answer_canvas_map", Value::object(), Millis(10'000));
  ASSERT_OK(on_reader);
  EXPECT_NE(on_reader->error, kBusy);
  EXPECT_FALSE(host().answered(held));

  // Let the worker go: the held request, then the queue in order.
  ASSERT_OK(host().answer(asked, HostReply::result(Value("released"))));
  auto released = host().wait_response(held);
  ASSERT_OK(released);
  EXPECT_EQ(released->result, Value("released"));
  for (int i = 0; i < 256; ++i) {
    auto response = host().wait_response(queued[i]);
    ASSERT_OK(response);
    EXPECT_EQ(response->error, fmt::format("Unknown backend command: queued_unknown_{}", i));
  }
  std::vector<std::uint64_t> order;
  for (const auto& f : host().frames()) {
    if (f.type == "response") order.push_back(*f.message.find("id")->as_u64());
  }
  std::vector<std::uint64_t> tail(order.end() - 256, order.end());
  EXPECT_EQ(tail, queued);
  host().close_stdin();
  expect_end(0, "");
}

TEST_F(BackendE2e, OtherLanesAndOwnThreadsRunWhileTheDefaultLaneIsHeld) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  auto [held, asked] = hold_default_lane();
  ASSERT_FALSE(HasFatalFailure());
  // Each of these runs on another lane or a thread of its own, so it is answered while
  // the default lane's worker is held.
  const struct {
    std::string command;
    std::string args;
  } elsewhere[] = {
      {"resource", R"({"url":"nolda-resource://x"})"},
      {"load_board_preview", "{}"},
      {"store_board_preview", "{}"},
      {"store_publication_cover", "{}"},
      {"compile_page", "{}"},
      {"open_live_page", "{}"},
      {"animation_options", R"({"request":{"action":"draw"}})"},
      {"motion_preview", "{}"},
      {"kit_plan", "{}"},
      {"share_plan", "{}"},
      {"asset_uses", "{}"},
      {"admit_remote", R"({"url":"https://example.com/"})"},
      {"share_prepare", "{}"},
      {"brief_progress", "{}"},
      {"unpack_link_copy", "{}"},
      {"export_design_pdf", "{}"},
      {"system_value_reach", "{}"},
      {"read_project_untouched", R"({"root":"/tmp"})"},
      {"answer_canvas_map", "{}"},
      {"answer_computed_query", "{}"},
  };
  for (const auto& c : elsewhere) {
    SCOPED_TRACE(c.command);
    auto response = host().call(c.command, json(c.args), Millis(10'000));
    ASSERT_OK(response);
    EXPECT_NE(response->error, kBusy);
  }
  // These wait for the default lane.
  std::vector<std::uint64_t> waiting;
  for (std::string_view args : {R"({"request":{"action":"look"}})", R"({"request":{}})", "{}",
                                R"({"request":{"action":["draw"]}})"}) {
    auto id = host().request("animation_options", json(args));
    ASSERT_OK(id);
    waiting.push_back(*id);
  }
  auto id = host().request("focus");
  ASSERT_OK(id);
  waiting.push_back(*id);
  ASSERT_OK(host().drain_for(Millis(300)));
  for (auto w : waiting) EXPECT_FALSE(host().answered(w)) << w;
  ASSERT_OK(host().answer(asked, HostReply::no_result()));
  ASSERT_OK(host().wait_response(held));
  for (auto w : waiting) EXPECT_OK(host().wait_response(w));
  host().close_stdin();
  expect_end(0, "");
}

// ---------------------------------------------------------------------------------------
// Platform capabilities

constexpr std::string_view kCapabilityKeys[] = {"closedShadowDom",
                                                "backdropFilterUnprefixed",
                                                "cssWherePseudo",
                                                "customProtocolFetch",
                                                "cspEvalBlocked",
                                                "navigationCancellable",
                                                "permissionMediaDeniable",
                                                "permissionClipboardDeniable",
                                                "permissionGeolocationDeniable"};

Value report_of(std::string_view all, std::string_view key = {}, std::string_view word = {}) {
  Value report = Value::object();
  for (auto k : kCapabilityKeys) report.set(k, k == key ? word : all);
  Value args = Value::object();
  args.set("report", std::move(report));
  return args;
}

std::vector<std::string> keys_of(const Value& object) {
  std::vector<std::string> keys;
  if (const auto* o = object.as_object()) {
    for (const auto& m : *o) keys.push_back(m.key);
  }
  return keys;
}

TEST_F(BackendE2e, PlatformCapabilitiesRoundTrip) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<std::string> all_keys(std::begin(kCapabilityKeys), std::end(kCapabilityKeys));

  // Nine "holds": nine supported entries, observed, keys in the fixed order.
  auto holds = host().call("report_platform_capabilities", report_of("holds"));
  ASSERT_OK(holds);
  ASSERT_TRUE(holds->ok) << holds->error;
  std::string expected = "{";
  for (auto k : kCapabilityKeys) {
    if (expected.size() > 1) expected += ',';
    expected += fmt::format(R"("{}":{{"status":"supported","source":"observed"}})", k);
  }
  expected += "}";
  EXPECT_EQ(compact(holds->result), expected);
  EXPECT_EQ(holds->frame.json_text,
            fmt::format(R"({{"v":1,"type":"response","id":{},"ok":true,"result":{}}})", holds->id,
                        expected));

  // "fails": unsupported with the capability's name and a sentence.
  auto fails = host().call("report_platform_capabilities",
                           report_of("holds", "customProtocolFetch", "fails"));
  ASSERT_OK(fails);
  ASSERT_TRUE(fails->ok) << fails->error;
  EXPECT_EQ(keys_of(fails->result), all_keys);
  const Value* entry = fails->result.find("customProtocolFetch");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(keys_of(*entry), (std::vector<std::string>{"status", "name", "note", "source"}));
  EXPECT_EQ(*entry->find("status"), Value("unsupported"));
  EXPECT_EQ(*entry->find("name"), Value("custom-protocol-fetch"));
  EXPECT_FALSE(entry->find("note")->as_string().value_or("").empty());
  EXPECT_EQ(*entry->find("source"), Value("observed"));

  // "fails" for a capability whose sentence is quoted exactly.
  auto csp =
      host().call("report_platform_capabilities", report_of("holds", "cspEvalBlocked", "fails"));
  ASSERT_OK(csp);
  EXPECT_EQ(
      compact(*csp->result.find("cspEvalBlocked")),
      R"({"status":"unsupported","name":"csp-eval-blocked","note":"The active policy did )"
      R"(not block eval, so script execution is not contained by CSP.","source":"observed"})");

  // "indeterminate": runtime-limited with the unproven sentence naming the capability.
  auto unproven = host().call("report_platform_capabilities",
                              report_of("holds", "cssWherePseudo", "indeterminate"));
  ASSERT_OK(unproven);
  EXPECT_EQ(compact(*unproven->result.find("cssWherePseudo")),
            R"({"status":"runtimeLimited","name":"css-where-pseudo","note":"No definitive answer )"
            R"(within the probe budget, so `css-where-pseudo` is unproven rather than assumed.",)"
            R"("source":"observed"})");

  // "unobservable" everywhere: the expectations, all from source expected; the same twice.
  auto expected_only = host().call("report_platform_capabilities", report_of("unobservable"));
  ASSERT_OK(expected_only);
  ASSERT_TRUE(expected_only->ok) << expected_only->error;
  EXPECT_EQ(keys_of(expected_only->result), all_keys);
  for (auto k : kCapabilityKeys) {
    SCOPED_TRACE(k);
    const Value* e = expected_only->result.find(k);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(*e->find("source"), Value("expected"));
    auto status = e->find("status")->as_string().value_or("");
    EXPECT_TRUE(status == "supported" || status == "unsupported" || status == "runtimeLimited")
        << status;
    EXPECT_EQ(e->find("name") != nullptr, status != "supported");
  }
  auto again = host().call("report_platform_capabilities", report_of("unobservable"));
  ASSERT_OK(again);
  EXPECT_EQ(again->result, expected_only->result);

  // A report the reader refuses names the key `report`; the handler does not run.
  for (std::string_view args : {
           "{}",
           R"({"report":null})",
           R"({"report":{"closedShadowDom":"holds"}})",
       }) {
    SCOPED_TRACE(args);
    auto refused = host().call("report_platform_capabilities", json(args));
    ASSERT_OK(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_TRUE(refused->error.starts_with("Invalid report: ")) << refused->error;
  }
  auto bad_word = host().call("report_platform_capabilities",
                              report_of("holds", "navigationCancellable", "Holds"));
  ASSERT_OK(bad_word);
  EXPECT_TRUE(bad_word->error.starts_with("Invalid report: ")) << bad_word->error;
  host().close_stdin();
  expect_end(0, "");
}

}  // namespace
}  // namespace nolda_e2e
