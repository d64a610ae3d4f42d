// The engine server: the `Host` handle, responses, the reader loop with its lanes, and
// the engine's start-up and shutdown.
//
// Threads of a running engine:
//
//   main thread    `run`: start-up, then the reader loop (`serve`), then shutdown
//   lane workers   default (1), resource (8), compile (1 to 4), motion preview (1); each
//                  takes frames from its lane's bounded queue and answers them
//   own threads    one per long command, at most kOwnThreadLimit running at once
//   services       started by start-up; they keep their own `Host` clone
//
// Every frame is written whole under the connection's writer lock. Host requests are
// answered through the reader (`answer_host`), so the reader thread never asks the host
// itself.
//
// Engine lifecycle:
//
//   Starting ──initialize ok──▶ Serving ──end of input / shutdown / bad frame──▶ Stopping
//      │                                                                         │
//      └──initialize fails──▶ Ended (status 1)        shutdown sequence done ──▶ Ended
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda/core/channel.hpp"
#include "nolda/core/guarded.hpp"
#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

// What an asker of the host receives: the host's JSON answer, or a sentence.
using HostAnswer = nolda::Result<nolda::json::Value, std::string>;

// "The native engine is busy. Try again."
inline constexpr std::string_view kEngineBusy = "The native engine is busy. Try again.";
// "The application data directory is unavailable."
inline constexpr std::string_view kNoDataDirectory =
    "The application data directory is unavailable.";

// The host requests waiting for their answers: id -> the asker's reply channel.
using PendingAsks = std::unordered_map<std::uint64_t, nolda::ReplySender<HostAnswer>>;

// The link to the desktop host, one per engine process, shared by every `Host` clone.
// Starts connected: no pending asks, next id 1.
struct Connection {
  explicit Connection(int out_fd) : out_fd(out_fd) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Held for the writing of one whole frame and nothing else.
  std::mutex writer;
  // Where frames go: standard output in the program.
  const int out_fd;
  // Filled by `ask`, emptied by `answer_host`, by `ask` on its way out and by
  // `Host::disconnect`. The lock is held only to insert or remove entries.
  nolda::Guarded<PendingAsks> pending;
  // The id of the next host request; taken with fetch_add.
  std::atomic<std::uint64_t> next_id{1};
  // Set once by `Host::disconnect`, never cleared; read without a lock.
  std::atomic<bool> disconnected{false};
};

// Why a frame was not written.
enum class WriteFailure : std::uint8_t {
  BrokenPipe,   // the host was marked gone: nothing written
  InvalidData,  // a part over kFrameLimit: nothing written
  Io,           // the operating system refused a write: the frame may be cut short
};

struct WriteError {
  WriteFailure failure = WriteFailure::Io;
  std::string text;
};

// Writes one frame under the writer lock: checks both lengths against the limit, then
// writes header, JSON and body, retrying interrupted and partial writes. Does not look
// at the disconnected mark (the shutdown answer is written this way).
nolda::Result<void, WriteError> write_frame(Connection& connection, std::string_view json,
                                            std::string_view body);

// `write_frame`, refused at once with "The desktop host disconnected." (BrokenPipe) once
// the host was marked gone.
nolda::Result<void, WriteError> send_frame(Connection& connection, std::string_view json,
                                           std::string_view body);

// The handle through which the engine reaches the desktop host. Cheap to copy: every
// copy shares the one connection and the one canvas. Handlers get it by reference;
// whatever outlives a command takes its own copy.
class Host {
 public:
  Host(std::shared_ptr<Connection> connection, std::shared_ptr<NativeCanvas> canvas);

  // Writes one frame. Fails with "The desktop host disconnected." once the host was marked gone,
  // "Frame exceeds backend limits" for a part over the limit (nothing written), or the
  // operating system's text.
  nolda::Result<void, std::string> send_bytes(std::string_view json, std::string_view body) const;
  // Writes the compact text of `message` with an empty body; a value that cannot be
  // written is the writer's sentence and nothing is written.
  nolda::Result<void, std::string> send(const nolda::json::Value& message) const;
  // Marks the host gone, then fails every pending host request with "The desktop host
  // disconnected.".
  // Calling it again is harmless.
  void disconnect() const;
  bool disconnected() const;
  // The application's data folder: NOLDA_APP_DATA_DIR when set and not empty, else
  // $XDG_DATA_HOME/Nolda, else ~/.local/share/Nolda; kNoDataDirectory when none can be
  // named. Only names the folder.
  nolda::Result<std::filesystem::path, std::string> install_dir() const;

  Connection& connection() const { return *connection_; }
  NativeCanvas& canvas() const { return *canvas_; }

 private:
  std::shared_ptr<Connection> connection_;
  std::shared_ptr<NativeCanvas> canvas_;
};

