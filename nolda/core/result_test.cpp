#include "nolda/core/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolda {
namespace {

Outcome<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail_with(fmt::format("'{}' is not a digit", c));
  return c - '0';
}

// Adds two digits; every step after a failure must not run.
Outcome<int> add_digits(char a, char b, std::vector<std::string>& trail) {
  trail.push_back("first");
  int x = NOLDA_TRY(parse_digit(a));
  trail.push_back("second");
  int y = NOLDA_TRY(parse_digit(b));
  trail.push_back("sum");
  return x + y;
}

TEST(Result, TryYieldsValueOrPropagatesFirstFailure) {
  struct Case {
    char a, b;
    Outcome<int> want;
    std::vector<std::string> trail;
  };
  const Case cases[] = {
      {'3', '4', 7, {"first", "second", "sum"}},
      {'x', '4', fail_with("'x' is not a digit"), {"first"}},
      {'3', 'y', fail_with("'y' is not a digit"), {"first", "second"}},
      {'x', 'y', fail_with("'x' is not a digit"), {"first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} + {}", c.a, c.b));
    std::vector<std::string> trail;
    Outcome<int> got = add_digits(c.a, c.b, trail);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(trail, c.trail);
  }
}

Result<void, Error> check_positive(int n) {
  if (n <= 0) return fail(Error::format("{} is not positive", n));
  return {};
}

Result<void, Error> check_all(const std::vector<int>& ns, int& checked) {
  for (int n : ns) {
    NOLDA_TRY_VOID(check_positive(n));
    ++checked;
  }
  return {};
}

TEST(Result, TryVoidStopsAtFirstFailure) {
  int checked = 0;
  EXPECT_TRUE(check_all({1, 2, 3}, checked).has_value());
  EXPECT_EQ(checked, 3);

  checked = 0;
  Result<void, Error> r = check_all({1, 2, -5, 4, 0}, checked);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "-5 is not positive");
  EXPECT_EQ(checked, 2);
}

// A failure converts into the enclosing function's error type when it can.
struct Wider {
  std::string text;
  explicit Wider(Error e) : text("wrapped: " + e.message) {}
  Wider(std::string t, int) : text(std::move(t)) {}
};

Result<std::string, Wider> widen(char c) {
  int d = NOLDA_TRY(parse_digit(c));
  return std::string(static_cast<std::size_t>(d), '*');
}

Result<int, Wider> widen_void(int n) {
  NOLDA_TRY_VOID(check_positive(n));
  return n * 2;
}

TEST(Result, TryConvertsErrorToEnclosingType) {
  EXPECT_EQ(widen('3').value(), "***");
  Result<std::string, Wider> bad = widen('?');
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().text, "wrapped: '?' is not a digit");

  EXPECT_EQ(widen_void(4).value(), 8);
  ASSERT_FALSE(widen_void(0).has_value());
  EXPECT_EQ(widen_void(0).error().text, "wrapped: 0 is not positive");
}

// Move-only values pass through a TRY of a temporary.
Outcome<std::unique_ptr<int>> boxed(int n) {
  if (n < 0) return fail_with("negative");
  return std::make_unique<int>(n);
}

Outcome<int> unbox(int n) {
  std::unique_ptr<int> p = NOLDA_TRY(boxed(n));
  return *p + 1;
}

TEST(Result, TryMovesOutOfTemporaries) {
  EXPECT_EQ(unbox(41).value(), 42);
  EXPECT_EQ(unbox(-1).error().message, "negative");
}

// An lvalue argument is copied from, so the caller's Result keeps its value or error.
Outcome<std::string> echo_named(const Outcome<std::string>& in, Outcome<std::string>& mutable_in) {
  std::string a = NOLDA_TRY(in);
  std::string b = NOLDA_TRY(mutable_in);
  return a + b;
}

TEST(Result, TryLeavesLvalueArgumentsIntact) {
  const Outcome<std::string> a = std::string("left-");
  Outcome<std::string> b = std::string("right");
  EXPECT_EQ(echo_named(a, b).value(), "left-right");
  EXPECT_EQ(a.value(), "left-");
  EXPECT_EQ(b.value(), "right");

  Outcome<std::string> bad = fail_with("a long enough sentence to live on the heap");
  Outcome<std::string> got = echo_named(a, bad);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "a long enough sentence to live on the heap");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "a long enough sentence to live on the heap");
}

// TRY nests inside the argument of another TRY.
Outcome<int> nested(char a, char b) {
  return NOLDA_TRY(parse_digit(
             static_cast<char>('0' + NOLDA_TRY(parse_digit(a)) + NOLDA_TRY(parse_digit(b))))) *
         10;
}

TEST(Result, TryNests) {
  EXPECT_EQ(nested('2', '3').value(), 50);
  EXPECT_EQ(nested('2', 'q').error().message, "'q' is not a digit");
  // 5 + 7 = 12 is past '9': the outer parse fails on ('0' + 12) = '<'.
  EXPECT_EQ(nested('5', '7').error().message, "'<' is not a digit");
}

TEST(Error, DisplaysItsSentenceExactly) {
  struct Case {
    Error error;
    std::string want;
  };
  const Case cases[] = {
      {Error("sending on a closed channel"), "sending on a closed channel"},
      {Error::format("unknown Page {}", "a/b.html"), "unknown Page a/b.html"},
      {Error::format("{} of {} files", 3, 10), "3 of 10 files"},
      {Error(""), ""},
      {Error("braces {} stay {{ as written"), "braces {} stay {{ as written"},
      {Error("caf\xC3\xA9 \xE2\x80\x94 UTF-8 kept"), "caf\xC3\xA9 \xE2\x80\x94 UTF-8 kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.error.to_string(), c.want);
    EXPECT_EQ(c.error.message, c.want);
    EXPECT_EQ(fmt::format("{}", c.error), c.want);
    EXPECT_EQ(fmt::format("failed: {}", c.error), "failed: " + c.want);
  }
  // The string formatter's options apply to the sentence.
  EXPECT_EQ(fmt::format("[{:>6}]", Error("ab")), "[    ab]");
  EXPECT_EQ(fmt::format("[{:.3}]", Error("abcdef")), "[abc]");
}

TEST(Error, ComparesBySentence) {
  EXPECT_EQ(Error("a"), Error("a"));
  EXPECT_NE(Error("a"), Error("b"));
  EXPECT_EQ(Error(), Error(""));
}

TEST(Result, FailHelpersBuildTheErrorSide) {
  Outcome<int> a = fail_with("nope");
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error(), Error("nope"));

  Result<int, std::string> b = fail(std::string("plain"));
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(b.error(), "plain");

  Result<int, int> c = fail(7);
  EXPECT_EQ(c.error(), 7);

  // A Result is built from a plain std::expected either way.
  std::expected<int, Error> e = 5;
  Outcome<int> from_e = e;
  EXPECT_EQ(from_e.value(), 5);
  Outcome<int> from_moved = std::expected<int, Error>(std::unexpected(Error("moved")));
  EXPECT_EQ(from_moved.error().message, "moved");
}

}  // namespace
}  // namespace nolda
