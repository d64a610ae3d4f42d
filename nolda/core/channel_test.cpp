#include "nolda/core/channel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nolda {
namespace {

using namespace std::chrono_literals;

// Long enough never to pass in a test run: a wait that does reach it is a fault the
// test run shows as a hang, never a flaky assertion.
constexpr auto kForever = std::chrono::hours(1);

// Spins (yielding) until `done` holds. Used to know another thread is parked in a wait
// before acting, without assuming anything about timing.
void spin_until(const std::function<bool()>& done) {
  while (!done()) std::this_thread::yield();
}

TEST(Channel, DeliversInSendingOrder) {
  for (Channel<int> ch : {Channel<int>::unbounded(), Channel<int>::bounded(8)}) {
    SCOPED_TRACE(ch.capacity() ? "bounded" : "unbounded");
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ch.send(i).has_value());
    EXPECT_EQ(ch.size(), 5u);
    EXPECT_EQ(ch.receive(), 0);
    EXPECT_EQ(ch.try_receive().value(), 1);
    EXPECT_EQ(ch.receive_for(0ms).value(), 2);
    EXPECT_EQ(ch.receive_until(std::chrono::steady_clock::now() - 1s).value(), 3);
    EXPECT_EQ(ch.receive_until(std::chrono::system_clock::now() + kForever).value(), 4);
    EXPECT_EQ(ch.size(), 0u);
    EXPECT_EQ(ch.try_receive().error(), ReceiveFailure::Empty);
  }
}

TEST(Channel, CopiesShareOneQueue) {
  Channel<std::string> a;
  Channel<std::string> b = a;
  Channel<std::string> other;
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == other);
  ASSERT_TRUE(b.send("via b").has_value());
  EXPECT_EQ(a.receive(), "via b");
  a.close();
  EXPECT_TRUE(b.is_closed());
  EXPECT_FALSE(other.is_closed());
}

TEST(Channel, TrySendReportsFullAndHandsValueBack) {
  Channel<std::unique_ptr<int>> ch = Channel<std::unique_ptr<int>>::bounded(2);
  EXPECT_EQ(ch.capacity(), 2u);
  ASSERT_TRUE(ch.try_send(std::make_unique<int>(1)).has_value());
  ASSERT_TRUE(ch.try_send(std::make_unique<int>(2)).has_value());

  auto full = ch.try_send(std::make_unique<int>(3));
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().failure, SendFailure::Full);
  ASSERT_NE(full.error().value, nullptr);
  EXPECT_EQ(*full.error().value, 3);
  EXPECT_EQ(full.error().to_string(), "sending on a full channel");

  EXPECT_EQ(**ch.try_receive(), 1);
  ASSERT_TRUE(ch.try_send(std::move(full.error().value)).has_value());
  EXPECT_EQ(**ch.receive(), 2);
  EXPECT_EQ(**ch.receive(), 3);
}

TEST(Channel, UnboundedNeverFull) {
  Channel<int> ch;
  EXPECT_EQ(ch.capacity(), std::nullopt);
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(ch.try_send(i).has_value());
  EXPECT_EQ(ch.size(), 10000u);
}

TEST(Channel, ZeroCapacityCountsAsOne) {
  Channel<int> ch = Channel<int>::bounded(0);
  EXPECT_EQ(ch.capacity(), 1u);
  ASSERT_TRUE(ch.try_send(1).has_value());
  EXPECT_EQ(ch.try_send(2).error().failure, SendFailure::Full);
}

TEST(Channel, ClosedChannelRefusesSendsButDrains) {
  Channel<std::string> ch;
  ASSERT_TRUE(ch.send("a").has_value());
  ASSERT_TRUE(ch.send("b").has_value());
  ch.close();
  ch.close();  // closing again is harmless
  EXPECT_TRUE(ch.is_closed());

  for (bool blocking : {true, false}) {
    SCOPED_TRACE(blocking ? "send" : "try_send");
    auto r = blocking ? ch.send("late") : ch.try_send("late");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().failure, SendFailure::Closed);
    EXPECT_EQ(r.error().value, "late");
    EXPECT_EQ(r.error().to_string(), "sending on a closed channel");
  }

  EXPECT_EQ(ch.receive(), "a");
  EXPECT_EQ(ch.receive_for(kForever).value(), "b");
  EXPECT_EQ(ch.receive(), std::nullopt);
  EXPECT_EQ(ch.try_receive().error(), ReceiveFailure::Closed);
  // Closed and drained: no waiting for the deadline.
  EXPECT_EQ(ch.receive_for(kForever).error(), ReceiveFailure::Closed);
  EXPECT_EQ(ch.receive_until(std::chrono::steady_clock::now() - 1s).error(),
            ReceiveFailure::Closed);
}

