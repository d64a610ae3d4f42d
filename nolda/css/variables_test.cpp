#include "nolda/css/variables.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace nolda::css::variables {

void PrintTo(const ThemeVariable& v, std::ostream* os) {
  *os << "{" << v.name << " = \"" << v.value << "\" resolved " << v.resolved_value.value_or("-")
      << " reason " << v.reason.value_or("-") << " scope " << v.scope.value_or("-") << " #"
      << v.block_index << "." << v.declaration_index << "}";
}

namespace {

using model::Stylesheet;

std::vector<ThemeVariable> read(std::string_view css) {
  auto outcome = Stylesheet::parse(css);
  return theme_variables(*outcome.value);
}

// The resolved value or the reason of each variable, in order, as "name=…" / "name!…".
std::vector<std::string> outcomes(std::string_view css) {
  std::vector<std::string> out;
  for (const auto& v : read(css)) {
    EXPECT_NE(v.resolved_value.has_value(), v.reason.has_value()) << v.name;
    out.push_back(v.resolved_value ? v.name + "=" + *v.resolved_value : v.name + "!" + *v.reason);
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST(ThemeVariables, FieldsOfOneEntry) {
  const auto vars =
      read(R"(a { color: red } :root { color: blue;  --brand :  #f00 !important ; })");
  ASSERT_EQ(vars.size(), 1u);
  EXPECT_EQ(vars[0], (ThemeVariable{.name = "--brand",
                                    .value = "#f00",
                                    .resolved_value = "#f00",
                                    .reason = std::nullopt,
                                    .scope = std::nullopt,
                                    .block_index = 1,
                                    .declaration_index = 1}));
}

TEST(ThemeVariables, UncleanSheetGivesNothing) {
  // The error lies far from the custom property, which is still not listed.
  EXPECT_TRUE(read(":root { --a: red }\n\n\na { color: }").empty());
  EXPECT_EQ(read(":root { --a: red }\n\n\na { color: blue }").size(), 1u);
}

struct Case {
  const char* css;
  Strings expected;
};

TEST(ThemeVariables, Reasons) {
  const std::string imported(kImportedNote);
  const std::string context(kContextNote);
  const Case cases[] = {
      {":root { --a: red; --b: var(--a) }", {"--a=red", "--b=red"}},
      {"@import url(a.css);\n:root { --a: red } [data-design-system=\"x\"] { --b: 1 } a { --c: 2 }",
       {"--a!" + imported, "--b!" + imported, "--c!" + imported}},
      {"@IMPORT 'a.css';\n:root { --a: red }", {"--a!" + imported}},
      // An `@import` inside a block is not a top-level import.
      {"@media print { @import 'x.css'; } :root { --a: red }", {"--a=red"}},
      {":root { --a: red; --a: blue }", {"--a!Overridden by another declaration", "--a=blue"}},
      {":root { --a: red !important; --a: blue }",
       {"--a=red", "--a!Overridden by another declaration"}},
      {":root { --a: red !important; --a: blue ! IMPORTANT }",
       {"--a!Overridden by another declaration", "--a=blue"}},
      {"[data-design-system=\"x\"] { --a: red !important; --a: blue }",
       {"--a!Overridden by another declaration", "--a=blue"}},
      {":root { --a: red } @media (min-width: 1px) { :root { --a: blue } }",
       {"--a!Competing definition requires selector, condition or layer context",
        "--a!" + context}},
      {"@media (min-width: 1px) { :root { --a: blue } } :root { --a: red }",
       {"--a!" + context, "--a!" + context}},
      {":root { --a: red } @property --a { syntax: '*'; inherits: true }", {"--a!" + context}},
      {":root, html { --a: red }", {"--a!" + context}},
      {":ROOT { --a: red }", {"--a!" + context}},
      {":root { --a: var(--b); --b: var(--a) }",
       {"--a!Cycle through --a", "--b!Cycle through --b"}},
      {":root { --a: var(--a) }", {"--a!Cycle through --a"}},
      {":root { --a: var(--b, red) }",
       {"--a!Compound or fallback variable expression is unresolved"}},
      {":root { --a: calc(var(--b) * 2) }",
       {"--a!Compound or fallback variable expression is unresolved"}},
      {":root { --a: var(--c) }", {"--a!Missing reference: --c"}},
      {":root { --a: INHERIT; --b: var(--a) }",
       {"--a!CSS-wide keyword requires element context",
        "--b!CSS-wide keyword requires element context"}},
      {":root { --a: red } [data-design-system=\"x\"] { --b: var(--a) }", {"--a=red", "--b=red"}},
      // A design system's own value comes before the root's.
      {":root { --a: red; --b: var(--a) } [data-design-system=\"x\"] { --a: blue; --b: var(--a) }",
       {"--a=red", "--b=red", "--a=blue", "--b=blue"}},
      // A reference to a name declared only in a rule of its own is context-dependent.
      {".x { --c: 1 } :root { --a: var(--c) }",
       {"--c!" + context, "--a!Context-dependent reference: --c"}},
      {":root { --a: var( --b ); --b: 4px }", {"--a=4px", "--b=4px"}},
      {":root { --a: VAR(/* c */--b/* d */); --b: 4px }", {"--a=4px", "--b=4px"}},
      // Properties that are not custom are not listed.
      {":root { color: red; -x: 1; --: 2 }", {"--=2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(outcomes(c.css), c.expected);
  }
}

TEST(ThemeVariables, EscapedNamesMatchDecoded) {
  const auto vars = read(R"(:root { --a\62 c: red; --x: var(--abc) })");
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].name, R"(--a\62 c)");
  EXPECT_EQ(vars[0].resolved_value, "red");
  EXPECT_EQ(vars[1].resolved_value, "red");
  // The escaped spelling and the plain one are the same variable: the later one wins.
  EXPECT_EQ(outcomes(R"(:root { --a\62 c: red; --abc: blue })"),
            (Strings{"--a\\62 c!Overridden by another declaration", "--abc=blue"}));
}

TEST(ThemeVariables, ScopesAndIndexes) {
  const auto vars = read(R"(:root { color: red; --a: 1 }
[data-design-system="brand-2"] { --b: 2 }
@media print { [data-design-system="brand-2"] { --c: 3 } })");
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].scope, std::nullopt);
  EXPECT_EQ(vars[0].block_index, 0u);
  EXPECT_EQ(vars[0].declaration_index, 1u);
  EXPECT_EQ(vars[1].scope, "brand-2");
  EXPECT_EQ(vars[1].block_index, 1u);
  EXPECT_EQ(vars[2].scope, std::nullopt);
  EXPECT_EQ(vars[2].reason, std::string(kContextNote));
}

std::string alias_chain(int aliases) {
  std::string css = ":root {";
  for (int i = 0; i < aliases; ++i) css += fmt::format(" --v{}: var(--v{});", i, i + 1);
  return css + fmt::format(" --v{}: red }}", aliases);
}

TEST(ThemeVariables, AliasChainLimit) {
  auto vars = read(alias_chain(127));
  ASSERT_EQ(vars.size(), 128u);
  EXPECT_EQ(vars[0].resolved_value, "red");
  vars = read(alias_chain(128));
  ASSERT_EQ(vars.size(), 129u);
  EXPECT_EQ(vars[0].reason, std::string(kAliasLimitReason));
  EXPECT_EQ(vars[1].resolved_value, "red");
}

TEST(ThemeVariables, WholeAlias) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"var(--a)", "--a"},
      {" VAR( --a ) ", "--a"},
      {"/*x*/var(/*y*/--a/*z*/)/*w*/", "--a"},
      {R"(var(--a\62 ))", "--ab"},
      {"var(--a, red)", std::nullopt},
      {"var(--a,)", std::nullopt},
      {"var(--a) var(--b)", std::nullopt},
      {"calc(var(--a))", std::nullopt},
      {"var(a)", std::nullopt},
      {"var()", std::nullopt},
      {"var(--a", std::nullopt},
      {"vars(--a)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(whole_alias(text), expected);
  }
}

