#include "nolda-app/backend/protocol.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend {
namespace {

using nolda::json::Value;

std::string frame_bytes(std::string_view json, std::string_view body = {}) {
  std::string out = frame_header(static_cast<std::uint32_t>(json.size()),
                                 static_cast<std::uint32_t>(body.size()));
  out += json;
  out += body;
  return out;
}

std::string raw_header(std::uint32_t json_length, std::uint32_t body_length) {
  return frame_header(json_length, body_length);
}

// A source over bytes held in memory, giving at most `chunk` bytes per read, counting
// the bytes it handed out.
struct MemorySource {
  std::string bytes;
  std::size_t chunk = SIZE_MAX;
  std::size_t at = 0;

  ReadSome source() {
    return [this](char* buffer, std::size_t size) -> nolda::Result<std::size_t, ServerError> {
      std::size_t n = std::min({size, chunk, bytes.size() - at});
      std::copy_n(bytes.data() + at, n, buffer);
      at += n;
      return n;
    };
  }
};

std::string read_error(std::string bytes, std::size_t chunk = SIZE_MAX) {
  MemorySource memory{std::move(bytes), chunk};
  FrameReader reader(memory.source());
  auto frame = reader.next();
  if (frame) return frame->has_value() ? "<frame>" : "<end>";
  // Every reading failure is an invalid frame; its description tells which.
  if (frame.error().kind != ServerFailure::InvalidFrame)
    return "<" + frame.error().to_string() + ">";
  return frame.error().detail;
}

TEST(BackendFrameReading, ReadsFramesOneAfterAnotherThenEndsCleanly) {
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{SIZE_MAX}}) {
    SCOPED_TRACE(chunk);
    MemorySource memory{frame_bytes(R"({"v":1,"type":"request","id":1})") +
                            frame_bytes(R"( {"v":1} )", std::string_view("body\0bytes", 10)) +
                            frame_bytes("[]"),
                        chunk};
    FrameReader reader(memory.source());

    auto first = reader.next();
    ASSERT_TRUE(first && first->has_value());
    EXPECT_EQ((*first)->message().find("id")->as_u64(), 1u);
    EXPECT_EQ((*first)->body, "");

    auto second = reader.next();
    ASSERT_TRUE(second && second->has_value());
    EXPECT_EQ((*second)->message().find("v")->as_u64(), 1u);
    EXPECT_EQ((*second)->body, std::string("body\0bytes", 10));

    auto third = reader.next();
    ASSERT_TRUE(third && third->has_value());
    EXPECT_TRUE((*third)->message().is_array());

    auto end = reader.next();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->has_value());
  }
}

TEST(BackendFrameReading, InputEndingInsideAFrameIsCutShort) {
  const std::string whole = frame_bytes(R"({"v":1})", "abc");
  // Every cut but the one before the first byte and the one after the last.
  for (std::size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(read_error(whole.substr(0, cut)), kFrameCutShort);
  }
  EXPECT_EQ(read_error(""), "<end>");
  EXPECT_EQ(read_error(whole), "<frame>");
}