TEST(Channel, FullBoundedSenderIsReleasedByClose) {
  Channel<std::string> ch = Channel<std::string>::bounded(1);
  ASSERT_TRUE(ch.send("queued").has_value());
  ch.close();
  // A full closed channel reports Closed, not Full: nothing will ever make room.
  EXPECT_EQ(ch.try_send("x").error().failure, SendFailure::Closed);
  EXPECT_EQ(ch.send("y").error().failure, SendFailure::Closed);
  EXPECT_EQ(ch.receive(), "queued");
}

TEST(Channel, DeadlineExpiresOnAnEmptyOpenChannel) {
  Channel<int> ch;
  EXPECT_EQ(ch.receive_for(1ms).error(), ReceiveFailure::TimedOut);
  EXPECT_EQ(ch.receive_for(0ms).error(), ReceiveFailure::TimedOut);
  EXPECT_EQ(ch.receive_until(std::chrono::steady_clock::now() - 1h).error(),
            ReceiveFailure::TimedOut);
  EXPECT_EQ(ch.receive_until(std::chrono::system_clock::now() + 2ms).error(),
            ReceiveFailure::TimedOut);
  // A time-out leaves the channel usable.
  ASSERT_TRUE(ch.send(9).has_value());
  EXPECT_EQ(ch.receive_for(1ms).value(), 9);
  EXPECT_EQ(ch.waiting_receivers(), 0u);
}

TEST(Channel, ReceiverWithDeadlineWakesForAValue) {
  Channel<int> ch;
  Result<int, ReceiveFailure> got = fail(ReceiveFailure::Empty);
  std::jthread receiver([&] { got = ch.receive_for(kForever); });
  spin_until([&] { return ch.waiting_receivers() == 1; });
  ASSERT_TRUE(ch.send(42).has_value());
  receiver.join();
  EXPECT_EQ(got, 42);
}

TEST(Channel, CloseWakesEveryWaitingReceiver) {
  Channel<int> ch;
  constexpr int kBlocking = 4;
  constexpr int kWithDeadline = 4;
  std::atomic<int> saw_nothing = 0;
  std::atomic<int> saw_closed = 0;
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kBlocking; ++i)
      threads.emplace_back([&] {
        if (!ch.receive()) ++saw_nothing;
      });
    for (int i = 0; i < kWithDeadline; ++i)
      threads.emplace_back([&] {
        auto r = ch.receive_for(kForever);
        if (!r && r.error() == ReceiveFailure::Closed) ++saw_closed;
      });
    spin_until([&] { return ch.waiting_receivers() == kBlocking + kWithDeadline; });
    ch.close();
  }  // joins
  EXPECT_EQ(saw_nothing, kBlocking);
  EXPECT_EQ(saw_closed, kWithDeadline);
  EXPECT_EQ(ch.waiting_receivers(), 0u);
}

TEST(Channel, CloseWakesEveryWaitingSenderWithItsValue) {
  Channel<int> ch = Channel<int>::bounded(1);
  ASSERT_TRUE(ch.send(-1).has_value());
  constexpr int kSenders = 5;
  std::vector<Result<void, SendError<int>>> results(kSenders);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kSenders; ++i)
      threads.emplace_back([&, i] { results[static_cast<std::size_t>(i)] = ch.send(i); });
    spin_until([&] { return ch.waiting_senders() == kSenders; });
    ch.close();
  }
  for (int i = 0; i < kSenders; ++i) {
    SCOPED_TRACE(i);
    const auto& r = results[static_cast<std::size_t>(i)];
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().failure, SendFailure::Closed);
    EXPECT_EQ(r.error().value, i);
  }
  EXPECT_EQ(ch.receive(), -1);
  EXPECT_EQ(ch.receive(), std::nullopt);
}

