// The JSONTestSuite parsing files: every `y_` file reads, every `n_` file is refused,
// and of the `i_` files (either is allowed) exactly the ones listed read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "nolda/json/document.hpp"
#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda::json {
namespace {

const std::filesystem::path kSuite =
    std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/json-test-suite";

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> files_with_prefix(const char* prefix) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(kSuite))
    if (e.path().filename().string().starts_with(prefix) && e.path().extension() == ".json")
      out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(JsonSuite, AcceptsEveryYFileAndReadsItsCompactTextBackEqual) {
  auto files = files_with_prefix("y_");
  ASSERT_EQ(files.size(), 95u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    auto v = parse(read_bytes(f));
    ASSERT_TRUE(v.has_value()) << v.error().to_string();
    auto text = to_compact(*v);
    ASSERT_TRUE(text.has_value());
    auto again = parse(*text);
    ASSERT_TRUE(again.has_value()) << *text;
    EXPECT_EQ(*again, *v);
  }
}

TEST(JsonSuite, RefusesEveryNFileWithAPositionedSentence) {
  auto files = files_with_prefix("n_");
  ASSERT_EQ(files.size(), 188u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    auto v = parse(read_bytes(f));
    ASSERT_FALSE(v.has_value()) << *to_compact(*v);
    EXPECT_TRUE(v.error().has_position());
    EXPECT_FALSE(v.error().reason.empty());
  }
}

TEST(JsonSuite, ImplementationDefinedFilesReadOrFailAsChosen) {
  // Numbers that underflow read as zero and integers beyond 64 bits as floats; numbers
  // beyond a double, invalid UTF-8 or UTF-16 text, lone surrogates, a byte-order mark
  // and 500 nested arrays are refused.
  const std::set<std::string> accepted = {
      "i_number_double_huge_neg_exp.json",   "i_number_real_underflow.json",
      "i_number_too_big_neg_int.json",       "i_number_too_big_pos_int.json",
      "i_number_very_big_negative_int.json",
  };
  auto files = files_with_prefix("i_");
  ASSERT_EQ(files.size(), 35u);
  for (const auto& f : files) {
    std::string name = f.filename().string();
    SCOPED_TRACE(name);
    auto v = parse(read_bytes(f));
    EXPECT_EQ(v.has_value(), accepted.contains(name))
        << (v ? *to_compact(*v) : v.error().to_string());
  }
}

TEST(JsonSuite, DocumentsReadEveryFileAsTheValueReaderDoes) {
  for (const char* prefix : {"y_", "n_", "i_"}) {
    for (const auto& f : files_with_prefix(prefix)) {
      SCOPED_TRACE(f.filename().string());
      const std::string text = read_bytes(f);
      auto value = parse(text);
      auto document = Document::parse(text);
      ASSERT_EQ(document.has_value(), value.has_value());
      if (!value) {
        EXPECT_EQ(document.error(), value.error());
        continue;
      }
      EXPECT_EQ(document->root(), *value);
      EXPECT_EQ(document->root().to_value(), *value);
      EXPECT_EQ(to_compact(document->root()), to_compact(*value));
      EXPECT_EQ(to_canonical(document->root()), to_canonical(*value));
    }
  }
}

TEST(JsonSuite, SelectedRefusalSentences) {
  struct Case {
    const char* file;
    const char* sentence;
  };
  const Case cases[] = {
      {"n_structure_100000_opening_arrays.json", "recursion limit exceeded at line 1 column 128"},
      {"n_structure_open_array_object.json", "recursion limit exceeded at line 1 column 317"},
      {"i_structure_UTF-8_BOM_empty_object.json", "expected value at line 1 column 1"},
      {"n_array_extra_comma.json", "trailing comma at line 1 column 5"},
      {"n_object_trailing_comma.json", "trailing comma at line 1 column 9"},
      {"n_string_unescaped_tab.json",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"n_number_minus_infinity.json", "invalid number at line 1 column 3"},
      {"i_string_lone_second_surrogate.json",
       "lone leading surrogate in hex escape at line 1 column 8"},
      {"n_single_space.json", "EOF while parsing a value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto v = parse(read_bytes(kSuite / c.file));
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error().to_string(), c.sentence);
  }
}

}  // namespace
}  // namespace nolda::json
