// The one error of the engine server.
//
// Every failure the engine reports is one English sentence: a request's error in its
// response, the reason a host request came to nothing, the sentence that ends the
// connection or stops start-up. They are all listed here (`to_string`), and the host
// passes them on to people unchanged, so the sentences are part of the wire. Callers
// that need to tell failures apart match on `kind`.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nolda_app::backend {

enum class ServerFailure : std::uint8_t {
  // A request that cannot run.
  MissingCommand,         // "Missing command"
  ArgumentsNotAnObject,   // "Command arguments must be an object."
  BodyNotAccepted,        // "This command does not accept a binary body."
  UnknownCommand,         // "Unknown backend command: {subject}"
  NotAvailableYet,        // "This command is not available yet."
  InvalidArgument,        // "Invalid {subject}: {detail}"
  InvalidPreviewRequest,  // "Invalid preview request: {detail}"
  CommandThrew,           // "The command failed unexpectedly: {detail}"
  CommandFailed,          // "The command failed unexpectedly."
  EngineBusy,             // "The native engine is busy. Try again."
  ResponseTooLarge,       // "The native response exceeds the transport size limit."
  // Asking the desktop host.
  HostDisconnected,     // "The desktop host disconnected."
  ImportCancelled,      // "Import cancelled."
  HostDidNotAnswer,     // "The desktop host did not answer {subject}."
  HostTextNotUtf8,      // "The desktop host answered text that is not UTF-8."
  DesktopActionFailed,  // "The desktop action failed."
  HostRefused,          // "{detail}": the host's own sentence
  // Writing frames.
  FrameTooLarge,  // "Frame exceeds backend limits"
  NotWritable,    // "{detail}": why the JSON writer refused a value
  Io,             // "{detail}": the operating system's text
  // Reading frames: each ends the connection.
  InvalidFrame,        // "Invalid backend frame: {detail}"
  UnsupportedVersion,  // "Unsupported backend protocol version."
  UnknownFrameType,    // "Unknown backend frame type."
  StoppedReading,      // "The engine stopped reading its input: {detail}"
  // Start-up.
  NoDataDirectory,          // "The application data directory is unavailable."
  DataDirectoryNotCreated,  // "The application data directory {subject} could not be
                            // created: {detail}."
};

struct ServerError {
  ServerFailure kind = ServerFailure::CommandFailed;
  std::string subject;  // what the sentence names: a command, a key, a folder
  std::string detail;   // the text it carries: a reader's, writer's, host's or system's

  ServerError() = default;
  ServerError(ServerFailure kind, std::string subject = {}, std::string detail = {})
      : kind(kind), subject(std::move(subject)), detail(std::move(detail)) {}

  // "Invalid {key}: {message}".
  static ServerError invalid_argument(std::string_view key, std::string_view message) {
    return {ServerFailure::InvalidArgument, std::string(key), std::string(message)};
  }
  // One of the failures that carry only a text of their own (`detail`).
  static ServerError with_detail(ServerFailure kind, std::string detail) {
    return {kind, {}, std::move(detail)};
  }

  // The sentence people read.
  std::string to_string() const;
  bool operator==(const ServerError&) const = default;
};

}  // namespace nolda_app::backend

template <>
struct fmt::formatter<nolda_app::backend::ServerError> : fmt::formatter<std::string_view> {
  auto format(const nolda_app::backend::ServerError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
