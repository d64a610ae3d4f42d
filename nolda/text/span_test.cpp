#include "nolda/text/span.hpp"

#include <gtest/gtest.h>

namespace nolda::text::span {
namespace {

TEST(Span, CheckedConstructorRefusesInvertedAndTooLarge) {
  EXPECT_EQ(Span::make(2, 5).value(), (Span{2, 5}));
  auto inverted = Span::make(5, 3);
  ASSERT_FALSE(inverted);
  EXPECT_EQ(inverted.error().to_string(), "span end 3 precedes start 5");
  auto big = Span::make(0, 1ull << 32);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().to_string(), "byte offset 4294967296 exceeds the 4 GiB file limit");
  // The start is checked first.
  EXPECT_EQ(Span::make(1ull << 33, 1ull << 32).error(), SpanError::too_large(1ull << 33));
  EXPECT_EQ(fmt::format("{}", Span{12, 18}), "12..18");
}

}  // namespace
}  // namespace nolda::text::span