TEST(BackendFrameReading, LengthLimits) {
  struct Case {
    std::uint32_t json_length;
    std::uint32_t body_length;
    const char* want;
  };
  const Case cases[] = {
      {0, 0, "Frame exceeds backend limits"},
      {0, 5, "Frame exceeds backend limits"},
      {kFrameLimit + 1, 0, "Frame exceeds backend limits"},
      {2, kFrameLimit + 1, "Frame exceeds backend limits"},
      {0xffffffffu, 0xffffffffu, "Frame exceeds backend limits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.json_length << " " << c.body_length);
    // Only the header is given: the check must come before any part is read.
    EXPECT_EQ(read_error(raw_header(c.json_length, c.body_length)), c.want);
  }
}

TEST(BackendFrameReading, BodyOfExactlyTheLimitIsRead) {
  std::string body(kFrameLimit, 'x');
  body.back() = 'y';
  MemorySource memory{frame_bytes(R"({"v":1})", body)};
  body.clear();
  FrameReader reader(memory.source());
  auto frame = reader.next();
  ASSERT_TRUE(frame && frame->has_value());
  EXPECT_EQ((*frame)->body.size(), kFrameLimit);
  EXPECT_EQ((*frame)->body.back(), 'y');
  EXPECT_EQ(memory.at, memory.bytes.size());
}

TEST(BackendFrameReading, TextThatDoesNotParseGivesTheReadersSentence) {
  struct Case {
    const char* json;
    const char* want;
  };
  const Case cases[] = {
      {R"({"v":1} x)", "trailing characters at line 1 column 9"},
      {"{\"v\":1,\n\"type\"}", "expected `:` at line 2 column 7"},
      {"{", "EOF while parsing an object at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto expected = nolda::json::parse(c.json);
    ASSERT_FALSE(expected);
    EXPECT_EQ(read_error(frame_bytes(c.json)), expected.error().to_string());
    EXPECT_EQ(read_error(frame_bytes(c.json)), c.want);
  }
}

TEST(BackendFrameReading, SourceErrorsArePassedOn) {
  FrameReader reader([](char*, std::size_t) -> nolda::Result<std::size_t, ServerError> {
    return nolda::fail(ServerError::with_detail(ServerFailure::Io, "Input/output error"));
  });
  auto frame = reader.next();
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().detail, "Input/output error");
  EXPECT_EQ(frame.error().to_string(), "Invalid backend frame: Input/output error");
}

TEST(BackendFrameReading, ReadsFromAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Larger than a pipe holds, so reading and writing must overlap.
  const std::string body(300'000, 'b');
  const std::string bytes = frame_bytes(R"({"v":1,"type":"request"})", body) + frame_bytes("{}");
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  FrameReader reader(fd_source(fds[0]));
  auto first = reader.next();
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ((*first)->body, body);
  auto second = reader.next();
  ASSERT_TRUE(second && second->has_value());
  auto end = reader.next();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->has_value());
  writer.join();
  ::close(fds[0]);
}

TEST(BackendFrameChecking, VersionThenType) {
  struct Case {
    const char* json;
    const char* want;  // "request", "host-response" or the sentence
  };
  const Case cases[] = {
      {R"({"v":1,"type":"request"})", "request"},
      {R"({"type":"host-response","v":1,"id":"x"})", "host-response"},
      {R"({"v":1.0,"type":"request"})", "Unsupported backend protocol version."},
      {R"({"v":"1","type":"request"})", "Unsupported backend protocol version."},
      {R"({"v":2,"type":"request"})", "Unsupported backend protocol version."},
      {R"({"v":-1,"type":"request"})", "Unsupported backend protocol version."},
      {R"({"type":"request","id":1,"command":"focus"})", "Unsupported backend protocol version."},
      {R"([1])", "Unsupported backend protocol version."},
      {R"(1)", "Unsupported backend protocol version."},
      {R"({"v":2,"type":"nonsense"})", "Unsupported backend protocol version."},
      {R"({"v":1,"type":"response"})", "Unknown backend frame type."},
      {R"({"v":1,"type":"event"})", "Unknown backend frame type."},
      {R"({"v":1,"type":"Request"})", "Unknown backend frame type."},
      {R"({"v":1,"type":5})", "Unknown backend frame type."},
      {R"({"v":1})", "Unknown backend frame type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto message = nolda::json::parse(c.json);
    ASSERT_TRUE(message);
    auto type = check_frame(*message);
    std::string got = !type                           ? type.error().to_string()
                      : *type == MessageType::Request ? "request"
                                                      : "host-response";
    EXPECT_EQ(got, c.want);
  }
}

Value response_envelope() {
  Value envelope = Value::object();
  envelope.set("v", 1);
  envelope.set("type", "response");
  envelope.set("id", 7);
  envelope.set("ok", true);
  return envelope;
}

TEST(BackendJsonFrame, SplicesTheSmallPayloadUnchanged) {
  auto parts = json_frame(response_envelope(), "result", "[1, 2]", false);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->json, R"({"v":1,"type":"response","id":7,"ok":true,"result":[1, 2]})");
  EXPECT_EQ(parts->body, "");

  auto empty = json_frame(Value::object(), "payload", "null", false);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->json, R"({"payload":null})");
}

TEST(BackendJsonFrame, PayloadOf64KiBMovesToTheBody) {
  for (std::size_t size : {kInlinePayloadLimit - 1, kInlinePayloadLimit, kInlinePayloadLimit + 1}) {
    SCOPED_TRACE(size);
    // A JSON string of exactly `size` bytes.
    std::string payload = "\"" + std::string(size - 2, 'a') + "\"";
    auto parts = json_frame(response_envelope(), "result", payload, false);
    ASSERT_TRUE(parts);
    if (size < kInlinePayloadLimit) {
      EXPECT_EQ(parts->json,
                R"({"v":1,"type":"response","id":7,"ok":true,"result":)" + payload + "}");
      EXPECT_EQ(parts->body, "");
    } else {
      EXPECT_EQ(parts->json, R"({"v":1,"type":"response","id":7,"ok":true,"json":true})");
      EXPECT_EQ(parts->body, payload);
    }
  }
}

TEST(BackendJsonFrame, ForcedInlineKeepsALargePayloadInline) {
  std::string payload = "\"" + std::string(200'000, 'z') + "\"";
  auto parts = json_frame(response_envelope(), "result", payload, true);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->json.size(),
            std::string(R"({"v":1,"type":"response","id":7,"ok":true,"result":})").size() +
                payload.size());
  EXPECT_TRUE(parts->json.ends_with(payload + "}"));
  EXPECT_EQ(parts->body, "");
  // The spliced text reads back as the envelope with the payload under its key.
  auto read = nolda::json::parse(parts->json);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->find("result")->as_string()->size(), 200'000u);
}

TEST(BackendJsonFrame, AnEnvelopeThatCannotBeWrittenIsASentence) {
  Value envelope = response_envelope();
  envelope.set("bad", std::numeric_limits<double>::infinity());
  for (std::size_t size : {std::size_t{4}, kInlinePayloadLimit}) {
    auto parts = json_frame(envelope, "result", std::string(size, '1'), false);
    ASSERT_FALSE(parts);
    EXPECT_EQ(parts.error().to_string(),
              "cannot write the number inf as JSON: JSON numbers must be finite");
  }
  auto not_object = json_frame(Value::array(), "result", "1", false);
  EXPECT_FALSE(not_object);
}

TEST(BackendFrameHeader, BigEndianLengths) {
  std::string header = frame_header(0x01020304u, kFrameLimit);
  ASSERT_EQ(header.size(), 8u);
  EXPECT_EQ(header, std::string("\x01\x02\x03\x04\x04\x00\x00\x00", 8));
}

}  // namespace
}  // namespace nolda_app::backend
