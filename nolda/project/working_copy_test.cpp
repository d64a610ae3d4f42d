#include "nolda/project/working_copy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace nolda::project::working_copy {
namespace {

using std::chrono::milliseconds;

// A fixed start far from the clock's epoch, so that readings before it are representable.
const Clock::time_point kStart = Clock::time_point(std::chrono::hours(1000));

Clock::time_point at(std::int64_t ms) { return kStart + milliseconds(ms); }

TEST(WorkingCopyMark, PendingKeepsFirstMarkingOrderOnce) {
  struct Case {
    std::vector<std::string> marks;
    std::vector<std::string> pending;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"pages/a.html"}, {"pages/a.html"}},
      {{"pages/b.html", "pages/a.html"}, {"pages/b.html", "pages/a.html"}},
      {{"pages/a.html", "pages/a.html", "pages/a.html"}, {"pages/a.html"}},
      {{"pages/b.html", "pages/a.html", "pages/b.html", "pages/c.html", "pages/a.html"},
       {"pages/b.html", "pages/a.html", "pages/c.html"}},
      // Paths are compared byte for byte: case and a trailing slash make other paths.
      {{"pages/A.html", "pages/a.html", "pages/a.html/"},
       {"pages/A.html", "pages/a.html", "pages/a.html/"}},
      {{"", ""}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.marks));
    WorkingCopy copy = start_working_copy(kStart, Delays{});
    for (std::size_t i = 0; i < c.marks.size(); ++i) {
      mark(copy, c.marks[i], at(static_cast<std::int64_t>(i)));
    }
    EXPECT_EQ(copy.pending, c.pending);
    EXPECT_EQ(copy.marked.size(), c.pending.size());
    for (const std::string& path : c.pending) EXPECT_TRUE(copy.marked.contains(path)) << path;
  }
}

TEST(WorkingCopyMark, PathTakenUpByAFlushIsPendingAgainAfterTheNextMark) {
  WorkingCopy copy = start_working_copy(kStart, Delays{});
  mark(copy, "pages/a.html", at(1));
  mark(copy, "pages/b.html", at(2));
  copy.pending.clear();
  copy.marked.clear();
  mark(copy, "pages/b.html", at(3));
  mark(copy, "pages/a.html", at(4));
  EXPECT_EQ(copy.pending, (std::vector<std::string>{"pages/b.html", "pages/a.html"}));
  EXPECT_EQ(copy.marked.at("pages/b.html"),
            (MarkTimes{.latest = milliseconds(3), .first = milliseconds(3)}));
}

