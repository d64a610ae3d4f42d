#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "nolda-app/application/capabilities.hpp"
#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/host.hpp"
#include "nolda-app/backend/host_call.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda-app/motion/motion.hpp"
#include "nolda-app/server/run.hpp"
#include "nolda-app/server/serve.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::server {
namespace {

using backend::Connection;
using backend::fd_source;
using backend::Frame;
using backend::frame_header;
using backend::FrameReader;
using backend::Host;
using backend::HostAnswer;
using backend::kFrameLimit;
using backend::kInlinePayloadLimit;
using backend::NativeCanvas;
using backend::Request;
using backend::ServerFailure;
using nolda::json::Value;
using namespace std::chrono_literals;

constexpr std::string_view kDisconnected = "The desktop host disconnected.";

Value parse(std::string_view text) {
  auto value = nolda::json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : Value();
}

std::string compact(nolda::json::View value) {
  auto text = nolda::json::to_compact(value);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

std::string frame_bytes(std::string_view json, std::string_view body = {}) {
  std::string out = frame_header(static_cast<std::uint32_t>(json.size()),
                                 static_cast<std::uint32_t>(body.size()));
  out += json;
  out += body;
  return out;
}

void write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nolda-backend-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The host's end of the engine's standard output: a pipe whose frames a background
// thread reads as they come, so that the engine never blocks on a full pipe.
class HostSide {
 public:
  HostSide() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    reader_ = std::thread([this] {
      FrameReader reader(fd_source(read_fd_));
      for (;;) {
        auto frame = reader.next();
        if (!frame || !frame->has_value()) break;
        (void)frames_.send(std::move(**frame));
      }
      frames_.close();
    });
  }
  ~HostSide() {
    close_engine_end();
    reader_.join();
    ::close(read_fd_);
  }

  // Where the engine writes.
  int engine_fd() const { return write_fd_; }
  // Ends the engine's output; the frames written so far can still be taken.
  void close_engine_end() {
    if (write_fd_ >= 0) ::close(write_fd_);
    write_fd_ = -1;
  }

  // The next frame the engine wrote, waiting up to `timeout`.
  std::optional<Frame> next(std::chrono::milliseconds timeout = 10s) {
    auto frame = frames_.receive_for(timeout);
    if (!frame) return std::nullopt;
    return std::move(*frame);
  }
  // True when nothing arrives within `wait`.
  bool quiet(std::chrono::milliseconds wait = 100ms) {
    return !frames_.receive_for(wait).has_value();
  }
  // Every frame until the engine's end is closed.
  std::vector<Frame> rest() {
    std::vector<Frame> out;
    while (auto frame = frames_.receive()) out.push_back(std::move(*frame));
    return out;
  }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  nolda::Channel<Frame> frames_;
  std::thread reader_;
};

// A Host writing into a HostSide.
struct Engine {
  HostSide host_side;
  std::shared_ptr<Connection> connection = std::make_shared<Connection>(host_side.engine_fd());
  std::shared_ptr<NativeCanvas> canvas = std::make_shared<NativeCanvas>();
  Host host{connection, canvas};
};

// Redirects standard error into a pipe for the lifetime of the capture.
class StderrCapture {
 public:
  StderrCapture() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_fd_ = fds[0];
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::close(fds[1]);
  }
  ~StderrCapture() { finish(); }
  std::string finish() {
    if (saved_ < 0) return text_;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(read_fd_, buffer, sizeof buffer)) > 0) text_.append(buffer, n);
    ::close(read_fd_);
    return text_;
  }

 private:
  int read_fd_ = -1;
  int saved_ = -1;
  std::string text_;
};

Frame frame(std::string_view json, std::string body = {}) {
  return Frame{nolda::json::Document::parse(std::string(json)).value(), std::move(body)};
}

// A request as the reader reads it from its frame.
Request request(std::string_view json, std::string body = {}) {
  return backend::read_request(frame(json, std::move(body)));
}

// ---------------------------------------------------------------------------------------
// Writing frames

TEST(BackendHostWriting, WritesOneWholeFrame) {
  Engine engine;
  ASSERT_TRUE(engine.host.send_bytes(R"({"v":1,"type":"event"})", std::string_view("\0\1\2", 3)));
  ASSERT_TRUE(engine.host.send(parse(R"({"v":1,"type":"response","id":3,"ok":true})")));
  auto first = engine.host_side.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(compact(first->message()), R"({"v":1,"type":"event"})");
  EXPECT_EQ(first->body, std::string("\0\1\2", 3));
  auto second = engine.host_side.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(compact(second->message()), R"({"v":1,"type":"response","id":3,"ok":true})");
  EXPECT_EQ(second->body, "");
}

