#include "nolda-app/server/serve.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "nolda-app/backend/host_call.hpp"
#include "nolda-app/server/command_table.hpp"
#include "nolda-app/server/dispatch.hpp"
#include "nolda/core/utf8.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::server {

namespace {

using backend::Host;
using backend::Request;
using backend::ServerError;
using backend::ServerFailure;
using nolda::json::Value;

// The envelope of a response: `v`, `type`, `id`, `ok`, in that order.
Value response_envelope(std::uint64_t id, bool ok) {
  Value envelope = Value::object();
  envelope.set("v", 1);
  envelope.set("type", "response");
  envelope.set("id", id);
  envelope.set("ok", ok);
  return envelope;
}

// Writes a failed response for `id` with `error`'s sentence.
nolda::Result<void, ServerError> send_error_response(backend::Connection& connection,
                                                     std::uint64_t id, const ServerError& error) {
  Value envelope = response_envelope(id, false);
  envelope.set("error", error.to_string());
  auto text = nolda::json::to_compact(envelope);
  if (!text)
    return nolda::fail(ServerError::with_detail(ServerFailure::NotWritable, text.error().message));
  return backend::send_frame(connection, *text, {});
}

// Writes the successful response for `id`: the result text inline under `result`, or in
// the body once it is 64 KiB or more; binary result bytes keep the text inline.
nolda::Result<void, ServerError> send_result(backend::Connection& connection, std::uint64_t id,
                                             backend::Dispatched outcome) {
  const bool binary = !outcome.binary.empty();
  auto parts = backend::json_frame(response_envelope(id, true), "result",
                                   std::move(outcome.json.text), binary);
  if (!parts) return send_error_response(connection, id, parts.error());
  return backend::send_frame(connection, parts->json, binary ? outcome.binary : parts->body);
}

// Whether a write was refused whole because of what it would have written, rather than
// because of the host or the system: such a response is replaced, the connection stays.
bool refused_whole(const ServerError& error) {
  return error.kind == ServerFailure::FrameTooLarge || error.kind == ServerFailure::NotWritable;
}

// Runs the request's handler; a handler that throws is answered with a sentence rather
// than taking its thread down.
backend::Answer guarded_dispatch(const Host& host, const Request& request) {
  try {
    return dispatch(host, request);
  } catch (const std::exception& e) {
    return nolda::fail(ServerError::with_detail(ServerFailure::CommandThrew, e.what()));
  } catch (...) {
    return nolda::fail(ServerError(ServerFailure::CommandFailed));
  }
}

void worker_body(const Host& host, const nolda::Channel<Request>& queue) {
  for (;;) {
    std::optional<Request> request = queue.receive();
    if (!request) return;             // closed and drained: the engine is stopping
    if (host.disconnected()) return;  // the request goes unanswered
    try {
      respond(host, std::move(*request));
    } catch (...) {
      // respond answers a throwing handler itself; anything left is the writing's own
      // trouble, and the lane goes on.
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Responses

void respond(const Host& host, Request request) {
  if (!request.id) return;
  const std::uint64_t id = *request.id;
  backend::Connection& connection = host.connection();

  auto outcome = guarded_dispatch(host, request);
  nolda::Result<void, ServerError> written =
      outcome ? send_result(connection, id, std::move(*outcome))
              : send_error_response(connection, id, outcome.error());
  if (written) return;
  if (refused_whole(written.error())) {
    (void)send_error_response(connection, id, ServerError(ServerFailure::ResponseTooLarge));
  } else {
    print_line("Backend response failed: ", written.error().to_string());
    host.disconnect();
  }
}

nolda::Result<void, ServerError> write_shutdown_answer(backend::Connection& connection,
                                                       std::uint64_t id) {
  Value answer = response_envelope(id, true);
  answer.set("result", Value());
  auto text = nolda::json::to_compact(answer);
  if (!text)
    return nolda::fail(ServerError::with_detail(ServerFailure::NotWritable, text.error().message));
  return backend::write_frame(connection, *text, {});
}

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

// ---------------------------------------------------------------------------------------
// Lanes

Pool pool(const Host& host, std::size_t threads, std::size_t capacity) {
  Pool made{Lane{nolda::Channel<Request>::bounded(capacity)}, {}};
  // The last worker to end closes the lane, so that requests for it get the busy answer
  // instead of waiting forever.
  auto alive = std::make_shared<std::atomic<std::size_t>>(0);
  const nolda::Channel<Request> queue = made.lane.queue;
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

void answer_busy(const Host& host, const Request& request) {
  if (!request.id) return;
  Value envelope = response_envelope(*request.id, false);
  envelope.set("error", ServerError(ServerFailure::EngineBusy).to_string());
  (void)host.send(envelope);
}

void enqueue(const Host& host, const Lane& lane, Request request) {
  auto sent = lane.queue.try_send(std::move(request));
  if (sent) return;
  Request back = std::move(sent.error().value);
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

void ThreadList::start_own_thread(const Host& host, Request request) {
  prune();
  if (own_.size() >= kOwnThreadLimit) {
    answer_busy(host, request);
    return;
  }
  auto job = std::make_shared<Request>(std::move(request));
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
// The reader loop

LoopOutcome serve(const Host& host, backend::FrameReader& frames, const Lanes& lanes,
                  ThreadList& threads) {
  for (;;) {
    auto read = frames.next();
    if (!read) return ConnectionEnded{std::move(read.error())};
    if (!*read) return EndOfInput{};
    backend::Frame frame = std::move(**read);
    auto type = backend::check_frame(frame.message());
    if (!type) return ConnectionEnded{std::move(type.error())};
    if (*type == backend::MessageType::HostResponse) {
      backend::answer_host(host.connection(), std::move(frame));
      continue;
    }

    Request request = backend::read_request(std::move(frame));
    switch (route_of(request)) {
      case backend::Route::Shutdown:
        return ShutdownRequested{request.id};
      case backend::Route::DefaultLane:
        enqueue(host, lanes.default_lane, std::move(request));
        break;
      case backend::Route::ResourceLane:
        enqueue(host, lanes.resource_lane, std::move(request));
        break;
      case backend::Route::CompileLane:
        enqueue(host, lanes.compile_lane, std::move(request));
        break;
      case backend::Route::MotionPreviewLane:
        enqueue(host, lanes.motion_preview_lane, std::move(request));
        break;
      case backend::Route::OwnThread:
        threads.start_own_thread(host, std::move(request));
        break;
      case backend::Route::Reader:
        respond(host, std::move(request));
        break;
    }
  }
}

}  // namespace nolda_app::server
