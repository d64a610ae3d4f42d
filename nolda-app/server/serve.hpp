// The reader loop: frames from the host, routed to lanes, answered by their workers.
//
// Threads of a running engine:
//
//   main thread    `run`: start-up, then the reader loop (`serve`), then shutdown
//   lane workers   default (1), resource (8), compile (1 to 4), motion preview (1); each
//                  takes requests from its lane's bounded queue and answers them
//   own threads    one per long command, at most kOwnThreadLimit running at once
//   services       started by start-up; they keep their own `Host` clone
//
// The reader reads each frame once: a host response goes straight to its asker
// (`answer_host`), a request is read into its record (`read_request`) and routed by it.
// Every answer is written whole under the connection's writer lock. The reader thread
// never asks the host itself: it delivers the host's answers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "nolda-app/backend/error.hpp"
#include "nolda-app/backend/handler.hpp"
#include "nolda-app/backend/host.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda/core/channel.hpp"

namespace nolda_app::server {

// Answers one request: runs it through `dispatch` and writes the response. A request
// without a usable `id` is dropped unrun. A result text of 64 KiB or more travels in the
// body; binary result bytes keep the text inline. A response over the frame limit is
// replaced by `ResponseTooLarge`; any other write failure is printed as "Backend
// response failed: {sentence}" and marks the host gone. A handler that throws is
// answered with `CommandThrew`; `respond` never throws.
void respond(const backend::Host& host, backend::Request request);

// Writes the answer to `shutdown`, `null`, past the disconnected mark: it is the engine's
// last frame.
nolda::Result<void, backend::ServerError> write_shutdown_answer(backend::Connection& connection,
                                                                std::uint64_t id);

// Writes `prefix`, `text` and a line end to standard error in one write, so that lines
// of different threads never mix.
void print_line(std::string_view prefix, std::string_view text);

// ---------------------------------------------------------------------------------------
// Lanes

// The sending end of a lane, held by the reader. A lane whose last worker has ended is
// closed, so handing it a request fails like a full one.
struct Lane {
  nolda::Channel<backend::Request> queue;
};

// A lane with its workers.
struct Pool {
  Lane lane;
  std::vector<std::jthread> workers;
};

// Makes a lane holding at most `capacity` requests and starts `threads` workers, each
// with its own `Host` copy. A worker answers requests one after the other; it ends when
// the lane is closed and empty, or, dropping the request unanswered, when it takes one
// after the host was marked gone. Workers the system refuses to start are left out.
Pool pool(const backend::Host& host, std::size_t threads, std::size_t capacity);

// Hands `request` to the lane without waiting. When the lane is full or has no worker
// left, answers `EngineBusy` at once for a usable `id` (a failed write is ignored) and
// drops the request.
void enqueue(const backend::Host& host, const Lane& lane, backend::Request request);

// Writes the busy answer for the request's `id`, if it has a usable one.
void answer_busy(const backend::Host& host, const backend::Request& request);

// The four lanes, in the order they are made.
struct Lanes {
  Lane default_lane;
  Lane resource_lane;
  Lane compile_lane;
  Lane motion_preview_lane;
};

// At most this many requests run on threads of their own at once; more are answered
// `EngineBusy`.
inline constexpr std::size_t kOwnThreadLimit = 64;

// The threads the reader owns: the lane workers, in lane order, then the requests on
// threads of their own (finished ones are pruned as new ones start).
class ThreadList {
 public:
  void add_workers(std::vector<std::jthread> workers);
  // Starts `request` on a thread of its own; answers `EngineBusy` when kOwnThreadLimit
  // are still running or the system refuses a thread.
  void start_own_thread(const backend::Host& host, backend::Request request);
  // How many own-thread requests are still running.
  std::size_t running_own_threads();
  // Waits for every thread, workers first, in list order.
  void join_all();

 private:
  struct OwnThread {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  void prune();

  std::vector<std::jthread> workers_;
  std::vector<OwnThread> own_;
};

// The compile lane's thread count for a number of online processors (negative: not
// known): the count minus 2, clamped to 1..4; 1 when not known.
std::size_t compile_lane_threads(long online_processors);

// Names the calling thread, cut to the 15 bytes Linux keeps (never inside a UTF-8
// character).
void name_this_thread(std::string_view name);

// ---------------------------------------------------------------------------------------
// The reader loop

// How the reader loop ended.
struct EndOfInput {};
struct ShutdownRequested {
  std::optional<std::uint64_t> id;  // the shutdown request's usable id
};
struct ConnectionEnded {
  backend::ServerError error;  // a frame that could not be read or checked
};
using LoopOutcome = std::variant<EndOfInput, ShutdownRequested, ConnectionEnded>;

// The reader loop: reads and checks frames from `frames`, delivers host responses,
// routes requests to their lane, their own thread or the reader, and ends on the end of
// input, `shutdown` or a frame that cannot be read or checked.
LoopOutcome serve(const backend::Host& host, backend::FrameReader& frames, const Lanes& lanes,
                  ThreadList& threads);

}  // namespace nolda_app::server