TEST(Channel, BoundedSendWaitsForRoom) {
  constexpr std::size_t kCapacity = 3;
  constexpr int kItems = 2000;
  Channel<int> ch = Channel<int>::bounded(kCapacity);
  std::atomic<int> sends_done = 0;
  std::jthread producer([&] {
    for (int i = 0; i < kItems; ++i) {
      ASSERT_TRUE(ch.send(i).has_value());
      ++sends_done;
    }
  });
  // Between two receives of the only consumer, a finished send has a queued value that
  // has not been taken yet, so finished sends may lead by the capacity at most.
  for (int received = 0; received < kItems; ++received) {
    ASSERT_LE(sends_done.load(), received + static_cast<int>(kCapacity));
    ASSERT_LE(ch.size(), kCapacity);
    std::optional<int> v = ch.receive();
    ASSERT_EQ(v, received);
  }
  producer.join();
  EXPECT_EQ(ch.try_receive().error(), ReceiveFailure::Empty);
}

TEST(Channel, ManyProducersManyConsumers) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 3;
  constexpr int kPerProducer = 2000;
  for (Channel<std::pair<int, int>> ch :
       {Channel<std::pair<int, int>>::unbounded(), Channel<std::pair<int, int>>::bounded(5)}) {
    SCOPED_TRACE(ch.capacity() ? "bounded" : "unbounded");
    std::vector<std::vector<std::pair<int, int>>> got(kConsumers);
    std::vector<std::jthread> consumers;
    for (int c = 0; c < kConsumers; ++c)
      consumers.emplace_back([&, c] {
        auto& mine = got[static_cast<std::size_t>(c)];
        // Alternate the receiving calls so each of them meets contention.
        for (int n = 0;; ++n) {
          if (n % 2 == 0) {
            std::optional<std::pair<int, int>> v = ch.receive();
            if (!v) return;
            mine.push_back(*v);
          } else {
            auto v = ch.receive_for(kForever);
            if (!v) {
              EXPECT_EQ(v.error(), ReceiveFailure::Closed);
              return;
            }
            mine.push_back(*v);
          }
        }
      });
    {
      std::vector<std::jthread> producers;
      for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
          for (int i = 0; i < kPerProducer; ++i) ASSERT_TRUE(ch.send({p, i}).has_value());
        });
    }  // every producer has finished
    ch.close();
    consumers.clear();  // joins

    std::set<std::pair<int, int>> all;
    for (const auto& mine : got) {
      // Values of one producer reach one consumer in the order they were sent.
      std::vector<int> last(kProducers, -1);
      for (auto [p, i] : mine) {
        EXPECT_GT(i, last[static_cast<std::size_t>(p)]);
        last[static_cast<std::size_t>(p)] = i;
        EXPECT_TRUE(all.insert({p, i}).second) << "delivered twice: " << p << "," << i;
      }
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kProducers * kPerProducer));
  }
}

TEST(Channel, MoveOnlyValuesPassBetweenThreads) {
  Channel<std::unique_ptr<std::string>> ch = Channel<std::unique_ptr<std::string>>::bounded(1);
  std::jthread producer([&] {
    for (int i = 0; i < 100; ++i)
      ASSERT_TRUE(ch.send(std::make_unique<std::string>(std::to_string(i))).has_value());
    ch.close();
  });
  int n = 0;
  while (auto v = ch.receive()) {
    ASSERT_NE(*v, nullptr);
    EXPECT_EQ(**v, std::to_string(n++));
  }
  EXPECT_EQ(n, 100);
}

// Counts live instances, to see where queued values are destroyed.
struct Tracked {
  explicit Tracked(std::shared_ptr<int> c) : counter(std::move(c)) { ++*counter; }
  Tracked(Tracked&& o) noexcept : counter(o.counter) { ++*counter; }
  Tracked& operator=(Tracked&&) = delete;
  ~Tracked() { --*counter; }
  std::shared_ptr<int> counter;
};

TEST(Channel, CloseAndDiscardDropsQueuedValues) {
  auto live = std::make_shared<int>(0);
  Channel<Tracked> ch;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ch.send(Tracked(live)).has_value());
  EXPECT_EQ(*live, 3);
  EXPECT_EQ(ch.close_and_discard(), 3u);
  EXPECT_EQ(*live, 0);
  EXPECT_TRUE(ch.is_closed());
  EXPECT_EQ(ch.receive(), std::nullopt);
  EXPECT_EQ(ch.close_and_discard(), 0u);
}

TEST(Channel, ValuesDestroyedOutsideTheLock) {
  // A queued value whose destructor uses the same channel must not deadlock when it is
  // discarded.
  struct Reentrant {
    Channel<Reentrant>* channel = nullptr;
    bool armed = false;
    Reentrant(Channel<Reentrant>* c, bool a) : channel(c), armed(a) {}
    Reentrant(Reentrant&& o) noexcept : channel(o.channel), armed(std::exchange(o.armed, false)) {}
    Reentrant& operator=(Reentrant&&) = delete;
    ~Reentrant() {
      if (armed) (void)channel->is_closed();
    }
  };
  Channel<Reentrant> ch;
  ASSERT_TRUE(ch.send(Reentrant(&ch, true)).has_value());
  EXPECT_EQ(ch.close_and_discard(), 1u);
}

