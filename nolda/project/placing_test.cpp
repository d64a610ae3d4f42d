#include "nolda/project/placing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace nolda::project::placing {
namespace {

TEST(Placing, FreeBytesOfAnExistingFolder) {
  const auto free = free_bytes(std::filesystem::temp_directory_path().string());
  ASSERT_TRUE(free.has_value());
}

TEST(Placing, FreeBytesUnknown) {
  using namespace std::string_literals;
  for (const std::string& path : {"/tmp/a\0b"s, "/no/such/folder/anywhere-nolda"s, ""s}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(free_bytes(path), std::nullopt);
  }
}

}  // namespace
}  // namespace nolda::project::placing
