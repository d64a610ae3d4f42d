#include "nolda/text/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::text::parse {
namespace {

Diagnostic finding(std::string message, ByteOffset at, Severity severity = Severity::Error) {
  return Diagnostic{std::move(message), std::nullopt, Span::empty_at(at), severity};
}

// Past the count limit, diagnostics are counted into one last diagnostic that says how many
// and starts where the first of them does; it is an error when any of them is.
TEST(Findings, ListsUpToTheLimitAndCountsTheRest) {
  struct Case {
    const char* what;
    bool warnings_past;   // the diagnostics past the limit are warnings
    bool one_error_past;  // but the second of them is an error
    Severity summary;
  };
  const Case cases[] = {
      {"errors past the limit", false, false, Severity::Error},
      {"only warnings past the limit", true, false, Severity::Warning},
      {"one error among warnings", true, true, Severity::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Findings f;
    const std::size_t total = kMaxDiagnostics + 3;
    for (std::size_t i = 0; i < total; ++i) {
      Severity s = Severity::Error;
      if (i >= kMaxDiagnostics && c.warnings_past) s = Severity::Warning;
      if (i == kMaxDiagnostics + 1 && c.one_error_past) s = Severity::Error;
      f.add(finding("x", static_cast<ByteOffset>(i), s));
    }
    EXPECT_TRUE(f.full());
    EXPECT_EQ(f.size(), kMaxDiagnostics);
    EXPECT_EQ(f.unlisted().count, 3u);
    const std::vector<Diagnostic> out = std::move(f).finish();
    ASSERT_EQ(out.size(), kMaxDiagnostics + 1);
    EXPECT_EQ(out.back().message, "3 more problems were found and are not listed");
    EXPECT_EQ(out.back().span, Span::empty_at(kMaxDiagnostics));
    EXPECT_EQ(out.back().severity, c.summary);
  }
}

// Listing also stops once the messages hold a mebibyte, so that long names quoted in
// sentences cannot multiply the input.
TEST(Findings, StopsListingAtTheMessageBudget) {
  Findings f;
  const std::string long_message(kMaxDiagnosticBytes / 2, 'm');
  f.add(finding(long_message, 1));
  EXPECT_FALSE(f.full());
  f.add(finding(long_message, 2));
  EXPECT_TRUE(f.full());
  f.add(finding("short", 3));
  EXPECT_EQ(f.size(), 2u);
  EXPECT_EQ(f.unlisted(), (Unlisted{1, Span::empty_at(3), true}));
}

// Appending keeps the order of the whole: what a later reader listed is counted when the
// earlier ones fill the list, and counts add up.
TEST(Findings, AppendAndRewind) {
  Findings first;
  for (std::size_t i = 0; i + 1 < kMaxDiagnostics; ++i) first.add(finding("a", 0));
  Findings later;
  later.add(finding("b", 5));
  later.add(finding("c", 6, Severity::Warning));
  later.count(Span::empty_at(9), Severity::Warning);
  first.append(std::move(later));
  EXPECT_EQ(first.size(), kMaxDiagnostics);
  EXPECT_EQ(first.listed().back().message, "b");
  EXPECT_EQ(first.unlisted(), (Unlisted{2, Span::empty_at(6), false}));

  Findings f;
  f.add(finding("kept", 0));
  const Findings::Mark mark = f.mark();
  f.add(finding("dropped", 1));
  f.count(Span::empty_at(2), Severity::Error);
  f.rewind(mark);
  EXPECT_EQ(std::move(f).finish(), std::vector<Diagnostic>{finding("kept", 0)});

  EXPECT_TRUE(Findings().empty());
  EXPECT_EQ(with_unlisted({}, Unlisted{}), std::vector<Diagnostic>{});
}

TEST(Findings, TooLargeSentence) {
  EXPECT_EQ(too_large_message("page", 70'000'000),
            "this page is 70000000 bytes long; sources over 67108864 bytes (64 MiB) are not read");
}

}  // namespace
}  // namespace nolda::text::parse
