#include "nolda-app/backend/external_hold.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace nolda_app::backend {
namespace {

using namespace std::chrono_literals;

// A stand-in for a held outside change: what happened, and who wrote it. It supersedes
// older changes as the held store's items do: the newest wins and takes over the older
// changes' holders.
struct Change {
  std::string event;
  std::vector<Holder> holders;
  bool operator==(const Change&) const = default;
};

Change superseding(Change newer, std::vector<Change> older) {
  for (const Change& old : older) add_missing_holders(newer.holders, old.holders);
  sort_holders(newer.holders);
  return newer;
}

static_assert(Supersede<Change>);

Holder agent(std::string name, std::optional<std::string> helper = std::nullopt,
             std::optional<std::string> node = std::nullopt) {
  return Holder{std::move(name), std::move(helper), std::move(node)};
}

// A fake monotonic clock: instants are offsets from an arbitrary origin.
ExternalHold<Change>::Instant at(std::chrono::milliseconds offset) {
  return ExternalHold<Change>::Instant{} + 1000s + offset;
}

std::vector<std::string> events(const std::vector<Change>& changes) {
  std::vector<std::string> out;
  for (const Change& c : changes) out.push_back(c.event);
  return out;
}

using Events = std::vector<std::string>;

TEST(ExternalHold, CoalesceProcessesTheFirstAndReleasesTheLastOncePerWindow) {
  ExternalHold<Change> hold(3s);
  EXPECT_EQ(events(hold.offer("a.html", {"first", {agent("zed")}}, HoldKind::Coalesce, at(0s))),
            Events{"first"});
  EXPECT_EQ(events(hold.offer("a.html", {"second", {agent("bea"), agent("cal", "x")}},
                              HoldKind::Coalesce, at(1s))),
            Events{});
  EXPECT_EQ(events(hold.offer("a.html", {"third", {agent("cal", "x"), agent("amy")}},
                              HoldKind::Coalesce, at(2s))),
            Events{});
  ASSERT_EQ(hold.slot("a.html")->items.size(), 1u);

  std::vector<Change> due = hold.take_due(at(3s));
  ASSERT_EQ(due.size(), 1u);
  // The third change, carrying the second's holders without duplicates, sorted; the
  // first was processed already and gives nothing.
  EXPECT_EQ(due[0], (Change{"third", {agent("amy"), agent("bea"), agent("cal", "x")}}));

  // The window was renewed to 6 s: a change at 3.5 s waits.
  EXPECT_EQ(events(hold.offer("a.html", {"fourth", {}}, HoldKind::Coalesce, at(3500ms))), Events{});
  EXPECT_EQ(hold.slot("a.html")->due, at(6s));
  EXPECT_EQ(events(hold.take_due(at(5999ms))), Events{});
  EXPECT_EQ(events(hold.take_due(at(6s))), Events{"fourth"});
}

TEST(ExternalHold, AWindowThatEndsEmptyClosesTheKey) {
  ExternalHold<Change> hold(3s);
  (void)hold.offer("a.html", {"first", {}}, HoldKind::Coalesce, at(0s));
  EXPECT_TRUE(hold.take_due(at(3s)).empty());
  EXPECT_EQ(hold.slot("a.html"), nullptr);
  EXPECT_EQ(events(hold.offer("a.html", {"again", {}}, HoldKind::Coalesce, at(3100ms))),
            Events{"again"});
}

TEST(ExternalHold, AnOfferAtExactlyTheDueTimeStartsAFreshWindow) {
  ExternalHold<Change> hold(3s);
  (void)hold.offer("a.html", {"first", {}}, HoldKind::Coalesce, at(0s));
  EXPECT_EQ(events(hold.offer("a.html", {"next", {}}, HoldKind::Coalesce, at(3s))), Events{"next"});
  EXPECT_EQ(hold.slot("a.html")->due, at(6s));
  EXPECT_EQ(events(hold.offer("a.html", {"held", {}}, HoldKind::Coalesce, at(5999ms))), Events{});
}

// The mended fault: items still held when their window has ended, but before the
// forwarder's take_due released them, used to be dropped with the slot that the next
// offer replaced, and their writers lost their credit. They are now superseded by the
// new item, which is processed at once carrying their holders.
TEST(ExternalHold, AReplacedSlotsHeldItemsPassTheirWritersCreditToTheNewItem) {
  for (HoldKind kind : {HoldKind::Coalesce, HoldKind::CoalesceKeepOpen}) {
    SCOPED_TRACE(to_string(kind));
    ExternalHold<Change> hold(3s);
    (void)hold.offer("a.html", {"first", {agent("zed")}}, kind, at(0s));
    (void)hold.offer("a.html", {"held", {agent("bea", "helper")}}, kind, at(1s));
    (void)hold.offer("a.html", {"held later", {agent("amy")}}, kind, at(2s));

    std::vector<Change> now = hold.offer(
        "a.html", {"late", {agent("cal"), agent("amy", std::nullopt, "n1")}}, kind, at(4s));
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(
        now[0],
        (Change{"late", {agent("amy", std::nullopt, "n1"), agent("bea", "helper"), agent("cal")}}));
    // The fresh window holds nothing, so nothing is released twice.
    const auto* slot = hold.slot("a.html");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->items.empty());
    EXPECT_EQ(slot->due, at(7s));
    EXPECT_EQ(slot->joinable, kind == HoldKind::CoalesceKeepOpen);
    EXPECT_TRUE(hold.take_due(at(7s)).empty());
  }
}

