#include "nolda-app/backend/events.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nolda-app/backend/dispatch_testing.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend {
namespace {

using nolda::json::Value;

Value parse(std::string_view text) {
  auto value = nolda::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : Value();
}

// A JSON string payload whose compact text is exactly `length` bytes.
Value payload_of_length(std::size_t length) { return Value(std::string(length - 2, 'p')); }

// A record with an optional key and a flag, as event payload records are written.
struct Progress {
  std::string id;
  std::optional<std::string> detail;
  std::optional<bool> restarted;  // written only when true
  bool operator==(const Progress&) const = default;
};
auto json_record(nolda::json::Of<Progress>) {
  namespace j = nolda::json;
  return j::record<Progress>("Progress", j::field("id", &Progress::id),
                             j::field("detail", &Progress::detail),
                             j::field("restarted", &Progress::restarted));
}

TEST(EventNames, EveryNameIsNoldaSchemeAndKebabCase) {
  std::set<std::string_view> seen;
  for (std::string_view name : event::kAll) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(seen.insert(name).second);
    ASSERT_TRUE(name.starts_with("nolda://"));
    const std::string_view word = name.substr(8);
    ASSERT_FALSE(word.empty());
    EXPECT_NE(word.front(), '-');
    EXPECT_NE(word.back(), '-');
    for (char c : word) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '-') << c;
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(EventFrames, PayloadInlineBelow64KiBAndInTheBodyFromIt) {
  struct Case {
    std::size_t length;
    bool in_body;
  };
  const Case cases[] = {{2, false}, {65'535, false}, {65'536, true}, {200'000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Value payload = payload_of_length(c.length);
    const std::string text = nolda::json::to_compact(payload).value();
    ASSERT_EQ(text.size(), c.length);
    auto frame = event_frame(event::kAssets, payload);
    ASSERT_TRUE(frame) << frame.error().to_string();
    if (c.in_body) {
      EXPECT_EQ(frame->json, R"({"v":1,"type":"event","event":"nolda://assets","json":true})");
      EXPECT_EQ(frame->body, text);
    } else {
      EXPECT_EQ(frame->json,
                R"({"v":1,"type":"event","event":"nolda://assets","payload":)" + text + "}");
      EXPECT_TRUE(frame->body.empty());
    }
  }
}

TEST(EventFrames, PayloadsAreCompactInTheirOwnKeyOrder) {
  auto frame = event_frame(event::kMotionPreview, parse(R"({ "state" : "changed", "a" : [ 1 ] })"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(
      frame->json,
      R"({"v":1,"type":"event","event":"nolda://motion-preview","payload":{"state":"changed","a":[1]}})");

  // Optional keys that hold nothing are left out; a flag is written only when true.
  Value built = Value::object();
  set_optional(built, "sourceHash", std::optional<std::string>());
  set_optional(built, "nodeOrder", std::optional<std::vector<std::string>>({"n1"}));
  set_flag(built, "live", false);
  set_flag(built, "restarted", true);
  EXPECT_EQ(nolda::json::to_compact(built).value(), R"({"nodeOrder":["n1"],"restarted":true})");
}

TEST(EventFrames, APayloadThatCannotBeWrittenIsRefused) {
  Value payload = Value::object();
  payload.set("progress", std::numeric_limits<double>::quiet_NaN());
  auto frame = event_frame(event::kAnimationExport, payload);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().to_string(),
            "cannot write the number NaN as JSON: JSON numbers must be finite");
}

class EmitTest : public ::testing::Test {
 protected:
  testing_support::PipeHost pipe_;
  const Host& host() { return pipe_.host(); }
};

TEST_F(EmitTest, WritesOneEventFrameInlineOrWithItsBody) {
  ASSERT_TRUE(emit(host(), event::kPageFacts, parse(R"([{"path":"a.html"}])")));
  std::string body;
  EXPECT_EQ(pipe_.next_text(&body),
            R"({"v":1,"type":"event","event":"nolda://page-facts","payload":[{"path":"a.html"}]})");
  EXPECT_TRUE(body.empty());

  const Value big = payload_of_length(65'536);
  ASSERT_TRUE(emit(host(), event::kRenderRequests, big));
  EXPECT_EQ(pipe_.next_text(&body),
            R"({"v":1,"type":"event","event":"nolda://render-requests","json":true})");
  EXPECT_EQ(body, nolda::json::to_compact(big).value());
}

TEST_F(EmitTest, RecordsFollowThePayloadRules) {
  ASSERT_TRUE(
      emit_record(host(), event::kImportProgress, Progress{"i1", std::nullopt, std::nullopt}));
  EXPECT_EQ(pipe_.next_text(),
            R"({"v":1,"type":"event","event":"nolda://import-progress","payload":{"id":"i1"}})");
  ASSERT_TRUE(emit_record(host(), event::kImportProgress, Progress{"i2", "d", true}));
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"event","event":"nolda://import-progress",)"
                               R"("payload":{"id":"i2","detail":"d","restarted":true}})");
}

TEST_F(EmitTest, FailuresWriteNothing) {
  Value broken = Value::object();
  broken.set("x", std::numeric_limits<double>::infinity());
  auto refused = emit(host(), event::kSystemPicture, broken);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "cannot write the number inf as JSON: JSON numbers must be finite");
  pipe_.expect_only_marker_next();

  // A payload past the frame limit is refused before anything is written.
  auto oversized = emit(host(), event::kAssets, payload_of_length(kFrameLimit + 1));
  ASSERT_FALSE(oversized);
  EXPECT_EQ(oversized.error().to_string(), "Frame exceeds backend limits");
  pipe_.expect_only_marker_next();

  host().disconnect();
  auto gone = emit(host(), event::kTheme, Value::object());
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().to_string(), "The desktop host disconnected.");
  pipe_.expect_only_marker_next();
}

TEST_F(EmitTest, EventsOfManyThreadsArriveWholeAndInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  {
    std::vector<std::jthread> emitters;
    for (int t = 0; t < kThreads; ++t) {
      emitters.emplace_back([this, t] {
        for (int i = 0; i < kEach; ++i) {
          Value payload = Value::object();
          payload.set("thread", t);
          payload.set("seq", i);
          // Every fifth event is large enough to travel in the body.
          if (i % 5 == 0) payload.set("pad", std::string(70'000, 'x'));
          ASSERT_TRUE(emit(host(), event::kAssets, payload));
        }
      });
    }
  }
  std::vector<int> next_seq(kThreads, 0);
  for (int n = 0; n < kThreads * kEach; ++n) {
    auto frame = pipe_.next_frame();
    ASSERT_TRUE(frame);
    Value payload;
    if (const auto inline_payload = frame->message().find("payload")) {
      EXPECT_TRUE(frame->body.empty());
      payload = inline_payload->to_value();
    } else {
      ASSERT_EQ(frame->message().find("json")->as_bool(), std::optional<bool>(true));
      payload = parse(frame->body);
    }
    const int t = static_cast<int>(*payload.find("thread")->as_u64());
    const int seq = static_cast<int>(*payload.find("seq")->as_u64());
    EXPECT_EQ(seq, next_seq[t]) << "thread " << t;
    next_seq[t] = seq + 1;
  }
  pipe_.expect_only_marker_next();
}

}  // namespace
}  // namespace nolda_app::backend
