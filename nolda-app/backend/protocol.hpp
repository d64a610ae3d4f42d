// The engine's frame protocol with the desktop host.
//
// Both directions of standard input and output carry the same frame:
//
//   offset 0   4 bytes   JSON length, unsigned big-endian, 1 to kFrameLimit
//   offset 4   4 bytes   body length, unsigned big-endian, 0 to kFrameLimit
//   offset 8             the JSON text (one JSON value, an object in every message)
//   then                 the binary body, raw bytes
//
// The limit applies to each length on its own, never to their sum; a length equal to it
// is allowed. There is no padding, terminator or checksum.
//
// Every message carries `v` 1 as its first key. The engine reads "request" and
// "host-response" messages and writes "response", "event", "host-request" and
// "host-cancel" ones. A response or event whose payload text is 64 KiB or longer moves
// the text into the body and says `json` true instead of carrying the payload key
// (`json_frame`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "nolda-app/backend/error.hpp"
#include "nolda/core/result.hpp"
#include "nolda/json/document.hpp"
#include "nolda/json/value.hpp"

namespace nolda_app::backend {

// The largest JSON length and the largest body length of one frame (64 MiB).
inline constexpr std::uint32_t kFrameLimit = 67'108'864;
// A payload text at least this long travels in the body rather than inline.
inline constexpr std::size_t kInlinePayloadLimit = 65'536;
// The size of the fixed frame header.
inline constexpr std::size_t kFrameHeaderSize = 8;

// What a frame cut short by the end of input is described as.
inline constexpr std::string_view kFrameCutShort = "failed to fill whole buffer";

// An incoming message as the reader hands it on: the read JSON (a document holding the
// frame's text) and the binary body (empty when the body length is 0). Moved whole from
// the reader to the thread that answers it; nobody else keeps a reference.
struct Frame {
  nolda::json::Document document;
  std::string body;

  // The message: the document's root.
  nolda::json::View message() const { return document.root(); }
};

// ---------------------------------------------------------------------------------------
// Reading

// Reads up to `size` bytes into `buffer`; gives how many were read (0 at the end of
// input) or the read error.
using ReadSome =
    std::function<nolda::Result<std::size_t, ServerError>(char* buffer, std::size_t size)>;

// Reads from a file descriptor, retrying when a signal interrupts the read; an error is
// the operating system's text (`Io`).
ReadSome fd_source(int fd);

// Reads frames one after the other from a byte source, through a buffer of its own.
// Only one thread uses a reader.
class FrameReader {
 public:
  explicit FrameReader(ReadSome source);

  // The next frame; nothing at the end of input exactly between two frames; otherwise
  // `InvalidFrame` with the failure's description: kFrameCutShort for input that ends
  // inside a frame, the `FrameTooLarge` sentence for a length over the limit or a JSON
  // length of 0, the JSON reader's sentence (with line and column) for text that does not
  // parse, or the source's own sentence. After a failure the reader is not used again.
  nolda::Result<std::optional<Frame>, ServerError> next();

 private:
  // Fills `out` with exactly `size` bytes; false with `error_` set when input ends first
  // or the source fails. `clean_end`, when given, is set when the input ends before
  // the first byte, which is not an error there.
  bool read_exact(char* out, std::size_t size, bool* clean_end);

  ReadSome source_;
  std::string buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::string error_;
};

// The two kinds of message the engine reads.
enum class MessageType : std::uint8_t { Request, HostResponse };

// Checks a read message: `v` must be the integer 1 (`UnsupportedVersion` otherwise) and
// `type` the string "request" or "host-response" (`UnknownFrameType` otherwise). Nothing
// else is looked at here.
nolda::Result<MessageType, ServerError> check_frame(nolda::json::View message);

// The `id` of a message when it is a non-negative integer.
std::optional<std::uint64_t> request_id(nolda::json::View message);

// ---------------------------------------------------------------------------------------
// Writing

// The two parts of an outgoing frame.
struct FrameParts {
  std::string json;
  std::string body;
};

// Builds an outgoing message whose payload is already JSON text. `envelope` is an
// object holding every key but the payload. When `force_inline` is set or the payload
// text is shorter than kInlinePayloadLimit, the payload text is spliced unchanged into
// the envelope's compact text under `payload_key` and the body is empty; otherwise the
// envelope gains `json` true, its compact text is the JSON and the payload text is the
// body. The payload is never parsed or rewritten. Fails with the writer's sentence
// (`NotWritable`) when the envelope cannot be written.
nolda::Result<FrameParts, ServerError> json_frame(nolda::json::Value envelope,
                                                  std::string_view payload_key, std::string payload,
                                                  bool force_inline);

// The 8-byte header of a frame with these lengths (both must be within the limit).
std::string frame_header(std::uint32_t json_length, std::uint32_t body_length);

}  // namespace nolda_app::backend
