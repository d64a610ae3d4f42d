#include "nolda-app/backend/host_call.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <future>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "nolda-app/backend/dispatch_testing.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend {
namespace {

using nolda::json::Value;
using namespace std::chrono_literals;

Value parse(std::string_view text) {
  auto value = nolda::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : Value();
}

std::string shown(const HostAnswer& answer) {
  if (!answer) return "error: " + answer.error().to_string();
  return "value: " + nolda::json::to_compact(*answer).value_or("?");
}

TEST(HostBudget, TheTableByExactName) {
  for (const HostCommandBudget& entry : kHostCommands) {
    SCOPED_TRACE(entry.command);
    EXPECT_EQ(host_budget_secs(entry.command), entry.secs);
    // Near misses are other names: case, a space, a prefix, a byte past the end.
    std::string upper(entry.command);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& other : {upper, std::string(entry.command) + " ",
                                     std::string(entry.command.substr(0, entry.command.size() - 1)),
                                     std::string(entry.command) + std::string(1, '\0')}) {
      EXPECT_EQ(host_budget_secs(other), kDefaultBudgetSecs) << other;
    }
  }
  for (std::string_view other : {"", "capture", "capture_", "unlisted"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(host_budget_secs(other), kDefaultBudgetSecs);
  }
}

TEST(HostBudget, TheCatalogueAgreesWithTheTableWhereItUsesIt) {
  std::set<std::string_view> seen;
  for (const HostCommandBudget& entry : kHostCommands) {
    SCOPED_TRACE(entry.command);
    EXPECT_TRUE(seen.insert(entry.command).second) << "listed twice";
    EXPECT_EQ(host_budget(entry.command), std::chrono::seconds(entry.secs));
  }
  EXPECT_EQ(host_budget("unlisted"), std::chrono::seconds(kDefaultBudgetSecs));
  EXPECT_EQ(ServerError(ServerFailure::HostDidNotAnswer, "capture_eval").to_string(),
            "The desktop host did not answer capture_eval.");
}

class HostAskTest : public ::testing::Test {
 protected:
  testing_support::PipeHost pipe_;
  const Host& host() { return pipe_.host(); }

  // Starts an ask on a thread of its own.
  std::future<HostAnswer> ask_async(std::string command, Value args,
                                    const std::atomic<bool>* cancel,
                                    std::chrono::nanoseconds budget) {
    return std::async(std::launch::async, [this, command, args, cancel, budget]() mutable {
      return ask(host(), command, std::move(args), cancel, budget);
    });
  }
};

TEST_F(HostAskTest, TheHostsAnswerReachesTheAsker) {
  auto asked = ask_async("capture_eval", parse(R"({"script":"1+1","n":[1,null]})"), nullptr, 30s);
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-request","id":1,"command":"capture_eval",)"
                               R"("args":{"script":"1+1","n":[1,null]}})");
  EXPECT_EQ(pipe_.pending(), 1u);
  pipe_.answer(parse(R"({"v":1,"type":"host-response","id":1,"ok":true,"result":{"a":[2]}})"));
  EXPECT_EQ(shown(asked.get()), R"(value: {"a":[2]})");
  EXPECT_EQ(pipe_.pending(), 0u);
  // No host cancel follows an answered ask.
  pipe_.expect_only_marker_next();
}