TEST(ThemeVariables, DecodedCustomPropertyName) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"--a", "--a"},           {"  /* c */ --a /* d */ ", "--a"},
      {R"(--a\62 c)", "--abc"}, {"--", "--"},
      {"color", std::nullopt},  {"-a", std::nullopt},
      {"--a b", std::nullopt},  {"--a:", std::nullopt},
      {"", std::nullopt},       {"'--a'", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decoded_custom_property_name(text), expected);
  }
}

TEST(ThemeVariables, IsImportant) {
  struct ImportantCase {
    std::string source;
    std::uint32_t value_end;
    bool expected;
  };
  const ImportantCase cases[] = {
      {"red !important", 3, true},
      {"red ! /*x*/ IMPORTANT", 3, true},
      {"red !important x", 3, true},  // what follows is not looked at
      {"red !importantx", 3, false},
      {"red important", 3, false},
      {"red", 3, false},
      {"red !important", 20, false},      // the value ends after the declaration
      {"\xC3\xA9 !important", 1, false},  // inside a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(is_important(c.source, static_cast<std::uint32_t>(c.source.size()), c.value_end),
              c.expected);
  }
}

TEST(ThemeVariables, DesignSystemScope) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"([data-design-system="brand-2"])", "brand-2"},
      {R"(  [data-design-system="x"]  )", "x"},
      {R"([data-design-system=""])", std::nullopt},
      {R"([data-design-system='x'])", std::nullopt},
      {R"([data-design-system="X"])", std::nullopt},
      {R"([data-design-system="a b"])", std::nullopt},
      {R"([data-design-system="a_b"])", std::nullopt},
      {R"([ data-design-system="x"])", std::nullopt},
      {R"([data-design-system="x" ])", std::nullopt},
      {R"([data-design-system="x"] .a)", std::nullopt},
      {R"([data-design-system=x])", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(design_system_scope(text), expected);
  }
}

TEST(ThemeVariables, EnclosedBlocks) {
  auto sheet = *Stylesheet::parse(
                    ":root { --a: 1 } @media x { :root { --b: 1 } } .a { .b { c: d } } "
                    "@layer l { :root { --c: 1 } }")
                    .value;
  EXPECT_EQ(enclosed_blocks(sheet), (std::vector<bool>{false, true, false, true, true}));
}

TEST(ThemeVariables, BlockEnd) {
  const std::string_view text = "f(a [b) c] { ) } ) x";
  const auto tokens = syntax::tokenize(text).tokens;
  // f( a [ b ) c ] { ) } ) x eof: the `)` inside `[…]` does not close the function.
  const std::size_t end = block_end(tokens, 0);
  ASSERT_LT(end, tokens.size());
  EXPECT_EQ(text.substr(tokens[end].start, tokens[end].end - tokens[end].start), "x");
  // A block never closed ends at the end-of-file token.
  const auto open = syntax::tokenize("(a [").tokens;
  EXPECT_EQ(block_end(open, 0), open.size() - 1);
}

}  // namespace
}  // namespace nolda::css::variables
