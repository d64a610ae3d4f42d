#include "nolda-app/backend/backend.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include "nolda-app/backend/command_table.hpp"
#include "nolda-app/backend/dispatch.hpp"
#include "nolda-app/backend/host_call.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend {

namespace {

using nolda::json::Value;

constexpr std::string_view kResponseTooLarge =
    "The native response exceeds the transport size limit.";
constexpr std::string_view kTextNotUtf8 = "The desktop host answered text that is not UTF-8.";
constexpr std::string_view kDesktopActionFailed = "The desktop action failed.";

// Writes `prefix`, `text` and a line end to standard error in one write, so that lines
// of different threads never mix.
void print_line(std::string_view prefix, std::string_view text) {
  std::string line;
  line.reserve(prefix.size() + text.size() + 1);
  line += prefix;
  line += text;
  line.push_back('\n');
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The envelope of a response: `v`, `type`, `id`, `ok`, in that order.
Value response_envelope(std::uint64_t id, bool ok) {
  Value envelope = Value::object();
  envelope.set("v", 1);
  envelope.set("type", "response");
  envelope.set("id", id);
  envelope.set("ok", ok);
  return envelope;
}

// Writes a failed response for `id` with `sentence` as its error.
nolda::Result<void, WriteError> send_error_response(Connection& connection, std::uint64_t id,
                                                    std::string_view sentence) {
  Value envelope = response_envelope(id, false);
  envelope.set("error", sentence);
  auto text = nolda::json::to_compact(envelope);
  if (!text) return nolda::fail(WriteError{WriteFailure::InvalidData, text.error().message});
  return send_frame(connection, *text, {});
}

bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    nolda::utf8::Decoded d = nolda::utf8::decode_at(text, i);
    if (d.length <= 1) return false;  // a multi-byte lead that does not decode
    i += d.length;
  }
  return true;
}

// Runs the request's handler; a handler that throws is answered with a sentence rather
// than taking its thread down.
nolda::Result<Dispatched, std::string> guarded_dispatch(const Host& host, const Frame& frame) {
  try {
    return dispatch(host, frame.message, frame.body);
  } catch (const std::exception& e) {
    return nolda::fail(fmt::format("The command failed unexpectedly: {}", e.what()));
  } catch (...) {
    return nolda::fail(std::string("The command failed unexpectedly."));
  }
}

