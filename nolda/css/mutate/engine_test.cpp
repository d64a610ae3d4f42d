#include "nolda/css/mutate/engine.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nolda/css/mutate/resolve.hpp"
#include "nolda/css/variables.hpp"
#include "nolda/test_support/edit_check.hpp"

namespace nolda::css::mutate {
namespace {

using engine::Engine;
using engine::Indent;
using model::Stylesheet;
using namespace mutation;

Stylesheet sheet_of(std::string_view css) { return *Stylesheet::parse(css).value; }

// Applies one mutation and checks what every successful edit must keep: the plan applies
// to the old text giving the answered text, bytes outside the edits are untouched, and the
// new text reads cleanly.
Result<std::string, std::string> run(std::string_view css, const VariableMutation& m,
                                     const Indent& indent = Indent::spaces(2)) {
  const Stylesheet sheet = sheet_of(css);
  auto planned = Engine{}.apply(indent, sheet, m);
  if (!planned) return fail(planned.error().to_string());
  EXPECT_EQ(test_support::edit_check::check_valid_list(css, planned->edits), planned->text);
  const auto reread = Stylesheet::parse(std::string_view(planned->text));
  EXPECT_TRUE(reread.value->clean) << planned->text;
  return planned->text;
}

struct Case {
  const char* name;
  std::string css;
  VariableMutation mutation;
  std::string expected;  // the new text, or the refusal
  bool refused = false;
  Indent indent = Indent::spaces(2);
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  auto got = run(c.css, c.mutation, c.indent);
  if (c.refused) {
    ASSERT_FALSE(got.has_value()) << *got;
    EXPECT_EQ(got.error(), c.expected);
  } else {
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.expected);
  }
}

TEST(StylesheetEdits, Create) {
  const Case cases[] = {
      {"new root block at the end", "a{}", Create{"--brand", "#f00"},
       "a{}\n:root {\n  --brand: #f00;\n}\n"},
      {"tabs", "a{}", Create{"--brand", "#f00"}, "a{}\n:root {\n\t--brand: #f00;\n}\n", false,
       Indent::tabs()},
      {"no indentation", "a{}\n", Create{"--b", "1"}, "a{}\n:root {\n--b: 1;\n}\n", false,
       Indent::spaces(0)},
      {"empty sheet", "", Create{"--b", "1"}, ":root {\n  --b: 1;\n}\n"},
      {"CRLF sheet", "a {\r\n  color: red;\r\n}\r\n", Create{"--b", "1"},
       "a {\r\n  color: red;\r\n}\r\n:root {\r\n  --b: 1;\r\n}\r\n"},
      {"the sheet's separator", "a { color:red }", Create{"--b", "1"},
       "a { color:red }\n:root {\n  --b:1;\n}\n"},
      {":root inside @media is not plain", "@media print { :root { --a: 1 } }", Create{"--b", "2"},
       "@media print { :root { --a: 1 } }\n:root {\n  --b: 2;\n}\n"},
      {"unterminated last declaration", ":root { --a: 1 }", Create{"--b", "2"},
       ":root { --a: 1; --b: 2 }"},
      {"terminated, own separator", ":root {\n  --a : 1;\n}\n", Create{"--b", "2"},
       ":root {\n  --a : 1;\n  --b : 2;\n}\n"},
      {"first plain root wins",
       "@media x { :root { --x: 0 } }\n:root { --a: 1; }\n:root { --c: 3; }", Create{"--b", "2"},
       "@media x { :root { --x: 0 } }\n:root { --a: 1; --b: 2; }\n:root { --c: 3; }"},
      {"empty one-line block", ":root {}", Create{"--b", "2"}, ":root { --b: 2; }"},
      {"empty block over lines", "  :root {\n  }", Create{"--b", "2"},
       "  :root {\n    --b: 2;\n  }"},
      {"empty block with CRLF inside", ":root {\r\n}", Create{"--b", "2"},
       ":root {\r\n  --b: 2;\r\n}"},
      {"important last declaration", ":root { --a: 1 !important }", Create{"--b", "2"},
       ":root { --a: 1 !important; --b: 2 }"},
      {"conflict", ":root { --a: 1 } .x { --b: 2 }", Create{"--b", "3"},
       "add-declaration refused: the stylesheet already declares --b", true},
      {"conflict through escapes", R"(.x { --a\62 c: 1 })", Create{"--abc", "3"},
       R"(add-declaration refused: the stylesheet already declares --a\62 c)", true},
      {"not a custom property", ":root {}", Create{"color", "red"},
       "add-declaration refused: color is not one complete custom-property identifier", true},
      {"two identifiers", ":root {}", Create{"--a b", "red"},
       "add-declaration refused: --a b is not one complete custom-property identifier", true},
      {"name with a colon", ":root {}", Create{"--a:b", "red"},
       "add-declaration refused: the property \"--a:b\" contains ':', which is the separator",
       true},
      {"value with a semicolon", ":root {}", Create{"--a", "a; b"},
       "add-declaration refused: the value \"a; b\" contains ';', which would end this "
       "declaration early",
       true},
      {"value with a brace", ":root {}", Create{"--a", "a}"},
       "add-declaration refused: the value \"a}\" contains '}', which would end this "
       "declaration early",
       true},
      {"value with an open brace", ":root {}", Create{"--a", "{a"},
       "add-declaration refused: the value \"{a\" contains '{', which would end this "
       "declaration early",
       true},
      {"empty value", ":root {}", Create{"--a", "  "},
       "add-declaration refused: the value is empty", true},
      {"unclosed function", ":root {}", Create{"--a", "calc(1px"},
       "add-declaration refused: the value \"calc(1px\" ends with an unterminated function", true},
      {"unclosed string", ":root {}", Create{"--a", "'a"},
       "add-declaration refused: the value \"'a\" ends with an unterminated string", true},
      {"unclosed bracket", ":root {}", Create{"--a", "[a"},
       "add-declaration refused: the value \"[a\" ends with an unterminated bracket", true},
      {"stray bracket", ":root {}", Create{"--a", "a]"},
       "add-declaration refused: the value \"a]\" contains ']', which would end this "
       "declaration early",
       true},
      {"crossed brackets", ":root {}", Create{"--a", "[a(]b)"},
       "add-declaration refused: the value \"[a(]b)\" contains ']', which would end this "
       "declaration early",
       true},
      {"line break in a string", ":root {}", Create{"--a", "'a\nb'"},
       "add-declaration refused: the value \"'a\\nb'\" ends with an unterminated string", true},
      {"end of a style element", ":root {}", Create{"--a", "'</STYLE>'"},
       "add-declaration refused: the value \"'</STYLE>'\" contains \"</style\", which would end "
       "its style element early",
       true},
      {"strings and brackets that pair up", ":root {}", Create{"--a", "[a] 'b;}' url(\"x\")"},
       ":root { --a: [a] 'b;}' url(\"x\"); }"},
      {"unclean sheet", ":root { --a: 1; color: }", Create{"--b", "1"},
       "add-declaration refused: the stylesheet did not parse cleanly, so its spans cannot be "
       "trusted",
       true},
  };
  for (const auto& c : cases) check(c);
}

TEST(StylesheetEdits, SetRenameDelete) {
  const Case cases[] = {
      {"set", ":root { --a: 1px; }", Set{{0, 0, "--a"}, "2px"}, ":root { --a: 2px; }"},
      {"set keeps importance", ":root { --a: red !important }", Set{{0, 0, "--a"}, "blue"},
       ":root { --a: blue !important }"},
      {"set through an escaped name", R"(:root { --a\62 c: 1 })", Set{{0, 0, "--abc"}, "2"},
       R"(:root { --a\62 c: 2 })"},
      {"block gone", ":root { --a: 1 }", Set{{3, 0, "--a"}, "2"},
       "set-value refused: block #3 no longer exists", true},
      {"declaration gone", ":root { --a: 1 }", Set{{0, 1, "--a"}, "2"},
       "set-value refused: declaration #1 no longer exists in block #0", true},
      {"not custom", ":root { color: red }", Set{{0, 0, "--a"}, "2"},
       "set-value refused: the addressed declaration is not a custom property", true},
      {"bad expected name", ":root { --a: 1 }", Set{{0, 0, "a"}, "2"},
       "set-value refused: a is not a custom-property name", true},
      {"another name", R"(:root { --a\62 c: 1 })", Set{{0, 0, "--abd"}, "2"},
       "set-value refused: the addressed declaration is --abc, not the expected --abd", true},
      {"bad value", ":root { --a: 1 }", Set{{0, 0, "--a"}, "x;"},
       "set-value refused: the value \"x;\" contains ';', which would end this declaration early",
       true},
      {"rename", ":root {\n  --a: 1px;\n}\n", Rename{{0, 0, "--a"}, "--b"},
       ":root {\n  --a: var(--b);\n  --b: 1px;\n}\n"},
      {"rename unterminated and important", ":root { --a: 1px !important }",
       Rename{{0, 0, "--a"}, "--b"}, ":root { --a: var(--b) !important; --b: 1px !important }"},
      {"rename keeps the separator", ":root{--a :1px;}", Rename{{0, 0, "--a"}, "--b"},
       ":root{--a :var(--b);--b :1px;}"},
      {"rename to itself", ":root { --a: 1 }", Rename{{0, 0, "--a"}, "--a"},
       "set-value refused: --a names the variable being renamed", true},
      {"rename to an escaped self", ":root { --a: 1 }", Rename{{0, 0, "--a"}, R"(--\61)"},
       R"(set-value refused: --\61 names the variable being renamed)", true},
      {"rename onto another", ":root { --a: 1; --b: 2 }", Rename{{0, 0, "--a"}, "--b"},
       "set-value refused: the stylesheet already declares --b", true},
      {"rename to a non-name", ":root { --a: 1 }", Rename{{0, 0, "--a"}, "b"},
       "set-value refused: b is not one complete custom-property identifier", true},
      {"delete the only declaration", ":root {\n  --a: 1;\n}", Delete{{0, 0, "--a"}}, ":root {\n}"},
      {"delete the middle one", ":root { --a: 1; --b: 2; --c: 3 }", Delete{{0, 1, "--b"}},
       ":root { --a: 1; --c: 3 }"},
      {"delete the last unterminated", ":root { --a: 1; --b: 2 }", Delete{{0, 1, "--b"}},
       ":root { --a: 1; }"},
      {"delete at the start of a block", ":root{--a:1}", Delete{{0, 0, "--a"}}, ":root{}"},
      {"delete gone", ":root { --a: 1 }", Delete{{0, 2, "--a"}},
       "remove-declaration refused: declaration #2 no longer exists in block #0", true},
  };
  for (const auto& c : cases) check(c);
}

TEST(StylesheetEdits, SetValueIsMinimal) {
  const Engine engine;
  const std::string source = ":root { --a: 1px; }";
  auto same = engine.set_declaration_value(source, Span{13, 16}, "1px", OpKind::SetValue);
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(same->empty());
  auto one = engine.set_declaration_value(source, Span{13, 16}, "2px", OpKind::SetValue);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(*one, (std::vector<Edit>{Edit{Span{13, 14}, "2"}}));
  // The same text needs no check: even an unwritable text is "no change" when it is there.
  auto past = engine.set_declaration_value(source, Span{13, 40}, "x", OpKind::SetValue);
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().to_string(), "edit 13..40 reaches past the end of a 19-byte file");
  const std::string wide = ":root { --a: \xC3\xA9; }";
  auto inside = engine.set_declaration_value(wide, Span{14, 15}, "x", OpKind::SetValue);
  ASSERT_FALSE(inside.has_value());
  EXPECT_EQ(inside.error().to_string(), "splice boundary 14 is inside a multi-byte character");
}

