#include "nolda/css/syntax/at_rules.hpp"

#include <gtest/gtest.h>

namespace nolda::css::syntax::at_rules {
namespace {

TEST(CssAtRules, NamesAreFoundIgnoringAsciiCase) {
  for (const std::string_view name : {"media", "MEDIA", "Media", "mEdIa"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find(name).name, "media");
  }
  // Only ASCII letters fold; a name the table lacks gets the unknown row.
  for (const std::string_view name : {"", "medi", "media ",
                                      "m\xC3\xA9"
                                      "dia",
                                      "-webkit-media"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find(name).name, "");
  }
}

TEST(CssAtRules, EachColumnAnswersItsOwnQuestion) {
  struct Case {
    std::string_view name;
    Block block;
    Contents contents;
    Scoping scoping;
    bool in_scoped_sheet;
  };
  // Where the columns seem to disagree they answer different questions: `@starting-style`
  // holds rules the parser reads and verification lets stand, yet scoping does not keep it.
  const Case cases[] = {
      {"media", Block::Required, Contents::Rules, Scoping::Descend, true},
      {"layer", Block::Optional, Contents::Rules, Scoping::Descend, true},
      {"starting-style", Block::Required, Contents::Rules, Scoping::LeaveOut, true},
      {"scope", Block::Required, Contents::ScopedRules, Scoping::LeaveOut, false},
      {"-moz-document", Block::Required, Contents::Rules, Scoping::LeaveOut, false},
      {"keyframes", Block::Required, Contents::Keyframes, Scoping::Keyframes, true},
      {"-o-keyframes", Block::Required, Contents::Keyframes, Scoping::LeaveOut, false},
      {"font-face", Block::Required, Contents::Declarations, Scoping::FontFace, true},
      {"page", Block::Required, Contents::Declarations, Scoping::LeaveOut, false},
      {"import", Block::Forbidden, Contents::Declarations, Scoping::LeaveOut, false},
      {"unknown-rule", Block::Optional, Contents::Declarations, Scoping::LeaveOut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AtRule& row = find(c.name);
    EXPECT_EQ(row.block, c.block);
    EXPECT_EQ(row.contents, c.contents);
    EXPECT_EQ(row.scoping, c.scoping);
    EXPECT_EQ(row.in_scoped_sheet, c.in_scoped_sheet);
  }
}

}  // namespace
}  // namespace nolda::css::syntax::at_rules