TEST(BackendHostWriting, PartsOverTheLimitAreRefusedWhole) {
  Engine engine;
  const std::string big(kFrameLimit + 1, ' ');
  auto body = backend::write_frame(*engine.connection, "{}", big);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind, ServerFailure::FrameTooLarge);
  EXPECT_EQ(body.error().to_string(), "Frame exceeds backend limits");
  auto json = engine.host.send_bytes(big, "");
  ASSERT_FALSE(json);
  EXPECT_EQ(json.error().to_string(), "Frame exceeds backend limits");
  EXPECT_TRUE(engine.host_side.quiet());
  // A body of exactly the limit goes out.
  const std::string limit(kFrameLimit, 'b');
  ASSERT_TRUE(engine.host.send_bytes("{}", limit));
  auto frame = engine.host_side.next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->body.size(), kFrameLimit);
}

TEST(BackendHostWriting, AValueThatCannotBeWrittenIsAnErrorNotNull) {
  Engine engine;
  Value message = parse(R"({"v":1,"type":"event","event":"nolda://assets"})");
  message.set("payload", std::numeric_limits<double>::quiet_NaN());
  auto sent = engine.host.send(message);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().to_string(),
            "cannot write the number NaN as JSON: JSON numbers must be finite");
  EXPECT_TRUE(engine.host_side.quiet());
}

TEST(BackendHostWriting, FramesOfManyThreadsNeverInterleave) {
  Engine engine;
  constexpr int kThreads = 6;
  constexpr int kFrames = 40;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kFrames; ++i) {
          // Some bodies are larger than a pipe holds, so writes come in pieces.
          std::string body(static_cast<std::size_t>((i % 5) * 40'000 + t),
                           static_cast<char>('a' + t));
          std::string json = fmt::format(R"({{"t":{},"i":{},"n":{}}})", t, i, body.size());
          EXPECT_TRUE(engine.host.send_bytes(json, body));
        }
      });
    }
  }
  std::vector<int> next(kThreads, 0);
  for (int n = 0; n < kThreads * kFrames; ++n) {
    auto frame = engine.host_side.next();
    ASSERT_TRUE(frame);
    auto t = static_cast<int>(*frame->message().find("t")->as_u64());
    auto i = static_cast<int>(*frame->message().find("i")->as_u64());
    EXPECT_EQ(i, next[t]++) << "frames of one thread keep their order";
    EXPECT_EQ(frame->body.size(), *frame->message().find("n")->as_u64());
    EXPECT_EQ(frame->body.find_first_not_of(static_cast<char>('a' + t)), std::string::npos);
  }
}

TEST(BackendHostWriting, NothingIsWrittenOnceTheHostIsGone) {
  Engine engine;
  EXPECT_FALSE(engine.host.disconnected());
  engine.host.disconnect();
  EXPECT_TRUE(engine.host.disconnected());
  auto bytes = engine.host.send_bytes("{}", "");
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().to_string(), kDisconnected);
  auto sent = backend::send_frame(*engine.connection, "{}", "");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind, ServerFailure::HostDisconnected);
  EXPECT_TRUE(engine.host_side.quiet());
  // The engine's last frame is written past the mark.
  ASSERT_TRUE(backend::write_frame(*engine.connection, R"({"last":true})", ""));
  EXPECT_TRUE(engine.host_side.next());
}

TEST(BackendHostWriting, WriteErrorsCarryTheSystemsText) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  Connection connection(fds[1]);
  auto written = backend::write_frame(connection, "{}", "");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, ServerFailure::Io);
  EXPECT_EQ(written.error().to_string(), "Broken pipe");
  ::close(fds[1]);
}

// ---------------------------------------------------------------------------------------
// Disconnecting and host answers

TEST(BackendHostDisconnect, FailsEveryPendingAskAtOnce) {
  Engine engine;
  std::vector<nolda::ReplyReceiver<HostAnswer>> askers;
  for (std::uint64_t id = 1; id <= 3; ++id) {
    auto [sender, receiver] = nolda::make_reply<HostAnswer>();
    engine.connection->pending.lock()->emplace(id, std::move(sender));
    askers.push_back(std::move(receiver));
  }
  // An asker that has already gone is skipped.
  askers.erase(askers.begin());

  engine.host.disconnect();
  EXPECT_TRUE(engine.connection->pending.lock()->empty());
  for (auto& asker : askers) {
    auto answer = asker.try_receive();
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().to_string(), kDisconnected);
  }
  engine.host.disconnect();
  EXPECT_TRUE(engine.host.disconnected());
}