TEST(ExternalHold, AKeepOpenSlotSurvivesEmptyForOneJoin) {
  ExternalHold<Change> hold(3s);
  (void)hold.offer("a.html", {"appeared", {}}, HoldKind::CoalesceKeepOpen, at(0s));
  EXPECT_TRUE(hold.take_due(at(3s)).empty());
  ASSERT_NE(hold.slot("a.html"), nullptr);
  EXPECT_TRUE(hold.slot("a.html")->joinable);

  // Nothing held to join: processed now, and the mark is cleared.
  EXPECT_EQ(events(hold.offer("a.html", {"own write", {}}, HoldKind::JoinOpen, at(4s))),
            Events{"own write"});
  ASSERT_NE(hold.slot("a.html"), nullptr);
  EXPECT_FALSE(hold.slot("a.html")->joinable);
  EXPECT_TRUE(hold.take_due(at(5s)).empty());
  EXPECT_EQ(hold.slot("a.html"), nullptr);
}

TEST(ExternalHold, JoinOpenJoinsAHeldItemOnce) {
  ExternalHold<Change> hold(3s);
  (void)hold.offer("a.html", {"appeared", {}}, HoldKind::CoalesceKeepOpen, at(0s));
  (void)hold.offer("a.html", {"changed", {}}, HoldKind::CoalesceKeepOpen, at(1s));
  EXPECT_EQ(events(hold.offer("a.html", {"adopted", {}}, HoldKind::JoinOpen, at(2s))), Events{});
  EXPECT_EQ(events(hold.offer("a.html", {"again", {}}, HoldKind::JoinOpen, at(2500ms))),
            Events{"again"});
  // Joining never moves the window; both held items leave together, in arrival order.
  EXPECT_EQ(events(hold.take_due(at(3s))), (Events{"changed", "adopted"}));
}

TEST(ExternalHold, JoinOpenWithoutAJoinableSlotIsProcessedNowAndCreatesNothing) {
  ExternalHold<Change> hold(3s);
  EXPECT_EQ(events(hold.offer("b.html", {"x", {}}, HoldKind::JoinOpen, at(0s))), Events{"x"});
  EXPECT_EQ(hold.slot_count(), 0u);
  (void)hold.offer("a.html", {"first", {}}, HoldKind::Coalesce, at(0s));
  (void)hold.offer("a.html", {"held", {}}, HoldKind::Coalesce, at(1s));
  EXPECT_EQ(events(hold.offer("a.html", {"join", {}}, HoldKind::JoinOpen, at(2s))), Events{"join"});
  EXPECT_EQ(hold.slot("a.html")->items.size(), 1u);
}

TEST(ExternalHold, FlushSendsWhatIsHeldThenItself) {
  ExternalHold<Change> hold(3s);
  EXPECT_EQ(events(hold.offer("a.html", {"gone", {}}, HoldKind::Flush, at(0s))), Events{"gone"});
  EXPECT_EQ(hold.slot_count(), 0u);

  (void)hold.offer("a.html", {"first", {}}, HoldKind::CoalesceKeepOpen, at(0s));
  (void)hold.offer("a.html", {"held", {}}, HoldKind::CoalesceKeepOpen, at(1s));
  EXPECT_EQ(events(hold.offer("a.html", {"flush", {}}, HoldKind::Flush, at(2s))),
            (Events{"held", "flush"}));
  const auto* slot = hold.slot("a.html");
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->items.empty());
  EXPECT_EQ(slot->due, at(3s));
  EXPECT_TRUE(slot->joinable);
}

TEST(ExternalHold, TakeDueLeavesRunningWindowsAndReleasesEndedOnes) {
  ExternalHold<Change> hold(3s);
  (void)hold.offer("early.html", {"e1", {}}, HoldKind::Coalesce, at(0s));
  (void)hold.offer("early.html", {"e2", {}}, HoldKind::Coalesce, at(1s));
  (void)hold.offer("late.html", {"l1", {}}, HoldKind::Coalesce, at(2s));
  (void)hold.offer("late.html", {"l2", {}}, HoldKind::Coalesce, at(2500ms));
  EXPECT_EQ(events(hold.take_due(at(4s))), Events{"e2"});
  EXPECT_EQ(hold.slot("early.html")->due, at(7s));
  EXPECT_EQ(hold.slot("late.html")->due, at(5s));
  EXPECT_EQ(hold.slot("late.html")->items.size(), 1u);
  EXPECT_EQ(events(hold.take_due(at(5s))), Events{"l2"});
}

