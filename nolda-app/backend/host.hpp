// The link to the desktop host: the connection, frame writing and the `Host` handle.
//
// One `Connection` per engine process carries every frame the engine writes; each frame
// is written whole under its writer lock, so frames of different threads never mix. A
// `Host` is the handle through which everything in the engine reaches the host: cheap to
// copy, every copy sharing the one connection and the one canvas.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "nolda-app/backend/error.hpp"
#include "nolda/core/channel.hpp"
#include "nolda/core/guarded.hpp"
#include "nolda/core/result.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

struct NativeCanvas;

// What an asker of the host receives: the host's JSON answer, or why there is none.
using HostAnswer = nolda::Result<nolda::json::Value, ServerError>;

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

// Writes one frame under the writer lock: checks both lengths against the limit, then
// writes header, JSON and body, retrying interrupted and partial writes. Fails with
// `FrameTooLarge` for a part over the limit (nothing written) or with the operating
// system's text (`Io`; the frame may be cut short). Does not look at the disconnected
// mark (the shutdown answer is written this way).
nolda::Result<void, ServerError> write_frame(Connection& connection, std::string_view json,
                                             std::string_view body);

// `write_frame`, refused at once with `HostDisconnected` (nothing written) once the host
// was marked gone.
nolda::Result<void, ServerError> send_frame(Connection& connection, std::string_view json,
                                            std::string_view body);

// The handle through which the engine reaches the desktop host. Handlers get it by
// reference; whatever outlives a command takes its own copy.
class Host {
 public:
  Host(std::shared_ptr<Connection> connection, std::shared_ptr<NativeCanvas> canvas);

  // Writes one frame, as `send_frame` does.
  nolda::Result<void, ServerError> send_bytes(std::string_view json, std::string_view body) const;
  // Writes the compact text of `message` with an empty body; a value that cannot be
  // written is the writer's sentence (`NotWritable`) and nothing is written.
  nolda::Result<void, ServerError> send(const nolda::json::Value& message) const;
  // Marks the host gone, then fails every pending host request with `HostDisconnected`.
  // Calling it again is harmless.
  void disconnect() const;
  bool disconnected() const;
  // The application's data folder: NOLDA_APP_DATA_DIR when set and not empty, else
  // $XDG_DATA_HOME/Nolda, else ~/.local/share/Nolda; `NoDataDirectory` when none can be
  // named. Only names the folder.
  nolda::Result<std::filesystem::path, ServerError> install_dir() const;

  Connection& connection() const { return *connection_; }
  NativeCanvas& canvas() const { return *canvas_; }

 private:
  std::shared_ptr<Connection> connection_;
  std::shared_ptr<NativeCanvas> canvas_;
};

// The data folder rule of `Host::install_dir` over given environment values (null or
// empty counts as unset; a relative XDG_DATA_HOME is ignored).
nolda::Result<std::filesystem::path, ServerError> install_dir_for(const char* app_data_dir,
                                                                  const char* xdg_data_home,
                                                                  const char* home);

}  // namespace nolda_app::backend