TEST_F(HostAskTest, AnswersAreTurnedIntoValuesOrSentences) {
  struct Case {
    const char* response;  // without `v`, `type` and `id`
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {R"("ok":true,"result":[1,"x"])", "", R"(value: [1,"x"])"},
      {R"("ok":true)", "", "value: null"},
      {R"("ok":true,"result":null)", "", "value: null"},
      {R"("ok":true,"text":true,"result":5)", "caf\xC3\xA9", "value: \"caf\xC3\xA9\""},
      {R"("ok":true,"text":true)", "", R"(value: "")"},
      {R"("ok":true,"text":true)", "\xFF\xFE",
       "error: The desktop host answered text that is not UTF-8."},
      {R"("ok":false,"error":"The page did not load.")", "", "error: The page did not load."},
      {R"("ok":false,"text":true,"error":"No.")", "ignored", "error: No."},
      {R"("ok":false)", "", "error: The desktop action failed."},
      {R"("ok":false,"error":{"message":"x"})", "", "error: The desktop action failed."},
      {R"("ok":"true","result":1)", "", "error: The desktop action failed."},
      {R"("result":1)", "", "error: The desktop action failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    auto asked = ask_async("animation_render", Value::object(), nullptr, 30s);
    auto request = pipe_.next_frame();
    ASSERT_TRUE(request);
    const std::uint64_t id = *request->message().find("id")->as_u64();
    pipe_.answer(parse(R"({"v":1,"type":"host-response","id":)" + std::to_string(id) + "," +
                       c.response + "}"),
                 c.body);
    EXPECT_EQ(shown(asked.get()), c.expected);
  }
  EXPECT_EQ(pipe_.pending(), 0u);
}

TEST_F(HostAskTest, AZeroBudgetWritesTheRequestThenACancelAndDoesNotWait) {
  auto answer = ask(host(), "capture_eval", Value::object(), nullptr, 0ns);
  EXPECT_EQ(shown(answer), "error: The desktop host did not answer capture_eval.");
  EXPECT_EQ(pipe_.next_text(),
            R"({"v":1,"type":"host-request","id":1,"command":"capture_eval","args":{}})");
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-cancel","id":1})");
  EXPECT_EQ(pipe_.pending(), 0u);
}

TEST_F(HostAskTest, ALateAnswerIsDroppedAndDoesNotDisturbTheNextAsk) {
  auto timed_out = ask(host(), "maximize", Value::object(), nullptr, 150ms);
  EXPECT_EQ(shown(timed_out), "error: The desktop host did not answer maximize.");
  EXPECT_EQ(pipe_.next_text(),
            R"({"v":1,"type":"host-request","id":1,"command":"maximize","args":{}})");
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-cancel","id":1})");

  auto next = ask_async("maximize", Value(), nullptr, 30s);
  EXPECT_EQ(pipe_.next_text(),
            R"({"v":1,"type":"host-request","id":2,"command":"maximize","args":null})");
  // The answer to the abandoned request arrives first; it belongs to nobody.
  pipe_.answer(parse(R"({"v":1,"type":"host-response","id":1,"ok":true,"result":"late"})"));
  pipe_.answer(parse(R"({"v":1,"type":"host-response","id":2,"ok":true,"result":"mine"})"));
  // A second answer for the same id is delivered only once.
  pipe_.answer(parse(R"({"v":1,"type":"host-response","id":2,"ok":true,"result":"again"})"));
  EXPECT_EQ(shown(next.get()), R"(value: "mine")");
  EXPECT_EQ(pipe_.pending(), 0u);
}

TEST_F(HostAskTest, ACancelFlagSetBeforehandWritesNothingAndTakesNoId) {
  std::atomic<bool> cancel{true};
  auto answer = ask(host(), "capture_open", Value::object(), &cancel, 30s);
  EXPECT_EQ(shown(answer), "error: Import cancelled.");
  EXPECT_EQ(pipe_.connection().next_id.load(), 1u);
  pipe_.expect_only_marker_next();

  // The next ask gets the id that the cancelled one would have taken.
  auto zero = ask(host(), "capture_open", Value::object(), nullptr, 0ns);
  EXPECT_EQ(pipe_.next_text(),
            R"({"v":1,"type":"host-request","id":1,"command":"capture_open","args":{}})");
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-cancel","id":1})");
}

TEST_F(HostAskTest, ACancelFlagRaisedWhileWaitingSendsAHostCancel) {
  std::atomic<bool> cancel{false};
  auto asked = ask_async("browser_section_measure", Value::object(), &cancel, 3600s);
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-request","id":1,)"
                               R"("command":"browser_section_measure","args":{}})");
  cancel.store(true);
  // Noticed within one wait slice, far within the budget.
  ASSERT_EQ(asked.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(shown(asked.get()), "error: Import cancelled.");
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-cancel","id":1})");
  EXPECT_EQ(pipe_.pending(), 0u);
  // An answer after the cancel is ignored.
  pipe_.answer(parse(R"({"v":1,"type":"host-response","id":1,"ok":true})"));
  pipe_.expect_only_marker_next();
}

