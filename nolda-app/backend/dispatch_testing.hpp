// Test support: a `Host` whose frames go into a pipe that the test reads back.
//
// A thread reads every frame the engine side writes and queues it, so a writer never
// blocks on a full pipe. `answer` delivers a host response as the reader loop would.
// To show that nothing was written, a test writes a marker frame and checks that it is
// the next frame read (`expect_only_marker_next`), which needs no sleeping.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/host.hpp"
#include "nolda-app/backend/host_call.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda/core/channel.hpp"
#include "nolda/json/document.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend::testing_support {

// A frame holding `message` as the reader reads it from its text.
inline Frame frame_of(nolda::json::View message, std::string body = {}) {
  return Frame{nolda::json::Document::parse(nolda::json::to_compact(message).value()).value(),
               std::move(body)};
}

class PipeHost {
 public:
  PipeHost() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe2 failed";
      return;
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    connection_ = std::make_shared<Connection>(write_fd_);
    host_.emplace(connection_, std::make_shared<NativeCanvas>());
    reader_ = std::jthread([this] {
      FrameReader reader(fd_source(read_fd_));
      for (;;) {
        auto next = reader.next();
        if (!next || !next->has_value()) break;
        (void)frames_.send(std::move(**next));
      }
      frames_.close();
    });
  }
  ~PipeHost() {
    host_.reset();
    connection_.reset();
    if (write_fd_ >= 0) ::close(write_fd_);
    if (reader_.joinable()) reader_.join();
    if (read_fd_ >= 0) ::close(read_fd_);
  }
  PipeHost(const PipeHost&) = delete;
  PipeHost& operator=(const PipeHost&) = delete;

  const Host& host() const { return *host_; }
  Connection& connection() const { return *connection_; }

  // The next frame the engine side wrote, waiting up to `timeout`.
  std::optional<Frame> next_frame(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto frame = frames_.receive_for(timeout);
    if (!frame) return std::nullopt;
    return std::move(*frame);
  }

  // The compact JSON text of the next frame ("" when none came); its body in `body`.
  std::string next_text(std::string* body = nullptr) {
    auto frame = next_frame();
    if (!frame) return "";
    if (body != nullptr) *body = frame->body;
    return nolda::json::to_compact(frame->message()).value_or("?");
  }

  // Writes a marker frame straight to the pipe (past the disconnected mark) and checks
  // that it is the next frame read: nothing else was written before it.
  void expect_only_marker_next() {
    const std::string marker = R"({"marker":true})";
    auto written = write_frame(*connection_, marker, "");
    ASSERT_TRUE(written) << written.error().to_string();
    EXPECT_EQ(next_text(), marker);
  }

  // Delivers a host response as the reader loop does.
  void answer(nolda::json::Value response, std::string body = {}) {
    answer_host(*connection_, frame_of(response, std::move(body)));
  }

  // How many host requests are waiting for their answers.
  std::size_t pending() const { return connection_->pending.lock()->size(); }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::shared_ptr<Connection> connection_;
  std::optional<Host> host_;
  nolda::Channel<Frame> frames_;
  std::jthread reader_;
};

}  // namespace nolda_app::backend::testing_support