void worker_body(const Host& host, const nolda::Channel<Frame>& queue) {
  for (;;) {
    std::optional<Frame> frame = queue.receive();
    if (!frame) return;               // closed and drained: the engine is stopping
    if (host.disconnected()) return;  // the frame goes unanswered
    try {
      respond(host, std::move(*frame));
    } catch (...) {
      // respond answers a throwing handler itself; anything left is the writing's own
      // trouble, and the lane goes on.
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writing frames

nolda::Result<void, WriteError> write_frame(Connection& connection, std::string_view json,
                                            std::string_view body) {
  std::lock_guard lock(connection.writer);
  if (json.size() > kFrameLimit || body.size() > kFrameLimit)
    return nolda::fail(WriteError{WriteFailure::InvalidData, std::string(kFrameTooLarge)});
  std::string header = frame_header(static_cast<std::uint32_t>(json.size()),
                                    static_cast<std::uint32_t>(body.size()));
  iovec parts[3] = {
      {header.data(), header.size()},
      {const_cast<char*>(json.data()), json.size()},
      {const_cast<char*>(body.data()), body.size()},
  };
  iovec* next = parts;
  int left = 3;
  while (left > 0) {
    if (next->iov_len == 0) {
      ++next;
      --left;
      continue;
    }
    ssize_t n = ::writev(connection.out_fd, next, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return nolda::fail(WriteError{WriteFailure::Io, std::system_category().message(errno)});
    }
    auto written = static_cast<std::size_t>(n);
    while (left > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --left;
    }
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  }
  return {};
}

nolda::Result<void, WriteError> send_frame(Connection& connection, std::string_view json,
                                           std::string_view body) {
  if (connection.disconnected.load())
    return nolda::fail(WriteError{WriteFailure::BrokenPipe, std::string(kHostDisconnected)});
  return write_frame(connection, json, body);
}

// ---------------------------------------------------------------------------------------
// Host

Host::Host(std::shared_ptr<Connection> connection, std::shared_ptr<NativeCanvas> canvas)
    : connection_(std::move(connection)), canvas_(std::move(canvas)) {}

nolda::Result<void, std::string> Host::send_bytes(std::string_view json,
                                                  std::string_view body) const {
  auto sent = send_frame(*connection_, json, body);
  if (!sent) return nolda::fail(std::move(sent.error().text));
  return {};
}

nolda::Result<void, std::string> Host::send(const nolda::json::Value& message) const {
  auto text = nolda::json::to_compact(message);
  if (!text) return nolda::fail(text.error().message);
  return send_bytes(*text, {});
}

void Host::disconnect() const {
  connection_->disconnected.store(true);
  // The askers are told outside the pending lock.
  PendingAsks failed;
  connection_->pending.lock()->swap(failed);
  for (auto& [id, sender] : failed)
    (void)sender.send(HostAnswer(nolda::fail(std::string(kHostDisconnected))));
}

bool Host::disconnected() const { return connection_->disconnected.load(); }

nolda::Result<std::filesystem::path, std::string> Host::install_dir() const {
  return install_dir_for(std::getenv("NOLDA_APP_DATA_DIR"), std::getenv("XDG_DATA_HOME"),
                         std::getenv("HOME"));
}

nolda::Result<std::filesystem::path, std::string> install_dir_for(const char* app_data_dir,
                                                                  const char* xdg_data_home,
                                                                  const char* home) {
  auto given = [](const char* value) { return value != nullptr && *value != '\0'; };
  // An empty override counts as unset: it must never mean the working folder.
  if (given(app_data_dir)) return std::filesystem::path(app_data_dir);
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  if (given(xdg_data_home) && std::filesystem::path(xdg_data_home).is_absolute())
    return std::filesystem::path(xdg_data_home) / "Nolda";
  if (given(home)) return std::filesystem::path(home) / ".local" / "share" / "Nolda";
  return nolda::fail(std::string(kNoDataDirectory));
}

// ---------------------------------------------------------------------------------------
// Responses

std::optional<std::uint64_t> request_id(const nolda::json::Value& message) {
  const Value* id = message.find("id");
  if (id == nullptr) return std::nullopt;
  return id->as_u64();
}

void respond(const Host& host, Frame frame) {
  std::optional<std::uint64_t> id = request_id(frame.message);
  if (!id) return;
  Connection& connection = host.connection();

  nolda::Result<void, WriteError> written;
  auto outcome = guarded_dispatch(host, frame);
  if (outcome) {
    const bool binary = !outcome->binary.empty();
    auto parts =
        json_frame(response_envelope(*id, true), "result", std::move(outcome->json.text), binary);
    if (parts)
      written = send_frame(connection, parts->json, binary ? outcome->binary : parts->body);
    else
      written = send_error_response(connection, *id, parts.error());
  } else {
    written = send_error_response(connection, *id, outcome.error());
  }

  if (!written) {
    if (written.error().failure == WriteFailure::InvalidData) {
      (void)send_error_response(connection, *id, kResponseTooLarge);
    } else {
      print_line("Backend response failed: ", written.error().text);
      host.disconnect();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Lanes

Pool pool(const Host& host, std::size_t threads, std::size_t capacity) {
  Pool made{Lane{nolda::Channel<Frame>::bounded(capacity)}, {}};
  // The last worker to end closes the lane, so that frames for it get the busy answer
  // instead of waiting forever.
  auto alive = std::make_shared<std::atomic<std::size_t>>(0);
  const nolda::Channel<Frame> queue = made.lane.queue;
  for (std::size_t i = 0; i < threads; ++i) {
    alive->fetch_add(1);
    try {
      made.workers.emplace_back([host, queue, alive] {
        worker_body(host, queue);
        if (alive->fetch_sub(1) == 1) queue.close_and_discard();
      });
    } catch (const std::system_error&) {
      alive->fetch_sub(1);
    }
  }
  if (alive->load() == 0) queue.close_and_discard();
  return made;
}

void answer_busy(const Host& host, const Frame& frame) {
  std::optional<std::uint64_t> id = request_id(frame.message);
  if (!id) return;
  Value envelope = response_envelope(*id, false);
  envelope.set("error", kEngineBusy);
  (void)host.send(envelope);
}

void enqueue(const Host& host, const Lane& lane, Frame frame) {
  auto sent = lane.queue.try_send(std::move(frame));
  if (sent) return;
  Frame back = std::move(sent.error().value);
  answer_busy(host, back);
}

void ThreadList::add_workers(std::vector<std::jthread> workers) {
  for (auto& worker : workers) workers_.push_back(std::move(worker));
}

void ThreadList::prune() {
  std::erase_if(own_, [](OwnThread& own) {
    if (!own.done->load()) return false;
    // It has finished its work; joining only waits for its last instructions.
    if (own.thread.joinable()) own.thread.join();
    return true;
  });
}

std::size_t ThreadList::running_own_threads() {
  prune();
  return own_.size();
}

void ThreadList::start_own_thread(const Host& host, Frame frame) {
  prune();
  if (own_.size() >= kOwnThreadLimit) {
    answer_busy(host, frame);
    return;
  }
  auto job = std::make_shared<Frame>(std::move(frame));
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::jthread thread([host, job, done] {
      try {
        respond(host, std::move(*job));
      } catch (...) {
        // respond answers a throwing handler itself; the engine goes on regardless.
      }
      done->store(true);
    });
    own_.push_back(OwnThread{std::move(done), std::move(thread)});
  } catch (const std::system_error&) {
    answer_busy(host, *job);
  }
}

void ThreadList::join_all() {
  for (auto& worker : workers_)
    if (worker.joinable()) worker.join();
  for (auto& own : own_)
    if (own.thread.joinable()) own.thread.join();
  workers_.clear();
  own_.clear();
}

// ---------------------------------------------------------------------------------------
// The reader loop

HostAnswer host_answer_of(const Frame& frame) {
  const Value& message = frame.message;
  const Value* ok = message.find("ok");
  if (ok != nullptr && ok->as_bool() == std::optional<bool>(true)) {
    const Value* text = message.find("text");
    if (text != nullptr && text->as_bool() == std::optional<bool>(true)) {
      if (!is_utf8(frame.body)) return nolda::fail(std::string(kTextNotUtf8));
      return Value(std::string_view(frame.body));
    }
    const Value* result = message.find("result");
    return result != nullptr ? *result : Value();
  }
  const Value* error = message.find("error");
  if (error != nullptr && error->is_string()) return nolda::fail(std::string(*error->as_string()));
  return nolda::fail(std::string(kDesktopActionFailed));
}

void answer_host(Connection& connection, Frame frame) {
  std::optional<std::uint64_t> id = request_id(frame.message);
  if (!id) return;
  std::optional<nolda::ReplySender<HostAnswer>> asker;
  {
    auto pending = connection.pending.lock();
    auto it = pending->find(*id);
    if (it == pending->end()) return;
    asker.emplace(std::move(it->second));
    pending->erase(it);
  }
  (void)asker->send(host_answer_of(frame));
}

LoopOutcome serve(const Host& host, FrameReader& frames, const Lanes& lanes, ThreadList& threads) {
  for (;;) {
    auto read = frames.next();
    if (!read) return ConnectionEnded{invalid_frame(read.error())};
    if (!*read) return EndOfInput{};
    Frame frame = std::move(**read);
    auto type = check_frame(frame.message);
    if (!type) return ConnectionEnded{std::move(type.error())};
    if (*type == MessageType::HostResponse) {
      answer_host(host.connection(), std::move(frame));
      continue;
    }

    const Value* command = frame.message.find("command");
    std::optional<std::string_view> name = command != nullptr ? command->as_string() : std::nullopt;
    const Route route = name ? route_of(*name, frame.message) : Route::DefaultLane;
    switch (route) {
      case Route::Shutdown:
        return ShutdownRequested{request_id(frame.message)};
      case Route::DefaultLane:
        enqueue(host, lanes.default_lane, std::move(frame));
        break;
      case Route::ResourceLane:
        enqueue(host, lanes.resource_lane, std::move(frame));
        break;
      case Route::CompileLane:
        enqueue(host, lanes.compile_lane, std::move(frame));
        break;
      case Route::MotionPreviewLane:
        enqueue(host, lanes.motion_preview_lane, std::move(frame));
        break;
      case Route::OwnThread:
        threads.start_own_thread(host, std::move(frame));
        break;
      case Route::Reader:
        respond(host, std::move(frame));
        break;
    }
  }
}

std::size_t compile_lane_threads(long online_processors) {
  if (online_processors < 0) return 1;
  return static_cast<std::size_t>(std::clamp(online_processors - 2, 1L, 4L));
}

void name_this_thread(std::string_view name) {
  constexpr std::size_t kKept = 15;
  std::string cut(name.substr(0, nolda::utf8::floor_char_boundary(name, kKept)));
  pthread_setname_np(pthread_self(), cut.c_str());
}

// ---------------------------------------------------------------------------------------
// Start-up and shutdown

nolda::Result<void, std::string> initialize(const Host& host) {
  std::filesystem::path folder = NOLDA_TRY(host.install_dir());
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) {
    const bool folder_there = std::filesystem::is_directory(folder, error);
    if (!error && !folder_there) error = std::make_error_code(std::errc::not_a_directory);
  }
  if (error)
    return nolda::fail(fmt::format("The application data directory {} could not be created: {}.",
                                   folder.string(), error.message()));
  return {};
}

nolda::Result<void, std::string> run_on(int in_fd, int out_fd) {
  auto connection = std::make_shared<Connection>(out_fd);
  auto canvas = std::make_shared<NativeCanvas>();
  canvas->motion_narrow_pieces = narrow_pieces_switch(std::getenv("NOLDA_MOTION_NARROW_PIECES"));
  const Host host(connection, canvas);

  NOLDA_TRY_VOID(initialize(host));

  ThreadList threads;
  Pool default_pool = pool(host, 1, 256);
  Pool resource_pool = pool(host, 8, 2048);
  Pool compile_pool = pool(host, compile_lane_threads(::sysconf(_SC_NPROCESSORS_ONLN)), 256);
  Pool motion_preview_pool = pool(host, 1, 4);
  threads.add_workers(std::move(default_pool.workers));
  threads.add_workers(std::move(resource_pool.workers));
  threads.add_workers(std::move(compile_pool.workers));
  threads.add_workers(std::move(motion_preview_pool.workers));
  const Lanes lanes{default_pool.lane, resource_pool.lane, compile_pool.lane,
                    motion_preview_pool.lane};

  LoopOutcome outcome;
  try {
    FrameReader frames(fd_source(in_fd));
    outcome = serve(host, frames, lanes, threads);
  } catch (const std::exception& e) {
    outcome = ConnectionEnded{fmt::format("The engine stopped reading its input: {}", e.what())};
  }

  // Shutdown, in this order; every step runs whatever the earlier ones reported.
  // No frame goes out through the host from here on, and every asker is failed.
  host.disconnect();
  // Closing the lanes lets their workers drain them: queued frames are dropped
  // unanswered, running requests finish without their responses being written.
  lanes.default_lane.queue.close();
  lanes.resource_lane.queue.close();
  lanes.compile_lane.queue.close();
  lanes.motion_preview_lane.queue.close();
  threads.join_all();
  // Nothing of the engine's own threads works on the project any more.
  if (auto closed = close_open_project(*canvas); !closed)
    print_line("Could not close project on shutdown: ", closed.error());

  if (const auto* shutdown = std::get_if<ShutdownRequested>(&outcome); shutdown && shutdown->id) {
    Value answer = response_envelope(*shutdown->id, true);
    answer.set("result", Value());
    auto text = nolda::json::to_compact(answer);
    if (!text) return nolda::fail(text.error().message);
    // Written past the disconnected mark: it is the engine's last frame.
    auto written = write_frame(*connection, *text, {});
    if (!written) return nolda::fail(std::move(written.error().text));
  }
  if (const auto* ended = std::get_if<ConnectionEnded>(&outcome))
    return nolda::fail(ended->sentence);
  return {};
}

nolda::Result<void, std::string> run() {
  // A host that closes its end must show up as a write error, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  return run_on(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace nolda_app::backend