TEST(BackendAnswerHost, ConvertsTheHostsAnswer) {
  struct Case {
    const char* json;
    std::string body;
    std::optional<std::string> value;  // the answer's compact text
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {R"({"ok":true,"result":{"a":[1,2]}})", "", R"({"a":[1,2]})", {}},
      {R"({"ok":true})", "", "null", {}},
      {R"({"ok":true,"text":true})", "caf\xc3\xa9 \"x\"", R"("café \"x\"")", {}},
      {R"({"ok":true,"text":true,"result":5})", "body wins", R"("body wins")", {}},
      {R"({"ok":true,"text":true})", "", R"("")", {}},
      {R"({"ok":true,"text":true})",
       "bad \xc3(",
       {},
       "The desktop host answered text that is not UTF-8."},
      {R"({"ok":true,"text":true})",
       "\xed\xa0\x80",
       {},
       "The desktop host answered text that is not UTF-8."},
      {R"({"ok":true,"text":"yes","result":1})", "x", "1", {}},
      {R"({"ok":false,"text":true,"error":"No window."})", "ignored", {}, "No window."},
      {R"({"ok":false,"text":true})", "ignored", {}, "The desktop action failed."},
      {R"({"ok":false,"error":7})", "", {}, "The desktop action failed."},
      {R"({"ok":"true","result":1})", "", {}, "The desktop action failed."},
      {R"({"result":1,"error":"Gone."})", "", {}, "Gone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    HostAnswer answer = backend::host_answer_of(frame(c.json, c.body));
    if (c.value) {
      ASSERT_TRUE(answer);
      EXPECT_EQ(compact(*answer), *c.value);
    } else {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().to_string(), *c.error);
    }
  }
}

TEST(BackendAnswerHost, DeliversOnceToTheAskerOfThatId) {
  Connection connection(-1);
  auto [sender5, receiver5] = nolda::make_reply<HostAnswer>();
  auto [sender6, receiver6] = nolda::make_reply<HostAnswer>();
  connection.pending.lock()->emplace(5, std::move(sender5));
  connection.pending.lock()->emplace(6, std::move(sender6));

  // Unusable and unknown ids change nothing.
  for (const char* json :
       {R"({"ok":true,"result":1})", R"({"id":-5,"ok":true})", R"({"id":5.0,"ok":true})",
        R"({"id":"5","ok":true})", R"({"id":7,"ok":true})"}) {
    SCOPED_TRACE(json);
    backend::answer_host(connection, frame(json));
    EXPECT_EQ(connection.pending.lock()->size(), 2u);
  }

  backend::answer_host(connection,
                       frame(R"({"v":1,"type":"host-response","id":6,"ok":true,"result":"six"})"));
  backend::answer_host(
      connection, frame(R"({"v":1,"type":"host-response","id":6,"ok":true,"result":"again"})"));
  EXPECT_EQ(connection.pending.lock()->size(), 1u);
  auto six = receiver6.try_receive();
  ASSERT_TRUE(six && *six);
  EXPECT_EQ(compact(**six), R"("six")");
  EXPECT_FALSE(receiver5.try_receive());

  // An asker that gave up: the answer is dropped quietly.
  { auto gone = std::move(receiver5); }
  backend::answer_host(connection, frame(R"({"id":5,"ok":true})"));
  EXPECT_TRUE(connection.pending.lock()->empty());
}

// ---------------------------------------------------------------------------------------
// The data folder and start-up

TEST(BackendInstallDir, NamesTheDataFolder) {
  struct Case {
    const char* app_data_dir;
    const char* xdg_data_home;
    const char* home;
    const char* want;  // null: no folder can be named
  };
  const Case cases[] = {
      {"/data/nolda", "/xdg", "/home/ada", "/data/nolda"},
      {"relative/dir", nullptr, nullptr, "relative/dir"},
      {"", "/xdg", "/home/ada", "/xdg/Nolda"},
      {"", nullptr, "/home/ada", "/home/ada/.local/share/Nolda"},
      {nullptr, "", "/home/ada", "/home/ada/.local/share/Nolda"},
      {nullptr, "relative/xdg", "/home/ada", "/home/ada/.local/share/Nolda"},
      {nullptr, "/xdg", nullptr, "/xdg/Nolda"},
      {"", "", "", nullptr},
      {nullptr, nullptr, nullptr, nullptr},
      {"", "relative/xdg", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.app_data_dir ? c.app_data_dir : "(unset)") << " | "
                                    << (c.xdg_data_home ? c.xdg_data_home : "(unset)") << " | "
                                    << (c.home ? c.home : "(unset)"));
    auto dir = backend::install_dir_for(c.app_data_dir, c.xdg_data_home, c.home);
    if (c.want != nullptr) {
      ASSERT_TRUE(dir);
      EXPECT_EQ(dir->string(), c.want);
    } else {
      ASSERT_FALSE(dir);
      EXPECT_EQ(dir.error().to_string(), "The application data directory is unavailable.");
    }
  }
}

TEST(BackendInstallDir, ReadsTheEnvironment) {
  Engine engine;
  {
    ScopedEnv app("NOLDA_APP_DATA_DIR", "/somewhere/else");
    auto dir = engine.host.install_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->string(), "/somewhere/else");
  }
  {
    // An empty override is unset, never the working folder.
    ScopedEnv app("NOLDA_APP_DATA_DIR", "");
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/grace");
    auto dir = engine.host.install_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->string(), "/home/grace/.local/share/Nolda");
  }
}

