#include "nolda-app/backend/admission.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "nolda-app/backend/dispatch_testing.hpp"
#include "nolda-app/backend/host.hpp"
#include "nolda/json/value.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend {
namespace {

using namespace std::chrono_literals;
using nolda::json::Value;

// A monotonic clock that moves only when the test says so.
struct FakeClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<FakeClock>;
  static constexpr bool is_steady = true;

  static inline std::atomic<rep> ticks{0};
  static time_point now() { return time_point(duration(ticks.load())); }
  static void advance(duration by) { ticks += by.count(); }
};

// An ask function that counts its calls and answers what the test sets.
struct CountingAsk {
  std::atomic<int>* calls;
  std::atomic<bool>* answer;
  bool operator()() const {
    ++*calls;
    return answer->load();
  }
};

TEST(Admission, AnAnswerIsReusedForLessThanItsMemory) {
  std::atomic<int> calls{0};
  std::atomic<bool> answer{true};
  Admission<CountingAsk, FakeClock> gate(CountingAsk{&calls, &answer}, 250ms);

  EXPECT_TRUE(gate.open());
  EXPECT_EQ(calls, 1);
  FakeClock::advance(100ms);
  answer = false;
  EXPECT_TRUE(gate.open());  // remembered, not asked again
  EXPECT_EQ(calls, 1);
  FakeClock::advance(149ms);
  EXPECT_TRUE(gate.open());
  EXPECT_EQ(calls, 1);
  FakeClock::advance(1ms);  // exactly 250 ms old: asked again
  EXPECT_FALSE(gate.open());
  EXPECT_EQ(calls, 2);
  FakeClock::advance(300ms);
  answer = true;
  EXPECT_TRUE(gate.open());
  EXPECT_EQ(calls, 3);
}

TEST(Admission, AFalseAnswerIsRememberedLikeTrue) {
  std::atomic<int> calls{0};
  std::atomic<bool> answer{false};
  Admission<CountingAsk, FakeClock> gate(CountingAsk{&calls, &answer}, 250ms);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(gate.open());
    FakeClock::advance(40ms);
  }
  EXPECT_EQ(calls, 1);
}

TEST(Admission, TheMemoryStartsWhenTheAnswerArrives) {
  std::atomic<int> calls{0};
  // The ask itself takes 200 ms of clock time; the answer is fresh when it returns.
  auto slow = [&calls] {
    ++calls;
    FakeClock::advance(200ms);
    return true;
  };
  Admission<decltype(slow), FakeClock> gate(slow, 250ms);
  EXPECT_TRUE(gate.open());
  FakeClock::advance(200ms);
  EXPECT_TRUE(gate.open());
  EXPECT_EQ(calls, 1);
}

TEST(Admission, AThreadArrivingDuringAnAskWaitsAndReusesItsAnswer) {
  std::atomic<int> calls{0};
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto blocking = [&] {
    ++calls;
    entered.set_value();
    released.wait();
    return false;
  };
  Admission<decltype(blocking), FakeClock> gate(blocking, 250ms);

  std::future<bool> first = std::async(std::launch::async, [&] { return gate.open(); });
  entered.get_future().wait();
  std::atomic<bool> second_done{false};
  std::future<bool> second = std::async(std::launch::async, [&] {
    bool answer = gate.open();
    second_done = true;
    return answer;
  });
  // The second caller cannot get past the gate while the first is asking.
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout);
  EXPECT_FALSE(second_done);
  release.set_value();
  EXPECT_FALSE(first.get());
  EXPECT_FALSE(second.get());
  EXPECT_EQ(calls, 1);
}

TEST(Admission, OnlyABooleanAnswerOfTheHostCanHoldWorkBack) {
  struct Case {
    const char* what;
    HostAnswer answer;
    bool admitted;
  };
  const Case cases[] = {
      {"true", Value(true), true},
      {"false", Value(false), false},
      {"a string", Value("no"), true},
      {"a number", Value(0), true},
      {"null", Value(), true},
      {"an object", Value::object(), true},
      {"a host error", nolda::fail(ServerError(ServerFailure::DesktopActionFailed)), true},
      {"a time-out",
       nolda::fail(ServerError(ServerFailure::HostDidNotAnswer, "background_admission")), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(admission::admitted(c.answer), c.admitted);
  }
}

TEST(Admission, OfHostAsksBackgroundAdmissionOnceAndReusesTheAnswer) {
  testing_support::PipeHost pipe;
  auto gate = admission::of_host(pipe.host());
  std::future<bool> opened = std::async(std::launch::async, [&] { return gate.open(); });

  auto request = pipe.next_frame();
  ASSERT_TRUE(request);
  const nolda::json::View message = request->message();
  EXPECT_EQ(message.find("type")->as_string(), "host-request");
  EXPECT_EQ(message.find("command")->as_string(), "background_admission");
  EXPECT_EQ(*message.find("args"), Value::object());
  Value response = Value::object();
  response.set("v", 1);
  response.set("type", "host-response");
  response.set("id", message.find("id")->to_value());
  response.set("ok", true);
  response.set("result", false);
  pipe.answer(std::move(response));
  EXPECT_FALSE(opened.get());

  // Within the memory the answer is reused: nothing more is written.
  EXPECT_FALSE(gate.open());
  pipe.expect_only_marker_next();
}

TEST(Admission, AHostThatIsGoneAdmits) {
  testing_support::PipeHost pipe;
  pipe.host().disconnect();
  auto gate = admission::of_host(pipe.host());
  EXPECT_TRUE(gate.open());
}

}  // namespace
}  // namespace nolda_app::backend