TEST_F(HostAskTest, DisconnectFailsWaitingAsksAtOnceAndLaterAsksWriteNothing) {
  auto first = ask_async("animation_export", Value::object(), nullptr, 3600s);
  auto second = ask_async("publication_render", Value::object(), nullptr, 3600s);
  ASSERT_TRUE(pipe_.next_frame());
  ASSERT_TRUE(pipe_.next_frame());
  EXPECT_EQ(pipe_.pending(), 2u);

  host().disconnect();
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(shown(first.get()), "error: The desktop host disconnected.");
  EXPECT_EQ(shown(second.get()), "error: The desktop host disconnected.");
  EXPECT_EQ(pipe_.pending(), 0u);

  // No host cancel is written for them, and a new ask neither writes nor waits.
  auto later = ask(host(), "animation_export", Value::object(), nullptr, 3600s);
  EXPECT_EQ(shown(later), "error: The desktop host disconnected.");
  EXPECT_EQ(pipe_.pending(), 0u);
  pipe_.expect_only_marker_next();
}

TEST_F(HostAskTest, AReplyDroppedWithoutAnswerMeansDisconnected) {
  auto asked = ask_async("resource_profile", Value::object(), nullptr, 3600s);
  ASSERT_TRUE(pipe_.next_frame());
  // Whoever holds the entry lets it go unanswered.
  {
    PendingAsks taken;
    pipe_.connection().pending.lock()->swap(taken);
  }
  ASSERT_EQ(asked.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(shown(asked.get()), "error: The desktop host disconnected.");
  pipe_.expect_only_marker_next();
}

TEST_F(HostAskTest, TwoAskersGetTheirOwnAnswersInWhateverOrderTheyCome) {
  auto a = ask_async("capture_frames", parse(R"({"who":"a"})"), nullptr, 30s);
  auto b = ask_async("capture_frames", parse(R"({"who":"b"})"), nullptr, 30s);
  std::map<std::string, std::uint64_t> ids;
  for (int i = 0; i < 2; ++i) {
    auto request = pipe_.next_frame();
    ASSERT_TRUE(request);
    ids[std::string(*request->message().find("args")->find("who")->as_string())] =
        *request->message().find("id")->as_u64();
  }
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids["a"], ids["b"]);
  for (const char* who : {"b", "a"})
    pipe_.answer(parse(R"({"v":1,"type":"host-response","id":)" + std::to_string(ids[who]) +
                       R"(,"ok":true,"result":")" + who + R"("})"));
  EXPECT_EQ(shown(a.get()), R"(value: "a")");
  EXPECT_EQ(shown(b.get()), R"(value: "b")");
}

TEST_F(HostAskTest, CallAsksWithTheStandardBudget) {
  auto called = std::async(std::launch::async,
                           [this] { return call(host(), "agent_picture_steps", parse(R"([1])")); });
  EXPECT_EQ(pipe_.next_text(),
            R"({"v":1,"type":"host-request","id":1,"command":"agent_picture_steps","args":[1]})");
  pipe_.answer(parse(R"({"v":1,"type":"host-response","id":1,"ok":true,"result":true})"));
  EXPECT_EQ(shown(called.get()), "value: true");
}

TEST_F(HostAskTest, ArgumentsTooLargeForOneFrameFailWithoutACancel) {
  Value args = Value::object();
  args.set("data", std::string(kFrameLimit, 'a'));
  auto answer = ask(host(), "share_board_pictures", std::move(args), nullptr, 30s);
  EXPECT_EQ(shown(answer), "error: Frame exceeds backend limits");
  EXPECT_EQ(pipe_.pending(), 0u);
  pipe_.expect_only_marker_next();
  // The connection is undisturbed: the next ask goes out with the next id.
  auto next = ask(host(), "share_board_pictures", Value::object(), nullptr, 0ns);
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-request","id":2,)"
                               R"("command":"share_board_pictures","args":{}})");
}

TEST_F(HostAskTest, ArgumentsThatCannotBeWrittenFailWithTheWritersSentence) {
  Value args = Value::object();
  args.set("x", std::numeric_limits<double>::quiet_NaN());
  auto answer = ask(host(), "capture_eval", std::move(args), nullptr, 30s);
  EXPECT_EQ(shown(answer),
            "error: cannot write the number NaN as JSON: JSON numbers must be finite");
  EXPECT_EQ(pipe_.pending(), 0u);
  pipe_.expect_only_marker_next();
}

}  // namespace
}  // namespace nolda_app::backend