TEST(BackendInitialize, CreatesTheDataFolder) {
  TempDir temp;
  Engine engine;
  const std::filesystem::path folder = temp.path() / "deep" / "er" / "Nolda";
  ScopedEnv app("NOLDA_APP_DATA_DIR", folder.c_str());
  ASSERT_TRUE(initialize(engine.host));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // Already there: fine.
  EXPECT_TRUE(initialize(engine.host));
}

TEST(BackendInitialize, FailsWithASentence) {
  TempDir temp;
  Engine engine;
  {
    ScopedEnv app("NOLDA_APP_DATA_DIR", "");
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    auto started = initialize(engine.host);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().to_string(), "The application data directory is unavailable.");
  }
  {
    const std::filesystem::path file = temp.path() / "a-file";
    std::ofstream(file) << "x";
    for (const std::filesystem::path& folder : {file, file / "below"}) {
      SCOPED_TRACE(folder);
      ScopedEnv app("NOLDA_APP_DATA_DIR", folder.c_str());
      auto started = initialize(engine.host);
      ASSERT_FALSE(started);
      EXPECT_THAT(started.error().to_string(),
                  testing::StartsWith("The application data directory " + folder.string() +
                                      " could not be created: "));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Responses

TEST(BackendRespond, RequestsWithoutAUsableIdAreNotRun) {
  Engine engine;
  for (const char* id :
       {"", R"(,"id":-1)", R"(,"id":7.0)", R"(,"id":1.5)", R"(,"id":"7")", R"(,"id":null)"}) {
    SCOPED_TRACE(id);
    respond(engine.host,
            request(fmt::format(R"({{"v":1,"type":"request"{},"command":"nope"}})", id)));
  }
  EXPECT_TRUE(engine.host_side.quiet());
}

TEST(BackendRespond, AnswersTheDispatchersSentence) {
  Engine engine;
  respond(engine.host, request(R"({"v":1,"type":"request","id":12,"command":"nope"})"));
  respond(engine.host, request(R"({"v":1,"type":"request","id":18446744073709551615,"args":{}})"));
  auto first = engine.host_side.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(
      compact(first->message()),
      R"({"v":1,"type":"response","id":12,"ok":false,"error":"Unknown backend command: nope"})");
  EXPECT_EQ(first->body, "");
  auto second = engine.host_side.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(
      compact(second->message()),
      R"({"v":1,"type":"response","id":18446744073709551615,"ok":false,"error":"Missing command"})");
}

TEST(BackendRespond, AFailedWriteIsReportedAndEndsTheConnection) {
  Engine engine;
  engine.host.disconnect();
  StderrCapture capture;
  respond(engine.host, request(R"({"v":1,"type":"request","id":1,"command":"nope"})"));
  EXPECT_EQ(capture.finish(), "Backend response failed: The desktop host disconnected.\n");
  EXPECT_TRUE(engine.host_side.quiet());
}

TEST(BackendRespond, AnOsWriteFailureMarksTheHostGone) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  auto connection = std::make_shared<Connection>(fds[1]);
  Host host(connection, std::make_shared<NativeCanvas>());
  StderrCapture capture;
  respond(host, request(R"({"v":1,"type":"request","id":1,"command":"nope"})"));
  EXPECT_EQ(capture.finish(), "Backend response failed: Broken pipe\n");
  EXPECT_TRUE(host.disconnected());
  ::close(fds[1]);
}

// ---------------------------------------------------------------------------------------
// Lanes

TEST(BackendLanes, AFullLaneAnswersBusyAtOnce) {
  Engine engine;
  // A lane without workers keeps what it is given until it is full.
  Lane lane{nolda::Channel<Request>::bounded(2)};
  enqueue(engine.host, lane, request(R"({"v":1,"type":"request","id":1,"command":"focus"})"));
  enqueue(engine.host, lane, request(R"({"v":1,"type":"request","id":2,"command":"focus"})"));
  EXPECT_TRUE(engine.host_side.quiet(50ms));
  enqueue(engine.host, lane, request(R"({"v":1,"type":"request","id":3,"command":"focus"})"));
  auto busy = engine.host_side.next();
  ASSERT_TRUE(busy);
  EXPECT_EQ(
      compact(busy->message()),
      R"({"v":1,"type":"response","id":3,"ok":false,"error":"The native engine is busy. Try again."})");
  // Without a usable id the frame is dropped silently.
  enqueue(engine.host, lane, request(R"({"v":1,"type":"request","command":"focus"})"));
  enqueue(engine.host, lane, request(R"({"v":1,"type":"request","id":-4,"command":"focus"})"));
  EXPECT_TRUE(engine.host_side.quiet());
  EXPECT_EQ(lane.queue.size(), 2u);
}

TEST(BackendLanes, WorkersAnswerInOrder) {
  Engine engine;
  Pool lane = pool(engine.host, 1, 256);
  for (int id = 1; id <= 20; ++id)
    enqueue(
        engine.host, lane.lane,
        request(fmt::format(R"({{"v":1,"type":"request","id":{},"command":"nope{}"}})", id, id)));
  for (std::uint64_t id = 1; id <= 20; ++id) {
    auto frame = engine.host_side.next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->message().find("id")->as_u64(), id);
    EXPECT_EQ(*frame->message().find("error")->as_string(),
              fmt::format("Unknown backend command: nope{}", id));
  }
  lane.lane.queue.close();
  for (auto& worker : lane.workers) worker.join();
}