// The data folder rule of `Host::install_dir` over given environment values (null or
// empty counts as unset; a relative XDG_DATA_HOME is ignored).
nolda::Result<std::filesystem::path, std::string> install_dir_for(const char* app_data_dir,
                                                                  const char* xdg_data_home,
                                                                  const char* home);

// Answers one request: runs it through `dispatch` and writes the response. A request
// without a non-negative integer `id` is dropped unrun. A result text of 64 KiB or more
// travels in the body; binary result bytes keep the text inline. A response over the
// frame limit is replaced by "The native response exceeds the transport size limit.";
// any other write failure is printed as "Backend response failed: {text}" and marks the
// host gone. A handler that throws is answered with an error; `respond` never throws.
void respond(const Host& host, Frame frame);

// The `id` of a message when it is a non-negative integer.
std::optional<std::uint64_t> request_id(const nolda::json::Value& message);

// ---------------------------------------------------------------------------------------
// Lanes and the reader loop

// The sending end of a lane, held by the reader. A lane whose last worker has ended is
// closed, so handing it a frame fails like a full one.
struct Lane {
  nolda::Channel<Frame> queue;
};

// A lane with its workers.
struct Pool {
  Lane lane;
  std::vector<std::jthread> workers;
};

// Makes a lane holding at most `capacity` frames and starts `threads` workers, each with
// its own `Host` copy. A worker answers frames one after the other; it ends when the
// lane is closed and empty, or, dropping the frame unanswered, when it takes a frame
// after the host was marked gone. Workers the system refuses to start are left out.
Pool pool(const Host& host, std::size_t threads, std::size_t capacity);

// Hands `frame` to the lane without waiting. When the lane is full or has no worker
// left, answers kEngineBusy at once for a usable `id` (a failed write is ignored) and
// drops the frame.
void enqueue(const Host& host, const Lane& lane, Frame frame);

// Writes the busy answer for the frame's `id`, if it has a usable one.
void answer_busy(const Host& host, const Frame& frame);

// The four lanes, in the order they are made.
struct Lanes {
  Lane default_lane;
  Lane resource_lane;
  Lane compile_lane;
  Lane motion_preview_lane;
};

// At most this many requests run on threads of their own at once; more are answered
// kEngineBusy.
inline constexpr std::size_t kOwnThreadLimit = 64;

// The threads the reader owns: the lane workers, in lane order, then the requests on
// threads of their own (finished ones are pruned as new ones start).
class ThreadList {
 public:
  void add_workers(std::vector<std::jthread> workers);
  // Starts `frame` on a thread of its own; answers kEngineBusy when kOwnThreadLimit are
  // still running or the system refuses a thread.
  void start_own_thread(const Host& host, Frame frame);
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

// How the reader loop ended.
struct EndOfInput {};
struct ShutdownRequested {
  std::optional<std::uint64_t> id;  // the shutdown request's usable id
};
struct ConnectionEnded {
  std::string sentence;  // a frame that could not be read or checked
};
using LoopOutcome = std::variant<EndOfInput, ShutdownRequested, ConnectionEnded>;

// The reader loop: reads and checks frames from `frames`, delivers host responses,
// routes requests to their lane, their own thread or the reader, and ends on the end of
// input, `shutdown` or a frame that cannot be read or checked.
LoopOutcome serve(const Host& host, FrameReader& frames, const Lanes& lanes, ThreadList& threads);

// Delivers a host response to the thread that asked: removes the pending entry of its
// `id` and posts the answer. Unusable ids, unknown ids and gone askers drop it.
void answer_host(Connection& connection, Frame frame);

// The answer an asker receives for a host response (see `answer_host`).
HostAnswer host_answer_of(const Frame& frame);

// The compile lane's thread count for a number of online processors (negative: not
// known): the count minus 2, clamped to 1..4; 1 when not known.
std::size_t compile_lane_threads(long online_processors);

// Names the calling thread, cut to the 15 bytes Linux keeps (never inside a UTF-8
// character).
void name_this_thread(std::string_view name);

// ---------------------------------------------------------------------------------------
// Start-up and shutdown

// Start-up's first steps: names the application data folder and creates it. Fails with
// kNoDataDirectory when no folder can be named, or with a sentence naming the folder
// when it cannot be created.
nolda::Result<void, std::string> initialize(const Host& host);

// Runs the engine over two file descriptors: builds the shared state, starts up, runs
// the lanes and the reader loop, then shuts down in order and answers `shutdown` last.
// Succeeds when the loop ended by end of input or `shutdown`; otherwise the sentence.
nolda::Result<void, std::string> run_on(int in_fd, int out_fd);

// `run_on` over standard input and output, with SIGPIPE ignored.
nolda::Result<void, std::string> run();

}  // namespace nolda_app::backend
