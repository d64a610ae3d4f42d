#include "nolda-app/backend/protocol.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "nolda/json/write.hpp"

namespace nolda_app::backend {

namespace {

// Room for many small frames per read; large parts are read straight into place.
constexpr std::size_t kReadBuffer = 64 * 1024;

std::uint32_t big_endian(const char* p) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[3]));
}

void put_big_endian(std::uint32_t n, char* p) {
  p[0] = static_cast<char>((n >> 24) & 0xff);
  p[1] = static_cast<char>((n >> 16) & 0xff);
  p[2] = static_cast<char>((n >> 8) & 0xff);
  p[3] = static_cast<char>(n & 0xff);
}

}  // namespace

ReadSome fd_source(int fd) {
  return [fd](char* buffer, std::size_t size) -> nolda::Result<std::size_t, ServerError> {
    for (;;) {
      ssize_t n = ::read(fd, buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno == EINTR) continue;
      return nolda::fail(
          ServerError::with_detail(ServerFailure::Io, std::system_category().message(errno)));
    }
  };
}

FrameReader::FrameReader(ReadSome source) : source_(std::move(source)) {
  buffer_.resize(kReadBuffer);
}

bool FrameReader::read_exact(char* out, std::size_t size, bool* clean_end) {
  std::size_t done = 0;
  while (done < size) {
    if (begin_ < end_) {
      std::size_t n = std::min(size - done, end_ - begin_);
      std::memcpy(out + done, buffer_.data() + begin_, n);
      begin_ += n;
      done += n;
      continue;
    }
    // The buffer is empty: read a large remainder straight into place, a small one
    // through the buffer so that the next frame's bytes come along.
    const std::size_t want = size - done;
    const bool direct = want >= buffer_.size();
    auto got = direct ? source_(out + done, want) : source_(buffer_.data(), buffer_.size());
    if (!got) {
      error_ = got.error().to_string();
      return false;
    }
    if (*got == 0) {
      if (clean_end != nullptr && done == 0) {
        *clean_end = true;
        return false;
      }
      error_ = std::string(kFrameCutShort);
      return false;
    }
    if (direct) {
      done += *got;
    } else {
      begin_ = 0;
      end_ = *got;
    }
  }
  return true;
}

nolda::Result<std::optional<Frame>, ServerError> FrameReader::next() {
  const auto invalid = [](std::string description) {
    return nolda::fail(
        ServerError::with_detail(ServerFailure::InvalidFrame, std::move(description)));
  };
  char header[kFrameHeaderSize];
  bool clean_end = false;
  // The first byte alone decides between a clean end and a frame.
  if (!read_exact(header, 1, &clean_end)) {
    if (clean_end) return std::optional<Frame>();
    return invalid(std::move(error_));
  }
  if (!read_exact(header + 1, kFrameHeaderSize - 1, nullptr)) return invalid(std::move(error_));
  const std::uint32_t body_length = big_endian(header + 4);
  const std::uint32_t json_length = big_endian(header);
  if (body_length > kFrameLimit || json_length == 0 || json_length > kFrameLimit)
    return invalid(ServerError(ServerFailure::FrameTooLarge).to_string());

  std::string json(json_length, '\0');
  if (!read_exact(json.data(), json.size(), nullptr)) return invalid(std::move(error_));
  Frame frame;
  frame.body.resize(body_length);
  if (body_length > 0 && !read_exact(frame.body.data(), frame.body.size(), nullptr))
    return invalid(std::move(error_));

  auto parsed = nolda::json::Document::parse(std::move(json));
  if (!parsed) return invalid(parsed.error().to_string());
  frame.document = std::move(*parsed);
  return std::optional<Frame>(std::move(frame));
}

nolda::Result<MessageType, ServerError> check_frame(nolda::json::View message) {
  const std::optional<nolda::json::View> v = message.find("v");
  if (!v || v->as_u64() != std::optional<std::uint64_t>(1))
    return nolda::fail(ServerError(ServerFailure::UnsupportedVersion));
  const std::optional<nolda::json::View> type = message.find("type");
  std::optional<std::string_view> word = type ? type->as_string() : std::nullopt;
  if (word == "request") return MessageType::Request;
  if (word == "host-response") return MessageType::HostResponse;
  return nolda::fail(ServerError(ServerFailure::UnknownFrameType));
}

std::optional<std::uint64_t> request_id(nolda::json::View message) {
  const std::optional<nolda::json::View> id = message.find("id");
  if (!id) return std::nullopt;
  return id->as_u64();
}

nolda::Result<FrameParts, ServerError> json_frame(nolda::json::Value envelope,
                                                  std::string_view payload_key, std::string payload,
                                                  bool force_inline) {
  const auto not_writable = [](std::string sentence) {
    return nolda::fail(ServerError::with_detail(ServerFailure::NotWritable, std::move(sentence)));
  };
  if (!envelope.is_object()) return not_writable("The message envelope is not a JSON object.");
  FrameParts parts;
  if (force_inline || payload.size() < kInlinePayloadLimit) {
    auto written = nolda::json::write_compact(envelope, parts.json);
    if (!written) return not_writable(written.error().to_string());
    // The envelope's text ends in the closing brace that the payload member goes before.
    parts.json.pop_back();
    parts.json.reserve(parts.json.size() + payload_key.size() + payload.size() + 5);
    if (parts.json.back() != '{') parts.json.push_back(',');
    nolda::json::write_string(payload_key, parts.json);
    parts.json.push_back(':');
    parts.json += payload;
    parts.json.push_back('}');
    return parts;
  }
  envelope.set("json", true);
  auto written = nolda::json::write_compact(envelope, parts.json);
  if (!written) return not_writable(written.error().to_string());
  parts.body = std::move(payload);
  return parts;
}

std::string frame_header(std::uint32_t json_length, std::uint32_t body_length) {
  std::string header(kFrameHeaderSize, '\0');
  put_big_endian(json_length, header.data());
  put_big_endian(body_length, header.data() + 4);
  return header;
}

}  // namespace nolda_app::backend
