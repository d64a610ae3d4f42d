#include "nolda-app/server/run.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <variant>

#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/protocol.hpp"
#include "nolda-app/motion/motion.hpp"
#include "nolda-app/server/serve.hpp"

namespace nolda_app::server {

namespace {

using backend::ServerError;
using backend::ServerFailure;

// The engine state, with the switches read once at start-up.
std::shared_ptr<backend::NativeCanvas> make_canvas() {
  auto canvas = std::make_shared<backend::NativeCanvas>();
  canvas->features.get<motion::Switches>().narrow_pieces =
      motion::narrow_pieces_switch(std::getenv("NOLDA_MOTION_NARROW_PIECES"));
  return canvas;
}

// The four lanes with their workers; the workers join `threads`, in lane order.
Lanes start_lanes(const backend::Host& host, ThreadList& threads) {
  Pool default_pool = pool(host, 1, 256);
  Pool resource_pool = pool(host, 8, 2048);
  Pool compile_pool = pool(host, compile_lane_threads(::sysconf(_SC_NPROCESSORS_ONLN)), 256);
  Pool motion_preview_pool = pool(host, 1, 4);
  threads.add_workers(std::move(default_pool.workers));
  threads.add_workers(std::move(resource_pool.workers));
  threads.add_workers(std::move(compile_pool.workers));
  threads.add_workers(std::move(motion_preview_pool.workers));
  return Lanes{default_pool.lane, resource_pool.lane, compile_pool.lane, motion_preview_pool.lane};
}

// The reader loop over `in_fd`; an exception out of it ends the connection too.
LoopOutcome read_input(const backend::Host& host, int in_fd, const Lanes& lanes,
                       ThreadList& threads) {
  try {
    backend::FrameReader frames(backend::fd_source(in_fd));
    return serve(host, frames, lanes, threads);
  } catch (const std::exception& e) {
    return ConnectionEnded{ServerError::with_detail(ServerFailure::StoppedReading, e.what())};
  }
}

// Shutdown, in this order; every step runs whatever the earlier ones reported. No frame
// goes out through the host from here on, and every asker is failed.
void shut_down(const backend::Host& host, const Lanes& lanes, ThreadList& threads) {
  host.disconnect();
  // Closing the lanes lets their workers drain them: queued requests are dropped
  // unanswered, running requests finish without their responses being written.
  lanes.default_lane.queue.close();
  lanes.resource_lane.queue.close();
  lanes.compile_lane.queue.close();
  lanes.motion_preview_lane.queue.close();
  threads.join_all();
  // Nothing of the engine's own threads works on the project any more.
  if (auto closed = backend::close_open_project(host.canvas()); !closed)
    print_line("Could not close project on shutdown: ", closed.error().to_string());
}

}  // namespace

nolda::Result<void, ServerError> initialize(const backend::Host& host) {
  std::filesystem::path folder = NOLDA_TRY(host.install_dir());
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) {
    const bool folder_there = std::filesystem::is_directory(folder, error);
    if (!error && !folder_there) error = std::make_error_code(std::errc::not_a_directory);
  }
  if (error)
    return nolda::fail(
        ServerError(ServerFailure::DataDirectoryNotCreated, folder.string(), error.message()));
  return {};
}

nolda::Result<void, ServerError> run_on(int in_fd, int out_fd) {
  auto connection = std::make_shared<backend::Connection>(out_fd);
  const backend::Host host(connection, make_canvas());

  NOLDA_TRY_VOID(initialize(host));

  ThreadList threads;
  const Lanes lanes = start_lanes(host, threads);
  const LoopOutcome outcome = read_input(host, in_fd, lanes, threads);
  shut_down(host, lanes, threads);

  if (const auto* shutdown = std::get_if<ShutdownRequested>(&outcome); shutdown && shutdown->id)
    NOLDA_TRY_VOID(write_shutdown_answer(*connection, *shutdown->id));
  if (const auto* ended = std::get_if<ConnectionEnded>(&outcome)) return nolda::fail(ended->error);
  return {};
}

nolda::Result<void, ServerError> run() {
  // A host that closes its end must show up as a write error, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  return run_on(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace nolda_app::server