TEST(BackendLanes, ALaneWithoutWorkersIsBusy) {
  Engine engine;
  Pool none = pool(engine.host, 0, 4);
  enqueue(engine.host, none.lane, request(R"({"v":1,"type":"request","id":8,"command":"nope"})"));
  auto busy = engine.host_side.next();
  ASSERT_TRUE(busy);
  EXPECT_EQ(*busy->message().find("error")->as_string(), "The native engine is busy. Try again.");
}

TEST(BackendLanes, WorkersEndOnceTheHostIsGone) {
  Engine engine;
  Pool lane = pool(engine.host, 2, 8);
  engine.host.disconnect();
  // Each worker drops the frame it takes unanswered and ends; the last one closes the lane.
  for (int id = 1; id <= 2; ++id)
    enqueue(engine.host, lane.lane,
            request(fmt::format(R"({{"v":1,"type":"request","id":{},"command":"nope"}})", id)));
  for (auto& worker : lane.workers) worker.join();
  EXPECT_TRUE(lane.lane.queue.is_closed());
  EXPECT_EQ(lane.lane.queue.size(), 0u);
  // From now on frames for the lane are refused at once (and the busy answer is not written).
  enqueue(engine.host, lane.lane, request(R"({"v":1,"type":"request","id":3,"command":"nope"})"));
  EXPECT_TRUE(engine.host_side.quiet());
}

TEST(BackendLanes, CompileLaneSize) {
  const std::pair<long, std::size_t> cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
                                                {4, 2},  {5, 3}, {6, 4}, {7, 4}, {128, 4}};
  for (auto [processors, threads] : cases) {
    SCOPED_TRACE(processors);
    EXPECT_EQ(compile_lane_threads(processors), threads);
  }
}

TEST(BackendThreads, NamesAreCutToWhatLinuxKeeps) {
  const std::pair<std::string, std::string> cases[] = {
      {"nolda-build-hash", "nolda-build-has"},
      {"short", "short"},
      {"exactly-15-byte", "exactly-15-byte"},
      // A two-byte character across the cut is left out whole.
      {"abcdefghijklmn\xc3\xa9xyz", "abcdefghijklmn"},
  };
  for (const auto& [name, kept] : cases) {
    SCOPED_TRACE(name);
    std::string got;
    std::thread([&, name = name] {
      name_this_thread(name);
      char buffer[64] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      got = buffer;
    }).join();
    EXPECT_EQ(got, kept);
  }
}

// ---------------------------------------------------------------------------------------
// The reader loop