TEST(ChannelFailure, DisplaysAsSentences) {
  EXPECT_EQ(to_string(SendFailure::Full), "sending on a full channel");
  EXPECT_EQ(to_string(SendFailure::Closed), "sending on a closed channel");
  EXPECT_EQ(to_string(ReceiveFailure::Empty), "receiving on an empty channel");
  EXPECT_EQ(to_string(ReceiveFailure::TimedOut), "timed out waiting on channel");
  EXPECT_EQ(to_string(ReceiveFailure::Closed), "receiving on a closed channel");
  EXPECT_EQ(fmt::format("failed: {}", ReceiveFailure::Closed),
            "failed: receiving on a closed channel");
  EXPECT_EQ(fmt::format("{}", SendFailure::Closed), "sending on a closed channel");
}

TEST(Reply, CarriesOneAnswer) {
  auto [sender, receiver] = make_reply<std::string>();
  EXPECT_TRUE(sender.is_open());
  EXPECT_EQ(receiver.try_receive().error(), ReceiveFailure::Empty);
  EXPECT_EQ(receiver.receive_for(1ms).error(), ReceiveFailure::TimedOut);
  ASSERT_TRUE(sender.send("answer").has_value());
  EXPECT_FALSE(sender.is_open());  // spent

  auto again = sender.send("second");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().failure, SendFailure::Closed);
  EXPECT_EQ(again.error().value, "second");

  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now() - 1s).value(), "answer");
  // Taken once; nothing more can come.
  EXPECT_EQ(receiver.receive().error(), ReceiveFailure::Closed);
  EXPECT_EQ(receiver.try_receive().error(), ReceiveFailure::Closed);
}

TEST(Reply, EveryReceiveFormGetsTheAnswer) {
  using Receive = std::function<Result<int, ReceiveFailure>(ReplyReceiver<int>&)>;
  const std::pair<const char*, Receive> forms[] = {
      {"receive", [](ReplyReceiver<int>& r) { return r.receive(); }},
      {"try_receive", [](ReplyReceiver<int>& r) { return r.try_receive(); }},
      {"receive_for", [](ReplyReceiver<int>& r) { return r.receive_for(kForever); }},
      {"receive_until past",
       [](ReplyReceiver<int>& r) {
         return r.receive_until(std::chrono::system_clock::now() - 1h);
       }},
  };
  for (const auto& [name, receive] : forms) {
    SCOPED_TRACE(name);
    auto [sender, receiver] = make_reply<int>();
    ASSERT_TRUE(sender.send(7).has_value());
    EXPECT_EQ(receive(receiver), 7);
  }
}

TEST(Reply, SenderDroppedUnansweredClosesIt) {
  using Receive = std::function<Result<int, ReceiveFailure>(ReplyReceiver<int>&)>;
  const std::pair<const char*, Receive> forms[] = {
      {"receive", [](ReplyReceiver<int>& r) { return r.receive(); }},
      {"try_receive", [](ReplyReceiver<int>& r) { return r.try_receive(); }},
      {"receive_for", [](ReplyReceiver<int>& r) { return r.receive_for(kForever); }},
  };
  for (const auto& [name, receive] : forms) {
    SCOPED_TRACE(name);
    Reply<int> reply = make_reply<int>();
    { ReplySender<int> gone = std::move(reply.sender); }
    EXPECT_EQ(receive(reply.receiver), fail(ReceiveFailure::Closed));
  }
  // Also when overwritten by assignment.
  Reply<int> a = make_reply<int>();
  Reply<int> b = make_reply<int>();
  a.sender = std::move(b.sender);
  EXPECT_EQ(a.receiver.try_receive().error(), ReceiveFailure::Closed);
  EXPECT_EQ(b.receiver.try_receive().error(), ReceiveFailure::Empty);
  ASSERT_TRUE(a.sender.send(3).has_value());
  EXPECT_EQ(b.receiver.receive(), 3);
}