TEST(ExternalHold, TakeAndTakeWhereEmptySlotsButKeepTheirWindows) {
  const std::string style_key = std::string("\0style:theme.css", 16);
  auto is_style_key = [](std::string_view key) {
    return key.size() >= 7 && key.substr(0, 7) == std::string_view("\0style:", 7);
  };
  ExternalHold<Change> hold(3s);
  for (const std::string& key : {style_key, std::string("a.html"), std::string("b.html")}) {
    (void)hold.offer(key, {key + " first", {}}, HoldKind::CoalesceKeepOpen, at(0s));
    (void)hold.offer(key, {key + " held", {}}, HoldKind::CoalesceKeepOpen, at(1s));
  }
  EXPECT_EQ(events(hold.take_where(is_style_key)), Events{style_key + " held"});
  EXPECT_EQ(events(hold.take("a.html")), Events{"a.html held"});
  EXPECT_EQ(events(hold.take("a.html")), Events{});
  EXPECT_EQ(events(hold.take("missing.html")), Events{});
  EXPECT_EQ(hold.slot_count(), 3u);
  for (const std::string& key : {style_key, std::string("a.html")}) {
    const auto* slot = hold.slot(key);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->items.empty());
    EXPECT_EQ(slot->due, at(3s));
    EXPECT_TRUE(slot->joinable);
  }
  EXPECT_EQ(events(hold.take_due(at(3s))), Events{"b.html held"});
}

TEST(ExternalHold, KeysAreComparedByteForByte) {
  ExternalHold<Change> hold(3s);
  (void)hold.offer("a.html", {"first", {}}, HoldKind::Coalesce, at(0s));
  EXPECT_EQ(events(hold.offer("A.html", {"other", {}}, HoldKind::Coalesce, at(1s))),
            Events{"other"});
  EXPECT_EQ(events(hold.offer("a.html ", {"other", {}}, HoldKind::Coalesce, at(1s))),
            Events{"other"});
  EXPECT_EQ(hold.slot_count(), 3u);
}

// ---------------------------------------------------------------------------------------
// Holders

TEST(Holders, SameHolderComparesAgentAndHelperOnly) {
  struct Case {
    Holder a;
    Holder b;
    bool same;
  };
  const Case cases[] = {
      {agent("amy", "h", "n1"), agent("amy", "h", "n2"), true},
      {agent("amy"), agent("amy", std::nullopt, "n"), true},
      {agent("amy"), agent("amy", ""), false},
      {agent("amy", "h"), agent("amy", "H"), false},
      {Holder{}, Holder{}, true},
      {Holder{}, agent(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a.agent) + " " + testing::PrintToString(c.a.helper));
    EXPECT_EQ(same_holder(c.a, c.b), c.same);
  }
}

TEST(Holders, MergeKeepsTheFirstMetAndSortsInTheRegistryOrder) {
  std::vector<Holder> holders = {agent("cal", std::nullopt, "own")};
  add_missing_holders(holders, std::vector<Holder>{agent("cal", std::nullopt, "older"),
                                                   agent("Bea"), agent("bea", "z")});
  add_missing_holders(holders, std::vector<Holder>{agent("bea", "z", "later"), Holder{},
                                                   agent("bea", "y"), agent("\xc3\xa9mile"),
                                                   agent("be"), Holder{std::nullopt, "h", {}}});
  sort_holders(holders);
  const std::vector<Holder> expected = {
      Holder{},                           // absent agent first
      Holder{std::nullopt, "h", {}},      //
      agent("Bea"),                       // bytes: upper case before lower case
      agent("be"),                        // a prefix before the longer name
      agent("bea", "y"),                  //
      agent("bea", "z"),                  // the first met, not the later copy
      agent("cal", std::nullopt, "own"),  // the new item's own holder survives
      agent("\xc3\xa9mile"),              // bytes above ASCII last
  };
  EXPECT_EQ(holders, expected);
}

TEST(Holders, SortIsStableAndLeavesASingleHolderAlone) {
  std::vector<Holder> holders = {agent("amy", "h", "2"), agent("amy", "h", "1")};
  sort_holders(holders);
  EXPECT_EQ(holders[0].node, "2");
  std::vector<Holder> one = {agent("zed")};
  sort_holders(one);
  EXPECT_EQ(one, std::vector<Holder>{agent("zed")});
}

}  // namespace
}  // namespace nolda_app::backend
