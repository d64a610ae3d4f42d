#include "nolda/css/mutate/scoped.hpp"

#include <gtest/gtest.h>

#include "nolda/test_support/edit_check.hpp"

namespace nolda::css::mutate::scoped {
namespace {

using model::Stylesheet;

Stylesheet sheet_of(std::string_view css) { return *Stylesheet::parse(css).value; }

struct Case {
  const char* name;
  std::string css;
  ValueChange change;
  std::string expected;  // the new text, or the refusal
  bool refused = false;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  const Stylesheet sheet = sheet_of(c.css);
  auto planned = plan(text::indent::Indent::spaces(2), sheet, "x", c.change);
  if (c.refused) {
    ASSERT_FALSE(planned.has_value()) << planned->text;
    EXPECT_EQ(planned.error().to_string(), c.expected);
    return;
  }
  ASSERT_TRUE(planned.has_value()) << planned.error().to_string();
  EXPECT_EQ(planned->text, c.expected);
  EXPECT_EQ(test_support::edit_check::check_valid_list(c.css, planned->edits), planned->text);
  EXPECT_TRUE(Stylesheet::parse(std::string_view(planned->text)).value->clean);
}

const std::string kX = R"([data-design-system="x"])";

TEST(DesignSystemValues, Add) {
  const Case cases[] = {
      {"after a terminated last value", kX + " {\n  --a: 1;\n}", Add{"--b", "2", std::nullopt},
       kX + " {\n  --a: 1;\n  --b: 2;\n}"},
      {"after its note", kX + " {\n  --a: 1; /* brand */\n}", Add{"--b", "2", std::nullopt},
       kX + " {\n  --a: 1; /* brand */\n  --b: 2;\n}"},
      {"a note on the next line stays", kX + " {\n  --a: 1;\n  /* later */\n}",
       Add{"--b", "2", std::nullopt}, kX + " {\n  --a: 1;\n  --b: 2;\n  /* later */\n}"},
      {"after an unterminated last value", kX + " { --a : 1 }", Add{"--b", "2", std::nullopt},
       kX + " { --a : 1; --b : 2 }"},
      {"into an empty block", kX + " {\n}", Add{"--b", "2", std::nullopt}, kX + " {\n  --b: 2;\n}"},
      {"into the system's last block", kX + " { --a: 1; }\n" + kX + " {}",
       Add{"--b", "2", std::nullopt}, kX + " { --a: 1; }\n" + kX + " { --b: 2; }"},
      {"a size with its line height", kX + " {\n  --a: 1;\n}", Add{"--text-lg", "18px", "1.5"},
       kX + " {\n  --a: 1;\n  --text-lg: 18px;\n  --leading-lg: 1.5;\n}"},
      {"a line height into an empty block", kX + " {}", Add{"--text-lg", "18px", "1.5"},
       kX + " { --text-lg: 18px; --leading-lg: 1.5; }"},
      {"using a root value", ":root { --r: 1 }\n" + kX + " { --a: 1; }",
       Add{"--b", "var(--r)", std::nullopt},
       ":root { --r: 1 }\n" + kX + " { --a: 1; --b: var(--r); }"},
      {"line height without a size", kX + " {}", Add{"--b", "2", "1.5"},
       "Only a size has a line height: --b does not start with --text-.", true},
      {"taken", kX + " { --b: 1 }", Add{"--b", "2", std::nullopt},
       "--b is already in this design system.", true},
      {"companion taken", kX + " { --leading-lg: 1 }", Add{"--text-lg", "2", "1.2"},
       "--leading-lg is already in this design system.", true},
      {"upper case", kX + " {}", Add{"--Brand", "2", std::nullopt},
       "A name is -- and lower-case letters, numbers and hyphens.", true},
      {"underscore", kX + " {}", Add{"--a_b", "2", std::nullopt},
       "A name is -- and lower-case letters, numbers and hyphens.", true},
      {"bare dashes", kX + " {}", Add{"--", "2", std::nullopt},
       "A name is -- and lower-case letters, numbers and hyphens.", true},
      {"not one value", kX + " {}", Add{"--b", "a; b", std::nullopt}, "That is not one CSS value.",
       true},
      {"a comment", kX + " {}", Add{"--b", "a /* b */", std::nullopt}, "That is not one CSS value.",
       true},
      {"a control character", kX + " {}", Add{"--b", "a\tb", std::nullopt},
       "That is not one CSS value.", true},
      {"a C1 control character", kX + " {}", Add{"--b", "a\xC2\x85", std::nullopt},
       "That is not one CSS value.", true},
      {"undefined use", kX + " {}", Add{"--b", "var(--nope)", std::nullopt},
       "There is no --nope in this design system.", true},
      {"a fallback is enough", kX + " {}", Add{"--b", "var(--nope, 1px)", std::nullopt},
       kX + " { --b: var(--nope, 1px); }"},
      {"no block", ":root {}", Add{"--b", "2", std::nullopt}, "theme.css has no block for x.",
       true},
      {"unclean", kX + " { --a: 1; color: }", Add{"--b", "2", std::nullopt},
       "add-declaration refused: the stylesheet did not parse cleanly, so its spans cannot be "
       "trusted",
       true},
  };
  for (const auto& c : cases) check(c);
}

TEST(DesignSystemValues, SetRenameDelete) {
  const Case cases[] = {
      {"set", kX + " { --a: 1px; }", Set{"--a", "2px"}, kX + " { --a: 2px; }"},
      {"set to the same", kX + " { --a: 1px; }", Set{"--a", "1px"}, kX + " { --a: 1px; }"},
      {"set the winner", kX + " { --a: 1 !important; --a: 2 }", Set{"--a", "3"},
       kX + " { --a: 3 !important; --a: 2 }"},
      {"set a root value", ":root { --a: 1 }\n" + kX + " { --b: 1 }", Set{"--a", "2"},
       "This design system has no --a of its own.", true},
      {"made from itself", kX + " { --a: 1; --b: var(--a) }", Set{"--a", "var(--b)"},
       "--a cannot be made from itself.", true},
      {"made from itself directly", kX + " { --a: 1 }", Set{"--a", "calc(var(--a) * 2)"},
       "--a cannot be made from itself.", true},
      {"made from itself through the root", ":root { --r: var(--a) }\n" + kX + " { --a: 1 }",
       Set{"--a", "var(--r)"}, "--a cannot be made from itself.", true},
      {"rename", kX + " {\n  --a: 1px;\n  --b: var(--a);\n  --c: calc(var(--a) + 1px);\n}",
       Rename{"--a", "--z"},
       kX + " {\n  --a: var(--z);\n  --z: 1px;\n  --b: var(--z);\n  --c: calc(var(--a) + 1px);\n}"},
      {"rename onto a taken name", kX + " { --a: 1; --b: 2 }", Rename{"--a", "--b"},
       "--b is already in this design system.", true},
      {"rename a missing one", kX + " { --a: 1 }", Rename{"--q", "--b"},
       "This design system has no --q of its own.", true},
      {"delete every declaration", kX + " { --a: 1; --b: 2; --a: 3 }", Delete{"--a"},
       kX + " { --b: 2; }"},
      {"delete in every block", kX + " {\n  --a: 1;\n}\n" + kX + " {\n  --a: 2;\n  --b: 1;\n}",
       Delete{"--a"}, kX + " {\n}\n" + kX + " {\n  --b: 1;\n}"},
      {"delete a missing one", kX + " { --a: 1 }", Delete{"--q"},
       "This design system has no --q of its own.", true},
  };
  for (const auto& c : cases) check(c);
}

TEST(DesignSystemValues, AfterItsNote) {
  const struct {
    std::string source;
    ByteOffset offset;
    ByteOffset expected;
  } cases[] = {
      {"a; /* n */ b", 2, 10}, {"a;\t/*n*/", 2, 8}, {"a;\n/* n */", 2, 2}, {"a; /* open", 2, 2},
      {"a; b", 2, 2},          {"a;", 2, 2},        {"a;  ", 2, 2},        {"a; /", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(after_its_note(c.source, c.offset), c.expected);
  }
}

TEST(DesignSystemValues, Checks) {
  const Stylesheet sheet = sheet_of(":root { --r: 1 }\n" + kX + " { --a: 1 }");
  EXPECT_TRUE(ensure_free(sheet, "x", "--a-1").has_value());
  EXPECT_TRUE(ensure_free(sheet, "x", "--r").has_value());  // the root's is not the system's
  EXPECT_FALSE(ensure_free(sheet, "x", "--a").has_value());
  EXPECT_TRUE(ensure_defined(sheet, "x", "var(--a) var(--r)").has_value());
  EXPECT_EQ(ensure_defined(sheet, "x", "var(--a) var(--q) var(--w)").error().to_string(),
            "There is no --q in this design system.");
  EXPECT_TRUE(ensure_one_value("1px solid var(--a)").has_value());
  EXPECT_TRUE(ensure_one_value("'\xC3\xA9'").has_value());

  const auto values = scope_values::Values::of(sheet, "x");
  EXPECT_TRUE(ensure_made_of_others(values, Set{"--a", "1"}).has_value());
  EXPECT_TRUE(ensure_made_of_others(values, Delete{"--a"}).has_value());
}

}  // namespace
}  // namespace nolda::css::mutate::scoped