TEST(Reply, WaitingReceiverWakesWhenSenderGoes) {
  Reply<int> reply = make_reply<int>();
  Result<int, ReceiveFailure> got = 0;
  std::atomic<bool> started = false;
  std::jthread asker([&] {
    started = true;
    got = reply.receiver.receive();
  });
  spin_until([&] { return started.load(); });
  // Whether or not the asker is parked yet, dropping the sender must end its wait.
  { ReplySender<int> gone = std::move(reply.sender); }
  asker.join();
  EXPECT_EQ(got, fail(ReceiveFailure::Closed));
}

TEST(Reply, AnswerToAGoneReceiverComesBack) {
  Reply<std::unique_ptr<int>> reply = make_reply<std::unique_ptr<int>>();
  { ReplyReceiver<std::unique_ptr<int>> gone = std::move(reply.receiver); }
  EXPECT_FALSE(reply.sender.is_open());
  auto r = reply.sender.send(std::make_unique<int>(5));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().failure, SendFailure::Closed);
  ASSERT_NE(r.error().value, nullptr);
  EXPECT_EQ(*r.error().value, 5);
}

TEST(Reply, EmptyEndsAreClosed) {
  ReplySender<int> sender;
  ReplyReceiver<int> receiver;
  EXPECT_FALSE(sender.is_open());
  EXPECT_EQ(sender.send(1).error().failure, SendFailure::Closed);
  EXPECT_EQ(receiver.receive().error(), ReceiveFailure::Closed);
  EXPECT_EQ(receiver.try_receive().error(), ReceiveFailure::Closed);
  EXPECT_EQ(receiver.receive_for(kForever).error(), ReceiveFailure::Closed);
}

TEST(Reply, UntakenAnswerIsDestroyedWithTheReceiver) {
  auto live = std::make_shared<int>(0);
  {
    Reply<Tracked> reply = make_reply<Tracked>();
    ASSERT_TRUE(reply.sender.send(Tracked(live)).has_value());
    EXPECT_EQ(*live, 1);
  }
  EXPECT_EQ(*live, 0);
}

// Requests with their own reply, served by one thread, as a subsystem thread does.
struct Request {
  int operand = 0;
  ReplySender<int> reply;
};

TEST(Reply, RequestReplyThroughAServingThread) {
  Channel<Request> requests;
  std::jthread server([&] {
    while (std::optional<Request> r = requests.receive()) {
      // An asker that has gone is skipped.
      (void)r->reply.send(r->operand * r->operand);
    }
  });
  constexpr int kAskers = 6;
  constexpr int kAsks = 200;
  std::atomic<int> right = 0;
  {
    std::vector<std::jthread> askers;
    for (int a = 0; a < kAskers; ++a)
      askers.emplace_back([&, a] {
        for (int i = 0; i < kAsks; ++i) {
          auto [sender, receiver] = make_reply<int>();
          int n = a * 1000 + i;
          ASSERT_TRUE(requests.send(Request{n, std::move(sender)}).has_value());
          if (i % 10 == 0) continue;  // walk away without waiting
          if (receiver.receive_for(kForever) == n * n) ++right;
        }
      });
  }
  requests.close();
  server.join();
  EXPECT_EQ(right, kAskers * (kAsks - kAsks / 10));
}

TEST(Reply, RequestsQueuedBehindAStopLoseTheirReply) {
  Channel<Request> requests;
  std::vector<ReplyReceiver<int>> waiting;
  for (int i = 0; i < 3; ++i) {
    auto [sender, receiver] = make_reply<int>();
    ASSERT_TRUE(requests.send(Request{i, std::move(sender)}).has_value());
    waiting.push_back(std::move(receiver));
  }
  // One asker is already parked on its reply when the queue is dropped.
  Result<int, ReceiveFailure> parked = 0;
  std::jthread asker([&] { parked = waiting[0].receive(); });
  EXPECT_EQ(requests.close_and_discard(), 3u);
  asker.join();
  EXPECT_EQ(parked, fail(ReceiveFailure::Closed));
  EXPECT_EQ(waiting[1].receive(), fail(ReceiveFailure::Closed));
  EXPECT_EQ(waiting[2].receive_for(kForever), fail(ReceiveFailure::Closed));

  auto [sender, receiver] = make_reply<int>();
  auto late = requests.send(Request{9, std::move(sender)});
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().to_string(), "sending on a closed channel");
  // The unsent request still holds its reply; dropping it closes the reply.
  late = fail(SendError<Request>{});
  EXPECT_EQ(receiver.try_receive().error(), ReceiveFailure::Closed);
}

}  // namespace
}  // namespace nolda
