#include "nolda/core/utf8.hpp"

#include <gtest/gtest.h>

namespace nolda::utf8 {
namespace {

TEST(Utf8, CharBoundaries) {
  std::string_view s = "a\xC3\xA9z";  // a, e-acute (two bytes), z
  EXPECT_TRUE(is_char_boundary(s, 0));
  EXPECT_TRUE(is_char_boundary(s, 1));
  EXPECT_FALSE(is_char_boundary(s, 2));
  EXPECT_TRUE(is_char_boundary(s, 3));
  EXPECT_TRUE(is_char_boundary(s, 4));
  EXPECT_FALSE(is_char_boundary(s, 5));
  EXPECT_EQ(floor_char_boundary(s, 2), 1u);
  EXPECT_EQ(floor_char_boundary(s, 9), 4u);
}

}  // namespace
}  // namespace nolda::utf8
