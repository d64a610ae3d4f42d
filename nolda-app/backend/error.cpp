#include "nolda-app/backend/error.hpp"

namespace nolda_app::backend {

std::string ServerError::to_string() const {
  switch (kind) {
    case ServerFailure::MissingCommand:
      return "Missing command";
    case ServerFailure::ArgumentsNotAnObject:
      return "Command arguments must be an object.";
    case ServerFailure::BodyNotAccepted:
      return "This command does not accept a binary body.";
    case ServerFailure::UnknownCommand:
      return fmt::format("Unknown backend command: {}", subject);
    case ServerFailure::NotAvailableYet:
      return "This command is not available yet.";
    case ServerFailure::InvalidArgument:
      return fmt::format("Invalid {}: {}", subject, detail);
    case ServerFailure::InvalidPreviewRequest:
      return fmt::format("Invalid preview request: {}", detail);
    case ServerFailure::CommandThrew:
      return fmt::format("The command failed unexpectedly: {}", detail);
    case ServerFailure::CommandFailed:
      return "The command failed unexpectedly.";
    case ServerFailure::EngineBusy:
      return "The native engine is busy. Try again.";
    case ServerFailure::ResponseTooLarge:
      return "The native response exceeds the transport size limit.";
    case ServerFailure::HostDisconnected:
      return "The desktop host disconnected.";
    case ServerFailure::ImportCancelled:
      return "Import cancelled.";
    case ServerFailure::HostDidNotAnswer:
      return fmt::format("The desktop host did not answer {}.", subject);
    case ServerFailure::HostTextNotUtf8:
      return "The desktop host answered text that is not UTF-8.";
    case ServerFailure::DesktopActionFailed:
      return "The desktop action failed.";
    case ServerFailure::HostRefused:
    case ServerFailure::NotWritable:
    case ServerFailure::Io:
      return detail;
    case ServerFailure::FrameTooLarge:
      return "Frame exceeds backend limits";
    case ServerFailure::InvalidFrame:
      return fmt::format("Invalid backend frame: {}", detail);
    case ServerFailure::UnsupportedVersion:
      return "Unsupported backend protocol version.";
    case ServerFailure::UnknownFrameType:
      return "Unknown backend frame type.";
    case ServerFailure::StoppedReading:
      return fmt::format("The engine stopped reading its input: {}", detail);
    case ServerFailure::NoDataDirectory:
      return "The application data directory is unavailable.";
    case ServerFailure::DataDirectoryNotCreated:
      return fmt::format("The application data directory {} could not be created: {}.", subject,
                         detail);
  }
  return detail;
}

}  // namespace nolda_app::backend
