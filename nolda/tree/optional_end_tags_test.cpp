#include "nolda/tree/optional_end_tags.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nolda::tree::optional_end_tags {
namespace {

TEST(OptionalEndTagsTest, ClosedByStartTag) {
  struct Row {
    std::string_view open;
    std::vector<std::string_view> closed_by;
  };
  const std::vector<Row> rows = {
      {"p", {"address",    "article", "aside",  "blockquote", "details", "div",  "dl",   "fieldset",
             "figcaption", "figure",  "footer", "form",       "h1",      "h2",   "h3",   "h4",
             "h5",         "h6",      "header", "hgroup",     "hr",      "main", "menu", "nav",
             "ol",         "p",       "pre",    "section",    "table",   "ul"}},
      {"li", {"li"}},
      {"dt", {"dt", "dd"}},
      {"dd", {"dt", "dd"}},
      {"rt", {"rt", "rp"}},
      {"rp", {"rt", "rp"}},
      {"td", {"td", "th", "tr", "tbody", "thead", "tfoot"}},
      {"th", {"td", "th", "tr", "tbody", "thead", "tfoot"}},
      {"tr", {"tr", "tbody", "thead", "tfoot"}},
      {"thead", {"tbody", "thead", "tfoot"}},
      {"tbody", {"tbody", "thead", "tfoot"}},
      {"tfoot", {"tbody", "thead", "tfoot"}},
      {"head", {"body"}},
      {"option", {"option", "optgroup"}},
      {"optgroup", {"optgroup"}},
      {"caption", {"tr", "tbody", "thead", "tfoot", "caption", "colgroup"}},
      {"colgroup", {"tr", "tbody", "thead", "tfoot", "caption", "colgroup"}},
  };
  // Every name that appears anywhere in the table, plus some that never close anything.
  std::vector<std::string_view> names = {"span", "a",    "b",   "li2", "P",     "DIV", "",
                                         "body", "html", "td ", "img", "table", "col", "tr"};
  for (const Row& r : rows) {
    names.push_back(r.open);
    for (auto n : r.closed_by) names.push_back(n);
  }
  std::vector<std::string_view> opens = names;
  for (std::string_view open : opens) {
    const Row* row = nullptr;
    for (const Row& r : rows)
      if (r.open == open) row = &r;
    EXPECT_EQ(closed_by_some_start_tag(open), row != nullptr) << open;
    for (std::string_view start : names) {
      SCOPED_TRACE(std::string(open) + " / " + std::string(start));
      bool want = false;
      if (row != nullptr)
        for (auto n : row->closed_by) want = want || n == start;
      EXPECT_EQ(closed_by_start_tag(open, start), want);
    }
  }
}

TEST(OptionalEndTagsTest, NameSets) {
  for (auto n : kVoidElements) EXPECT_TRUE(is_void(n)) << n;
  for (auto n : kRawTextElements) EXPECT_TRUE(is_raw_text(n)) << n;
  for (auto n : kOptionalEndTags) EXPECT_TRUE(may_omit_end_tag(n)) << n;
  for (std::string_view n : {"", "a", "div", "BR", "brr", "image", "scripts", "span", "col "}) {
    EXPECT_FALSE(is_void(n)) << n;
    EXPECT_FALSE(is_raw_text(n)) << n;
    EXPECT_FALSE(may_omit_end_tag(n)) << n;
  }
  EXPECT_FALSE(is_raw_text("SCRIPT"));
  EXPECT_FALSE(may_omit_end_tag("div"));
  EXPECT_FALSE(is_void("p"));
}

}  // namespace
}  // namespace nolda::tree::optional_end_tags