TEST(StylesheetEdits, Splice) {
  const struct {
    std::vector<Edit> edits;
    std::string expected;
  } cases[] = {
      {{}, "abc\xC3\xA9xy"},
      {{Edit{Span{0, 1}, "z"}}, "zbc\xC3\xA9xy"},
      {{Edit{Span{5, 9}, ""}}, "edit 5..9 reaches past the end of a 7-byte file"},
      {{Edit{Span{4, 5}, ""}}, "splice boundary 4 is inside a multi-byte character"},
      {{Edit{Span{0, 4}, ""}}, "splice boundary 4 is inside a multi-byte character"},
      {{Edit{Span{0, 2}, "x"}, Edit{Span{1, 3}, "y"}},
       "the declared edits could not be applied: edits 0..2 and 1..3 overlap"},
  };
  for (const auto& c : cases) {
    auto r = resolve::splice("abc\xC3\xA9xy", c.edits);
    EXPECT_EQ(r ? *r : r.error().to_string(), c.expected);
  }
}

TEST(StylesheetEdits, ErrorSentences) {
  EXPECT_EQ(MutateError{error::Missing{"block for x"}}.to_string(),
            "no block for x in this stylesheet");
  EXPECT_EQ(MutateError{SpanError::inverted(5, 3)}.to_string(), "span end 3 precedes start 5");
  EXPECT_EQ(MutateError{error::Unparsed{OpKind::RemoveDeclaration}}.to_string(),
            "remove-declaration refused: the stylesheet did not parse cleanly, so its spans "
            "cannot be trusted");
}

