#include "nolda/session/theme/theme_references.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::session::theme::theme_references {
namespace {

using css::model::Stylesheet;

TEST(ThemeReferencesImport, FindsAnImportAmongTheAtRules) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},
      {"a { color: red }", false},
      {"@media print { a { color: red } }\n@layer base { b { color: blue } }", false},
      {"@layer a, b;\n@charset \"utf-8\";", false},
      {"@import url(base.css);", true},
      {"@import \"base.css\" layer(base);\na { color: red }", true},
      {"a { color: red }\n@media print { b { color: blue } }\n@import 'late.css';", true},
      {"/* @import 'commented.css'; */ a { color: red }", false},
      {"a { content: \"@import 'quoted.css';\" }", false},
      {"@importance x;", false},
      // At-rule names are ASCII case-insensitive in CSS: this still imports.
      {"@IMPORT 'upper.css';", true},
  };
  for (const auto& [css, expected] : cases) {
    SCOPED_TRACE(css);
    EXPECT_EQ(has_import(css), expected);
  }
}

TEST(ThemeReferencesCollect, FindsDeclarationsUsingTheVariable) {
  const Stylesheet sheet = *Stylesheet::parse(std::string_view(R"(:root {
  --brand: #f00;
  --accent: var(--brand);
  --self: var(--self, 1);
  --unrelated: var(--brandish);
}
.card {
  color: var(--brand, blue);
  margin: calc(var(--gap) + 1px);
  border: 1px solid var(--other, var(--brand));
  background: var(--\62 rand);
}
)"))
                                .value;
  std::vector<ThemeReference> out;
  out.push_back(ThemeReference{"kept.css", std::nullopt, 9, 9, "already there"});
  collect_stylesheet_references(sheet, "theme.css", std::nullopt, "--brand", std::nullopt, out);
  const std::vector<ThemeReference> expected = {
      {"kept.css", std::nullopt, 9, 9, "already there"},
      {"theme.css", std::nullopt, 0, 1, "var(--brand)"},
      {"theme.css", std::nullopt, 1, 0, "var(--brand, blue)"},
      {"theme.css", std::nullopt, 1, 2, "1px solid var(--other, var(--brand))"},
      {"theme.css", std::nullopt, 1, 3, "var(--\\62 rand)"},
  };
  EXPECT_EQ(out, expected);
}

TEST(ThemeReferencesCollect, SkipsTheDefiningDeclarationAndCarriesTheNodeId) {
  const Stylesheet sheet = *Stylesheet::parse(std::string_view(R"(:root {
  --self: var(--self, 1);
  --copy: var(--self);
})"))
                                .value;
  struct Case {
    const char* name;
    std::optional<std::pair<std::size_t, std::size_t>> skip;
    std::vector<std::size_t> declarations;
  };
  const Case cases[] = {
      {"nothing skipped", std::nullopt, {0, 1}},
      {"the self-referencing definition skipped", std::make_pair(0u, 0u), {1}},
      {"a skip in another block skips nothing", std::make_pair(1u, 0u), {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ThemeReference> out;
    collect_stylesheet_references(sheet, "pages/home.html", std::string("abc2345678"), "--self",
                                  c.skip, out);
    ASSERT_EQ(out.size(), c.declarations.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].path, "pages/home.html");
      EXPECT_EQ(out[i].node_id, "abc2345678");
      EXPECT_EQ(out[i].block_index, 0u);
      EXPECT_EQ(out[i].declaration_index, c.declarations[i]);
    }
  }
}

TEST(ThemeReferencesCollect, NamesCompareExactly) {
  const Stylesheet sheet =
      *Stylesheet::parse(std::string_view(".a { color: var(--Brand); border-color: var(--brand) }"))
           .value;
  std::vector<ThemeReference> out;
  collect_stylesheet_references(sheet, "t.css", std::nullopt, "--brand", std::nullopt, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].declaration_index, 1u);
  EXPECT_EQ(out[0].authored_value, "var(--brand)");
}

}  // namespace
}  // namespace nolda::session::theme::theme_references
