#include "nolda/tree/tag.hpp"

#include <gtest/gtest.h>

namespace nolda::tree::tag {
namespace {

TEST(TagTest, AttributeText) {
  struct Case {
    std::string_view name;
    std::string_view value;
    std::optional<tree::Quote> quote;
    std::string_view want;
  };
  const Case cases[] = {
      {"hidden", "ignored", std::nullopt, " hidden"},
      {"class", "a b", tree::Quote::Double, R"( class="a b")"},
      {"title", "it's", tree::Quote::Double, R"( title="it's")"},
      {"title", R"(say "hi")", tree::Quote::Single, R"( title='say "hi"')"},
      // The value is written as given: escaping is the caller's work.
      {"data-x", "&amp;\"", tree::Quote::Double, " data-x=\"&amp;\"\""},
      {"data-node-id", "", tree::Quote::Single, " data-node-id=''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.want));
    EXPECT_EQ(attribute_text(c.name, c.value, c.quote), c.want);
  }
}

}  // namespace
}  // namespace nolda::tree::tag