TEST(StylesheetEdits, Helpers) {
  const Engine engine;
  EXPECT_EQ(engine.empty_block_padding(Indent::spaces(2), "a {}", Span{2, 4}),
            (std::pair<std::string, std::string>{" ", " "}));
  EXPECT_EQ(engine.empty_block_padding(Indent::spaces(4), "x{}\n\t a {\n}", Span{8, 11}),
            (std::pair<std::string, std::string>{"\n\t     ", ""}));
  EXPECT_EQ(engine.insert_after_the_last("\n  ", ": ", {{"--a", "1"}, {"--b", "2"}}),
            "\n  --a: 1;\n  --b: 2");

  const Stylesheet sheet = sheet_of("@media x { :root { --a: 1 } } .a :root {} :root {}");
  EXPECT_EQ(resolve::first_plain_root(sheet), 2u);
  EXPECT_EQ(resolve::first_plain_root(sheet_of(".a {}")), std::nullopt);
  EXPECT_EQ(resolve::document_colon_spacing(sheet_of("a {} b { c:d; e : f }")), ":");
  EXPECT_EQ(resolve::document_colon_spacing(sheet_of("a {}")), std::nullopt);

  auto removed = resolve::delete_declaration("a { b: c; }", 4, 9);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(*removed, (std::vector<Edit>{Edit{Span{3, 9}, ""}}));
  auto backwards = resolve::delete_declaration("a { b: c; }", 4, 2);
  ASSERT_FALSE(backwards.has_value());
  EXPECT_EQ(backwards.error().to_string(), "span end 2 precedes start 3");
}