TEST(WorkingCopyMark, TimingRecordsFollowTheClock) {
  struct Step {
    std::int64_t now_ms;  // clock reading relative to the start
    // Set before the mark, as the flush bookkeeping would: clear the latest mark and/or set
    // the third time.
    bool clear_latest = false;
    std::optional<milliseconds> flushed_before;
    MarkTimes after;
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  const auto ms = [](std::int64_t n) { return Elapsed(milliseconds(n)); };
  const std::vector<Case> cases = {
      {"first mark sets both times", {{250, false, {}, {ms(250), ms(250), {}}}}},
      {"mark at the start is zero", {{0, false, {}, {ms(0), ms(0), {}}}}},
      {"a clock earlier than the start counts as zero", {{-5000, false, {}, {ms(0), ms(0), {}}}}},
      {"later marks move only the latest",
       {{100, false, {}, {ms(100), ms(100), {}}},
        {300, false, {}, {ms(300), ms(100), {}}},
        {900, false, {}, {ms(900), ms(100), {}}}}},
      {"a clock going back is recorded as read",
       {{500, false, {}, {ms(500), ms(500), {}}}, {200, false, {}, {ms(200), ms(500), {}}}}},
      {"a cleared latest mark restarts the first",
       {{100, false, {}, {ms(100), ms(100), {}}},
        {700, true, {}, {ms(700), ms(700), {}}},
        {800, false, {}, {ms(800), ms(700), {}}}}},
      {"the third time is left as it is",
       {{100, false, {}, {ms(100), ms(100), {}}},
        {400, false, milliseconds(350), {ms(400), ms(100), ms(350)}},
        {600, true, {}, {ms(600), ms(600), ms(350)}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkingCopy copy = start_working_copy(kStart, Delays{});
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      if (auto found = copy.marked.find("pages/home.html"); found != copy.marked.end()) {
        if (step.clear_latest) found->second.latest.reset();
        if (step.flushed_before) found->second.flushed = *step.flushed_before;
      }
      mark(copy, "pages/home.html", at(step.now_ms));
      EXPECT_EQ(copy.marked.at("pages/home.html"), step.after);
    }
    EXPECT_EQ(copy.pending, std::vector<std::string>{"pages/home.html"});
  }
}

TEST(WorkingCopyMark, MarkingLeavesTheOtherRecordsAlone) {
  WorkingCopy copy = start_working_copy(kStart, Delays{});
  copy.removals.emplace("pages/old.html", "<p>old</p>");
  copy.created.insert("pages/new.html");
  mark(copy, "pages/a.html", at(10));
  mark(copy, "pages/b.html", at(20));
  mark(copy, "pages/a.html", at(30));
  EXPECT_EQ(copy.marked.at("pages/a.html"), (MarkTimes{milliseconds(30), milliseconds(10), {}}));
  EXPECT_EQ(copy.marked.at("pages/b.html"), (MarkTimes{milliseconds(20), milliseconds(20), {}}));
  EXPECT_EQ(copy.started, kStart);
  EXPECT_EQ(copy.delays, Delays{});
  EXPECT_EQ(copy.removals.size(), 1u);
  EXPECT_EQ(copy.created, (std::set<std::string, std::less<>>{"pages/new.html"}));
}

TEST(WorkingCopyMark, RealClockMeasuresFromTheStart) {
  const Clock::time_point before = Clock::now();
  WorkingCopy copy = start_working_copy(before, Delays{});
  mark(copy, "pages/a.html");
  const Elapsed upper = Clock::now() - before;
  const MarkTimes& times = copy.marked.at("pages/a.html");
  ASSERT_TRUE(times.latest.has_value());
  EXPECT_GE(*times.latest, Elapsed::zero());
  EXPECT_LE(*times.latest, upper);
  EXPECT_EQ(times.first, *times.latest);
}

TEST(WorkingCopyDelays, FromText) {
  struct Case {
    std::optional<std::string> value;
    Delays delays;
  };
  const Delays defaults{milliseconds(200), milliseconds(1000)};
  const auto both = [](std::int64_t n) { return Delays{milliseconds(n), milliseconds(n)}; };
  const std::vector<Case> cases = {
      {std::nullopt, defaults},
      {"", defaults},
      {"250", both(250)},
      {"+250", both(250)},
      {"0", both(0)},
      {"+0", both(0)},
      {"007", both(7)},
      {"5000", both(5000)},
      {"abc", defaults},
      {"+", defaults},
      {"++5", defaults},
      {"-5", defaults},
      {"-0", defaults},
      {" 5", defaults},
      {"5 ", defaults},
      {"5\n", defaults},
      {"5ms", defaults},
      {"2.5", defaults},
      {"1e3", defaults},
      {"0x10", defaults},
      {"5+", defaults},
      {"\xef\xbc\x95", defaults},  // a full-width digit five
      {std::string{'5', '\0', '0'}, defaults},
      // Huge whole numbers are cut to the longest delay rather than overflowing.
      {"3153600000000", Delays{kLongestDelay, kLongestDelay}},
      {"3153600000001", Delays{kLongestDelay, kLongestDelay}},
      {"9223372036854775807", Delays{kLongestDelay, kLongestDelay}},
      {"+18446744073709551616", Delays{kLongestDelay, kLongestDelay}},
      {"99999999999999999999999999999999999999", Delays{kLongestDelay, kLongestDelay}},
      {"99999999999999999999999999999999999999x", defaults},
  };
  EXPECT_EQ(Delays{}, defaults);
  EXPECT_EQ(kLongestDelay, milliseconds(3'153'600'000'000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? ::testing::PrintToString(*c.value) : std::string("(unset)"));
    const std::optional<std::string_view> value =
        c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
    EXPECT_EQ(delays_from_text(value), c.delays);
  }
}

TEST(WorkingCopyDelays, LongestDelayAddsToAMarkWithoutOverflow) {
  // A due time is a marking time plus a delay; a mark a century into the session plus the
  // longest delay must still be a valid duration.
  const Elapsed mark_time = std::chrono::duration_cast<Elapsed>(kLongestDelay);
  const Elapsed due = mark_time + std::chrono::duration_cast<Elapsed>(kLongestDelay);
  EXPECT_GT(due, mark_time);
}

// Sets the variable for one test and puts the previous value back afterwards.
class ScopedDelayVariable {
 public:
  explicit ScopedDelayVariable(const char* value) {
    if (const char* old = std::getenv(kName)) previous_ = old;
    if (value) {
      ::setenv(kName, value, 1);
    } else {
      ::unsetenv(kName);
    }
  }
  ~ScopedDelayVariable() {
    if (previous_) {
      ::setenv(kName, previous_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }

 private:
  static constexpr const char* kName = "NOLDA_WORKING_COPY_DELAY_MS";
  std::optional<std::string> previous_;
};

TEST(WorkingCopyDelays, FromEnvironment) {
  EXPECT_EQ(kDelayVariable, "NOLDA_WORKING_COPY_DELAY_MS");
  struct Case {
    const char* value;
    Delays delays;
  };
  const std::vector<Case> cases = {
      {nullptr, Delays{}},
      {"", Delays{}},
      {"+250", Delays{milliseconds(250), milliseconds(250)}},
      {"40", Delays{milliseconds(40), milliseconds(40)}},
      {"abc", Delays{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedDelayVariable variable(c.value);
    EXPECT_EQ(delays_from_environment(), c.delays);
    EXPECT_EQ(start_working_copy().delays, c.delays);
  }
}

TEST(WorkingCopyStart, StartsEmptyNow) {
  ScopedDelayVariable variable(nullptr);
  const Clock::time_point before = Clock::now();
  const WorkingCopy copy = start_working_copy();
  const Clock::time_point after = Clock::now();
  EXPECT_GE(copy.started, before);
  EXPECT_LE(copy.started, after);
  EXPECT_TRUE(copy.pending.empty());
  EXPECT_TRUE(copy.marked.empty());
  EXPECT_TRUE(copy.removals.empty());
  EXPECT_TRUE(copy.created.empty());
  EXPECT_EQ(copy.delays, Delays{});
}

}  // namespace
}  // namespace nolda::project::working_copy