// Input frames for `serve`, written into a pipe that is closed at the end.
class InputPipe {
 public:
  InputPipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  ~InputPipe() {
    close_writer();
    ::close(read_fd_);
  }
  void send(std::string_view json, std::string_view body = {}) {
    write_all(write_fd_, frame_bytes(json, body));
  }
  void send_raw(std::string_view bytes) { write_all(write_fd_, bytes); }
  void close_writer() {
    if (write_fd_ >= 0) ::close(write_fd_);
    write_fd_ = -1;
  }
  int read_fd() const { return read_fd_; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

LoopOutcome serve_all(Engine& engine, InputPipe& input, const Lanes& lanes, ThreadList& threads) {
  FrameReader frames(fd_source(input.read_fd()));
  return serve(engine.host, frames, lanes, threads);
}

Lanes idle_lanes() {
  return Lanes{
      Lane{nolda::Channel<Request>::bounded(256)}, Lane{nolda::Channel<Request>::bounded(2048)},
      Lane{nolda::Channel<Request>::bounded(256)}, Lane{nolda::Channel<Request>::bounded(4)}};
}

TEST(BackendServe, EndsAsTheInputSays) {
  struct Case {
    std::string bytes;
    std::string want;  // "end", "shutdown", "shutdown 9" or the sentence
  };
  const Case cases[] = {
      {"", "end"},
      {frame_bytes(R"({"v":1,"type":"request","id":9,"command":"shutdown"})") +
           frame_bytes(R"({"v":1,"type":"request","id":10,"command":"never read"})"),
       "shutdown 9"},
      {frame_bytes(R"({"v":1,"type":"request","command":"shutdown"})"), "shutdown"},
      {frame_bytes(R"({"v":1,"type":"request","id":-9,"command":"shutdown"})"), "shutdown"},
      {frame_bytes(R"({"v":1,"type":"request","id":1})").substr(0, 5),
       "Invalid backend frame: failed to fill whole buffer"},
      {frame_header(0, 0), "Invalid backend frame: Frame exceeds backend limits"},
      {frame_header(5, kFrameLimit + 1), "Invalid backend frame: Frame exceeds backend limits"},
      {frame_bytes("{nope"), "Invalid backend frame: key must be a string at line 1 column 2"},
      {frame_bytes(R"({"v":1.0,"type":"request"})"), "Unsupported backend protocol version."},
      {frame_bytes(R"({"v":1,"type":"response"})"), "Unknown backend frame type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    Engine engine;
    InputPipe input;
    input.send_raw(c.bytes);
    input.close_writer();
    Lanes lanes = idle_lanes();
    ThreadList threads;
    LoopOutcome outcome = serve_all(engine, input, lanes, threads);
    std::string got = std::visit(
        [](const auto& o) -> std::string {
          using T = std::decay_t<decltype(o)>;
          if constexpr (std::is_same_v<T, EndOfInput>) return "end";
          if constexpr (std::is_same_v<T, ShutdownRequested>)
            return o.id ? fmt::format("shutdown {}", *o.id) : "shutdown";
          if constexpr (std::is_same_v<T, ConnectionEnded>) return o.error.to_string();
        },
        outcome);
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(engine.host_side.quiet(20ms));
  }
}

TEST(BackendServe, RoutesRequestsAndDeliversHostResponses) {
  Engine engine;
  InputPipe input;
  auto [sender, receiver] = nolda::make_reply<HostAnswer>();
  engine.connection->pending.lock()->emplace(1, std::move(sender));
  input.send(R"({"v":1,"type":"host-response","id":1,"ok":true,"text":true})", "drawn");
  input.send(R"({"v":1,"type":"request","id":2,"command":"nope"})");
  input.send(R"({"v":1,"type":"request","id":3,"command":5})");
  input.send(R"({"v":1,"type":"request","id":4})");
  input.close_writer();
  Lanes lanes = idle_lanes();
  ThreadList threads;
  EXPECT_TRUE(std::holds_alternative<EndOfInput>(serve_all(engine, input, lanes, threads)));

  auto answer = receiver.try_receive();
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(compact(**answer), R"("drawn")");
  // Unknown commands and requests without a command name go to the default lane.
  EXPECT_EQ(lanes.default_lane.queue.size(), 3u);
  EXPECT_EQ(lanes.resource_lane.queue.size(), 0u);
}

TEST(BackendOwnThreads, StartAndArePruned) {
  Engine engine;
  ThreadList threads;
  for (int id = 1; id <= 3; ++id)
    threads.start_own_thread(
        engine.host,
        request(fmt::format(R"({{"v":1,"type":"request","id":{},"command":"nope"}})", id)));
  std::vector<std::uint64_t> ids;
  for (int n = 0; n < 3; ++n) {
    auto frame = engine.host_side.next();
    ASSERT_TRUE(frame);
    ids.push_back(*frame->message().find("id")->as_u64());
  }
  EXPECT_THAT(ids, testing::UnorderedElementsAre(1u, 2u, 3u));
  for (int tries = 0; tries < 200 && threads.running_own_threads() > 0; ++tries)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(threads.running_own_threads(), 0u);
  threads.join_all();
}

// ---------------------------------------------------------------------------------------
// The whole engine

struct RunResult {
  nolda::Result<void, backend::ServerError> ran;
  std::vector<Frame> frames;
  std::string errors;
};

RunResult run_with(InputPipe& input, const std::function<void(HostSide&)>& drive = {}) {
  HostSide host_side;
  StderrCapture capture;
  nolda::Result<void, backend::ServerError> ran;
  std::thread engine([&] { ran = run_on(input.read_fd(), host_side.engine_fd()); });
  if (drive) drive(host_side);
  engine.join();
  std::string errors = capture.finish();
  host_side.close_engine_end();
  return RunResult{std::move(ran), host_side.rest(), std::move(errors)};
}

TEST(BackendRun, ShutdownIsAnsweredLast) {
  TempDir temp;
  ScopedEnv app("NOLDA_APP_DATA_DIR", (temp.path() / "data").c_str());
  InputPipe input;
  input.send(R"({"v":1,"type":"request","id":1,"command":"nope"})");
  input.send(R"({"v":1,"type":"request","id":9,"command":"shutdown"})");
  // The request before the shutdown may or may not be answered before the host is
  // marked gone; the shutdown answer comes last either way.
  RunResult result = run_with(input);
  ASSERT_TRUE(result.ran) << result.ran.error().to_string();
  ASSERT_FALSE(result.frames.empty());
  EXPECT_EQ(compact(result.frames.back().message()),
            R"({"v":1,"type":"response","id":9,"ok":true,"result":null})");
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "data"));
}

TEST(BackendRun, EndOfInputStopsQuietly) {
  TempDir temp;
  ScopedEnv app("NOLDA_APP_DATA_DIR", temp.path().c_str());
  for (const char* shutdown : {"", R"({"v":1,"type":"request","command":"shutdown"})"}) {
    SCOPED_TRACE(shutdown);
    InputPipe input;
    if (*shutdown) input.send(shutdown);
    input.close_writer();
    RunResult result = run_with(input);
    EXPECT_TRUE(result.ran);
    EXPECT_TRUE(result.frames.empty());
    EXPECT_EQ(result.errors, "");
  }
}

TEST(BackendRun, ABadFrameEndsTheEngineWithItsSentence) {
  TempDir temp;
  ScopedEnv app("NOLDA_APP_DATA_DIR", temp.path().c_str());
  InputPipe input;
  input.send(R"({"v":2,"type":"request","id":1,"command":"shutdown"})");
  input.close_writer();
  RunResult result = run_with(input);
  ASSERT_FALSE(result.ran);
  EXPECT_EQ(result.ran.error().to_string(), "Unsupported backend protocol version.");
  EXPECT_TRUE(result.frames.empty());
}

TEST(BackendRun, NoDataFolderMeansNoStart) {
  ScopedEnv app("NOLDA_APP_DATA_DIR", "");
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", nullptr);
  InputPipe input;
  input.send(R"({"v":1,"type":"request","id":9,"command":"shutdown"})");
  RunResult result = run_with(input);
  ASSERT_FALSE(result.ran);
  EXPECT_EQ(result.ran.error().to_string(), "The application data directory is unavailable.");
  EXPECT_TRUE(result.frames.empty());
}

// ---------------------------------------------------------------------------------------
// Requests that wait for the host, through the end-to-end hook

// The text of a request that makes the engine ask the host `command` and wait for its
// answer, and that request as read.
std::string ask_text(std::uint64_t id, std::string_view command, std::uint64_t budget_ms = 60'000) {
  return fmt::format(
      R"({{"v":1,"type":"request","id":{},"command":"e2e_ask_host","args":{{"command":"{}","budgetMs":{}}}}})",
      id, command, budget_ms);
}
Request ask_request(std::uint64_t id, std::string_view command) {
  return request(ask_text(id, command));
}

// The host's answer `result` to the host request `asked`.
Frame host_response(const Frame& asked, Value result) {
  Value message = Value::object();
  message.set("v", 1);
  message.set("type", "host-response");
  message.set("id", asked.message().find("id")->to_value());
  message.set("ok", true);
  message.set("result", std::move(result));
  return Frame{nolda::json::Document::parse(nolda::json::to_compact(message).value()).value(), {}};
}

bool is_type(const Frame& frame, std::string_view type) {
  const std::optional<nolda::json::View> t = frame.message().find("type");
  return t && t->as_string() == type;
}

TEST(BackendOwnThreads, AtMost64RunAtOnce) {
  ScopedEnv hooks("NOLDA_E2E_HOOKS", "1");
  Engine engine;
  ThreadList threads;
  for (std::uint64_t id = 1; id <= kOwnThreadLimit; ++id)
    threads.start_own_thread(engine.host, ask_request(id, "hold"));
  std::vector<Frame> asked;
  while (asked.size() < kOwnThreadLimit) {
    auto frame = engine.host_side.next();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(is_type(*frame, "host-request")) << compact(frame->message());
    asked.push_back(std::move(*frame));
  }
  EXPECT_EQ(threads.running_own_threads(), kOwnThreadLimit);

  // One more while all 64 wait: busy at once, and nothing is asked for it.
  threads.start_own_thread(engine.host, ask_request(65, "hold"));
  auto busy = engine.host_side.next();
  ASSERT_TRUE(busy);
  EXPECT_EQ(
      compact(busy->message()),
      R"({"v":1,"type":"response","id":65,"ok":false,"error":"The native engine is busy. Try again."})");

  for (const Frame& frame : asked)
    backend::answer_host(*engine.connection, host_response(frame, "done"));
  std::vector<std::uint64_t> answered;
  for (std::size_t n = 0; n < kOwnThreadLimit; ++n) {
    auto frame = engine.host_side.next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(compact(*frame->message().find("result")), R"("done")");
    answered.push_back(*frame->message().find("id")->as_u64());
  }
  std::sort(answered.begin(), answered.end());
  for (std::uint64_t id = 1; id <= kOwnThreadLimit; ++id) EXPECT_EQ(answered[id - 1], id);

  // Once they have finished there is room again.
  for (int tries = 0; tries < 400 && threads.running_own_threads() > 0; ++tries)
    std::this_thread::sleep_for(5ms);
  threads.start_own_thread(engine.host, ask_request(66, "again"));
  auto again = engine.host_side.next();
  ASSERT_TRUE(again);
  EXPECT_TRUE(is_type(*again, "host-request"));
  backend::answer_host(*engine.connection, host_response(*again, nullptr));
  auto response = engine.host_side.next();
  ASSERT_TRUE(response);
  EXPECT_EQ(compact(response->message()),
            R"({"v":1,"type":"response","id":66,"ok":true,"result":null})");
  threads.join_all();
}

TEST(BackendRespond, ResultsOf64KiBTravelInTheBody) {
  ScopedEnv hooks("NOLDA_E2E_HOOKS", "1");
  for (std::size_t text_size : {kInlinePayloadLimit - 1, kInlinePayloadLimit}) {
    SCOPED_TRACE(text_size);
    Engine engine;
    std::thread asking([&] { respond(engine.host, ask_request(4, "big")); });
    auto asked = engine.host_side.next();
    ASSERT_TRUE(asked);
    // The result text is the JSON string: two quotes around the letters.
    const std::string letters(text_size - 2, 'a');
    backend::answer_host(*engine.connection, host_response(*asked, letters));
    auto response = engine.host_side.next();
    asking.join();
    ASSERT_TRUE(response);
    const std::string text = "\"" + letters + "\"";
    if (text_size < kInlinePayloadLimit) {
      EXPECT_EQ(response->body, "");
      EXPECT_EQ(compact(*response->message().find("result")), text);
      EXPECT_EQ(response->message().find("json"), std::nullopt);
    } else {
      EXPECT_EQ(compact(response->message()),
                R"({"v":1,"type":"response","id":4,"ok":true,"json":true})");
      EXPECT_EQ(response->body, text);
    }
  }
}

TEST(BackendRespond, AResponseOverTheLimitIsReplacedBySentence) {
  ScopedEnv hooks("NOLDA_E2E_HOOKS", "1");
  Engine engine;
  std::thread asking([&] { respond(engine.host, ask_request(5, "huge")); });
  auto asked = engine.host_side.next();
  ASSERT_TRUE(asked);
  // Quoted, the text is two bytes over the limit.
  backend::answer_host(*engine.connection, host_response(*asked, std::string(kFrameLimit, 'h')));
  auto response = engine.host_side.next();
  asking.join();
  ASSERT_TRUE(response);
  EXPECT_EQ(
      compact(response->message()),
      R"({"v":1,"type":"response","id":5,"ok":false,"error":"The native response exceeds the transport size limit."})");
  EXPECT_FALSE(engine.host.disconnected());
}

TEST(BackendRun, ShutdownWaitsForRunningRequestsWithoutAnsweringThem) {
  ScopedEnv hooks("NOLDA_E2E_HOOKS", "1");
  TempDir temp;
  ScopedEnv app("NOLDA_APP_DATA_DIR", temp.path().c_str());
  InputPipe input;
  input.send(ask_text(5, "slow"));
  RunResult result = run_with(input, [&](HostSide& host) {
    auto asked = host.next();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(is_type(*asked, "host-request"));
    // Queued behind the waiting request on the default lane: never answered.
    input.send(R"({"v":1,"type":"request","id":6,"command":"nope"})");
    input.send(R"({"v":1,"type":"request","id":9,"command":"shutdown"})");
  });
  ASSERT_TRUE(result.ran) << result.ran.error().to_string();
  ASSERT_EQ(result.frames.size(), 1u);
  EXPECT_EQ(compact(result.frames.back().message()),
            R"({"v":1,"type":"response","id":9,"ok":true,"result":null})");
  EXPECT_EQ(result.errors, "Backend response failed: The desktop host disconnected.\n");
}

// ---------------------------------------------------------------------------------------
// The canvas

TEST(BackendCanvas, NarrowPiecesSwitch) {
  EXPECT_TRUE(motion::narrow_pieces_switch(nullptr));
  for (const char* on : {"", "1", "00", "false", " 0", "0 "}) {
    SCOPED_TRACE(on);
    EXPECT_TRUE(motion::narrow_pieces_switch(on));
  }
  EXPECT_FALSE(motion::narrow_pieces_switch("0"));
}

TEST(BackendCanvas, ClosingWithoutAnOpenProjectDoesNothing) {
  NativeCanvas canvas;
  EXPECT_TRUE(backend::close_open_project(canvas));
  EXPECT_FALSE(canvas.writer_slot.lock()->has_value());
  EXPECT_FALSE(canvas.features.get<application::PlatformCapabilitiesSlot>().lock()->has_value());
}

}  // namespace
}  // namespace nolda_app::server