// Every real stylesheet of the corpus that has a plain `:root` block: set, rename and
// delete one of its variables, and create a new one; each result must change only the
// planned bytes and read cleanly again, and the changed variable must read back as planned.
TEST(StylesheetEdits, CorpusRoundTrips) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-real";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<std::string> exercised;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string css = buf.str();
    const Stylesheet sheet = sheet_of(css);
    if (css.find(":root") == std::string::npos) continue;
    SCOPED_TRACE(entry.path().filename().string());
    if (!sheet.clean) {
      // A sheet whose spans cannot be trusted is never edited.
      auto refused = run(css, Create{"--nolda-new-variable", "1px"});
      ASSERT_FALSE(refused.has_value());
      EXPECT_EQ(refused.error(),
                "add-declaration refused: the stylesheet did not parse cleanly, so its spans "
                "cannot be trusted");
      continue;
    }
    const auto root = resolve::first_plain_root(sheet);
    if (!root) {
      // `:root` only inside rules or lists: a new plain `:root` block is appended.
      auto created = run(css, Create{"--nolda-new-variable", "1px"});
      ASSERT_TRUE(created.has_value()) << created.error();
      EXPECT_EQ(created->substr(0, css.size()), css);
      const Stylesheet after = sheet_of(*created);
      ASSERT_EQ(resolve::first_plain_root(after), after.blocks.size() - 1);
      EXPECT_EQ(variables::theme_variables(after).back().resolved_value, "1px");
      continue;
    }
    // The first variable of the root block.
    std::optional<DeclarationAddress> address;
    std::string decoded;
    for (std::size_t i = 0; i < sheet.blocks[*root].declarations.size() && !address; ++i) {
      const auto name = variables::decoded_custom_property_name(
          sheet.text_at(sheet.blocks[*root].declarations[i].name));
      if (name) {
        address = DeclarationAddress{*root, i, *name};
        decoded = *name;
      }
    }
    if (!address) continue;
    exercised.push_back(entry.path().filename().string());

    const auto vars_of = [](const std::string& text) {
      return variables::theme_variables(sheet_of(text));
    };
    const auto value_at = [&](const std::string& text, const DeclarationAddress& a) {
      const Stylesheet s = sheet_of(text);
      return std::string(s.text_at(s.blocks.at(a.block).declarations.at(a.declaration).value));
    };

    auto set = run(css, Set{*address, "12px"});
    ASSERT_TRUE(set.has_value()) << set.error();
    EXPECT_EQ(
        set->size() +
            sheet.text_at(sheet.blocks[*root].declarations[address->declaration].value).size(),
        css.size() + 4);
    EXPECT_EQ(value_at(*set, *address), "12px");

    const std::string new_name = "--nolda-renamed-variable";
    auto renamed = run(css, Rename{*address, new_name});
    ASSERT_TRUE(renamed.has_value()) << renamed.error();
    EXPECT_EQ(value_at(*renamed, *address), "var(" + new_name + ")");
    const DeclarationAddress moved{address->block, address->declaration + 1, new_name};
    EXPECT_EQ(
        value_at(*renamed, moved),
        std::string(sheet.text_at(sheet.blocks[*root].declarations[address->declaration].value)));
    EXPECT_EQ(vars_of(*renamed).size(), vars_of(css).size() + 1);

    auto deleted = run(css, Delete{*address});
    ASSERT_TRUE(deleted.has_value()) << deleted.error();
    EXPECT_EQ(vars_of(*deleted).size(), vars_of(css).size() - 1);
    EXPECT_EQ(sheet_of(*deleted).blocks[*root].declarations.size(),
              sheet.blocks[*root].declarations.size() - 1);

    auto created = run(css, Create{"--nolda-new-variable", "1px"});
    ASSERT_TRUE(created.has_value()) << created.error();
    EXPECT_EQ(sheet_of(*created).blocks[*root].declarations.size(),
              sheet.blocks[*root].declarations.size() + 1);

    // Renaming back and forth: the original name now is an alias of the new one.
    auto again = run(*renamed, Rename{*address, new_name});
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), "set-value refused: the stylesheet already declares " + new_name);
  }
  EXPECT_FALSE(exercised.empty()) << "no corpus stylesheet with a plain :root block read cleanly";
  RecordProperty("stylesheets", fmt::format("{}", fmt::join(exercised, " ")));
}

}  // namespace
}  // namespace nolda::css::mutate
