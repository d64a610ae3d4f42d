#include "nolda-app/backend/host.hpp"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "nolda-app/backend/protocol.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend {

// ---------------------------------------------------------------------------------------
// Writing frames

nolda::Result<void, ServerError> write_frame(Connection& connection, std::string_view json,
                                             std::string_view body) {
  std::lock_guard lock(connection.writer);
  if (json.size() > kFrameLimit || body.size() > kFrameLimit)
    return nolda::fail(ServerError(ServerFailure::FrameTooLarge));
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
      return nolda::fail(
          ServerError::with_detail(ServerFailure::Io, std::system_category().message(errno)));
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

nolda::Result<void, ServerError> send_frame(Connection& connection, std::string_view json,
                                            std::string_view body) {
  if (connection.disconnected.load())
    return nolda::fail(ServerError(ServerFailure::HostDisconnected));
  return write_frame(connection, json, body);
}

// ---------------------------------------------------------------------------------------
// Host

Host::Host(std::shared_ptr<Connection> connection, std::shared_ptr<NativeCanvas> canvas)
    : connection_(std::move(connection)), canvas_(std::move(canvas)) {}

nolda::Result<void, ServerError> Host::send_bytes(std::string_view json,
                                                  std::string_view body) const {
  return send_frame(*connection_, json, body);
}

nolda::Result<void, ServerError> Host::send(const nolda::json::Value& message) const {
  auto text = nolda::json::to_compact(message);
  if (!text)
    return nolda::fail(ServerError::with_detail(ServerFailure::NotWritable, text.error().message));
  return send_bytes(*text, {});
}

void Host::disconnect() const {
  connection_->disconnected.store(true);
  // The askers are told outside the pending lock.
  PendingAsks failed;
  connection_->pending.lock()->swap(failed);
  for (auto& [id, sender] : failed)
    (void)sender.send(HostAnswer(nolda::fail(ServerError(ServerFailure::HostDisconnected))));
}

bool Host::disconnected() const { return connection_->disconnected.load(); }

nolda::Result<std::filesystem::path, ServerError> Host::install_dir() const {
  return install_dir_for(std::getenv("NOLDA_APP_DATA_DIR"), std::getenv("XDG_DATA_HOME"),
                         std::getenv("HOME"));
}

nolda::Result<std::filesystem::path, ServerError> install_dir_for(const char* app_data_dir,
                                                                  const char* xdg_data_home,
                                                                  const char* home) {
  auto given = [](const char* value) { return value != nullptr && *value != '\0'; };
  // An empty override counts as unset: it must never mean the working folder.
  if (given(app_data_dir)) return std::filesystem::path(app_data_dir);
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  if (given(xdg_data_home) && std::filesystem::path(xdg_data_home).is_absolute())
    return std::filesystem::path(xdg_data_home) / "Nolda";
  if (given(home)) return std::filesystem::path(home) / ".local" / "share" / "Nolda";
  return nolda::fail(ServerError(ServerFailure::NoDataDirectory));
}

}  // namespace nolda_app::backend
