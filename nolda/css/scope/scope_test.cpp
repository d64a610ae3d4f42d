#include "nolda/css/scope/scope.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/css/scope/keyframes.hpp"
#include "nolda/css/scope/verify.hpp"

namespace nolda::css::scope {
namespace {

constexpr std::string_view S = R"([data-design-system="kit"])";
const SheetScope kKit{std::string(S), "kit-"};

// Replaces each `$` of a pattern with the scope selector.
}  // namespace

void PrintTo(const LeftOut& l, std::ostream* os) {
  *os << "{\"" << l.text << "\", " << l.line << "}";
}
void PrintTo(const ScopeError& e, std::ostream* os) {
  *os << "ScopeError#" << e.kind.index();
  if (const auto* i = std::get_if<ScopeError::Import>(&e.kind)) *os << " line " << i->line;
}

namespace {

std::string with_scope(std::string_view pattern) {
  std::string out;
  for (const char c : pattern) {
    if (c == '$') {
      out += S;
    } else {
      out += c;
    }
  }
  return out;
}

// Collects, through grouping rules, the text that scoping copies verbatim: style rule
// blocks (lone top-level `:root` rules aside) and keyframes bodies.
void verbatim_parts(std::string_view text, std::string_view stretch, bool top_level,
                    std::vector<std::string_view>& out) {
  const auto list = items(text, stretch);
  ASSERT_TRUE(list.has_value());
  for (const Item& item : *list) {
    if (const auto* rule = std::get_if<StyleRule>(&item)) {
      const std::string prelude = without_comments(rule->prelude);
      if (top_level && (prelude == ":root" || prelude == ":ROOT")) continue;
      out.push_back(rule->block);
    } else if (const auto* b = std::get_if<AtBlock>(&item)) {
      if (b->name == "media" || b->name == "layer" || b->name == "supports" ||
          b->name == "container") {
        verbatim_parts(text, b->body, false, out);
      } else if (b->name == "keyframes" || b->name == "-webkit-keyframes" ||
                 b->name == "-moz-keyframes") {
        out.push_back(b->body);
      }
    }
  }
}

// What must hold for every stylesheet that scoping accepts:
//   - the result reads cleanly and passes scope verification;
//   - it has no trailing line feed;
//   - every rule block and keyframes body of the input is in it unchanged, apart from the
//     renamed animation names;
//   - font faces are taken out, not copied.
void check_scoped(std::string_view input, const Scoped& scoped) {
  const auto read = model::Stylesheet::parse(scoped.css);
  ASSERT_TRUE(read.value.has_value());
  EXPECT_TRUE(read.value->clean) << scoped.css;
  EXPECT_TRUE(verify::is_scoped(scoped.css, S)) << scoped.css;
  EXPECT_FALSE(scoped.css.ends_with('\n'));
  std::vector<std::string_view> parts;
  verbatim_parts(input, input, true, parts);
  for (const std::string_view part : parts) {
    const std::string renamed = keyframes::rename_animation_names(part, scoped.keyframes);
    EXPECT_NE(scoped.css.find(renamed), std::string::npos) << "missing: " << renamed;
  }
  for (const auto& [family, rule] : scoped.font_faces) {
    EXPECT_EQ(scoped.css.find(rule), std::string::npos) << rule;
  }
}

Scoped scope_ok(std::string_view input) {
  auto r = scope_sheet(input, kKit);
  EXPECT_TRUE(r.has_value()) << input;
  if (!r) return {};
  check_scoped(input, *r);
  return std::move(*r);
}

TEST(ScopeSheet, StyleRulesGainBothFormsAndKeepTheirBlocks) {
  struct Case {
    std::string_view input;
    std::string_view css;  // with `$` for the scope
  };
  const std::vector<Case> cases = {
      {".btn { color: red }", "$ .btn, .btn$ { color: red }"},
      {".btn{color:red;/* keep */}", "$ .btn, .btn$ {color:red;/* keep */}"},
      {"p::first-line { x: y }", "$ p::first-line, p$::first-line { x: y }"},
      {"h1 + p { x: y }", "$ h1 + p { x: y }"},
      {".a>.b { x: y }", "$ .a>.b, .a$ > .b { x: y }"},
      {"body .card, html.dark .card, html body .card { x: y }",
       "$ .card, $.dark .card, $ .card { x: y }"},
      {"html, body { margin: 0 }", "$, $ { margin: 0 }"},
      {"* { box-sizing: border-box }", "$ *, *$ { box-sizing: border-box }"},
      {":root, .x { a: b }", "$, $ .x, .x$ { a: b }"},
      {".a /* note */, .b { x: y }", "$ .a, .a$, $ .b, .b$ { x: y }"},
      {"/* lead */ .a { x: y } /* between */ .b { x: y } /* tail */",
       "$ .a, .a$ { x: y }\n$ .b, .b$ { x: y }"},
      {"$ .card { & + .x { x: y } }", ""},  // refused below
  };
  for (const Case& c : cases) {
    if (c.css.empty()) continue;
    SCOPED_TRACE(c.input);
    EXPECT_EQ(scope_ok(c.input).css, with_scope(c.css));
  }
}

TEST(ScopeSheet, LoneRootRulesGiveTheirVariablesToTheCaller) {
  {
    const Scoped s = scope_ok(":root { --ink: #111; color: red }");
    EXPECT_EQ(s.variables, (std::vector<std::pair<std::string, std::string>>{{"--ink", "#111"}}));
    EXPECT_EQ(s.css, with_scope("$ { color: red; }"));
  }
  {
    const Scoped s = scope_ok(":root { --ink: #111 }\n.a { x: y }");
    EXPECT_EQ(s.variables.size(), 1u);
    EXPECT_EQ(s.css, with_scope("$ .a, .a$ { x: y }"));
  }
  {
    const Scoped s = scope_ok(
        ":ROOT /* c */ { /* d */ --a : 1px ; --b:var(--a, 2px) !important; --\\31 x: 3;"
        " background: url(\"a;b.png\"); --: 4 }\n:root { --c: calc((1 + 2) * 3) }");
    EXPECT_EQ(s.variables,
              (std::vector<std::pair<std::string, std::string>>{{"--a", "1px"},
                                                                {"--b", "var(--a, 2px) !important"},
                                                                {"--\\31 x", "3"},
                                                                {"--", "4"},
                                                                {"--c", "calc((1 + 2) * 3)"}}));
    EXPECT_EQ(s.css, with_scope("$ { background: url(\"a;b.png\"); }"));
  }
  {
    // Inside a grouping rule `:root` is an ordinary rule.
    const Scoped s = scope_ok("@media print { :root { --ink: #000 } }");
    EXPECT_TRUE(s.variables.empty());
    EXPECT_EQ(s.css, with_scope("@media print {\n$ { --ink: #000 }\n}"));
  }
}

TEST(ScopeSheet, GroupingRulesAreRebuiltAroundTheirScopedRules) {
  struct Case {
    std::string_view input;
    std::string_view css;
  };
  const std::vector<Case> cases = {
      {"@media (min-width: 600px) { .a { color: red } }",
       "@media (min-width: 600px) {\n$ .a, .a$ { color: red }\n}"},
      {"@MEDIA /* c */ screen { .a { x: y } .b { x: y } }",
       "@MEDIA   screen {\n$ .a, .a$ { x: y }\n$ .b, .b$ { x: y }\n}"},
      {"@supports (display: grid) { @container card (min-width: 1px) { .a { x: y } } }",
       "@supports (display: grid) {\n@container card (min-width: 1px) {\n$ .a, .a$ { x: y }\n}\n}"},
      {"@media print { }", "@media print {\n\n}"},
      {"@layer base, ui;", "@layer kit-base, kit-ui;"},
      {"@layer base.reset , ui /* c */ ;", "@layer kit-base.reset, kit-ui;"},
      {"@layer base { .a { x: y } }", "@layer kit-base {\n$ .a, .a$ { x: y }\n}"},
      {"@layer { .a { x: y } }", "@layer {\n$ .a, .a$ { x: y }\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(scope_ok(c.input).css, with_scope(c.css));
  }
}

TEST(ScopeSheet, KeyframesAreRenamedWhereverAnimationsNameThem) {
  {
    const Scoped s = scope_ok(
        "@keyframes \"spin\" { from { transform: rotate(0) } to { transform: rotate(1turn) } }\n"
        ".x { animation: spin 1s linear }");
    EXPECT_EQ(s.keyframes, (std::map<std::string, std::string>{{"spin", "kit-spin"}}));
    EXPECT_EQ(s.css,
              with_scope("@keyframes kit-spin { from { transform: rotate(0) } to { transform: "
                         "rotate(1turn) } }\n$ .x, .x$ { animation: kit-spin 1s linear }"));
  }
  {
    const Scoped s = scope_ok("@-WEBKIT-KEYFRAMES spin {from{opacity:0}}");
    EXPECT_EQ(s.css, "@-webkit-keyframes kit-spin {from{opacity:0}}");
  }
  {
    // Keyframes in a grouping rule are found by the first pass, before the rule that uses
    // them is written; names inside functions stay.
    const Scoped s = scope_ok(
        ".x { animation: fade 1s, var(--fade) }\n"
        "@media (prefers-reduced-motion: no-preference) { @keyframes fade { to { opacity: 1 } } }");
    EXPECT_EQ(s.keyframes.at("fade"), "kit-fade");
    EXPECT_EQ(s.css, with_scope("$ .x, .x$ { animation: kit-fade 1s, var(--fade) }\n"
                                "@media (prefers-reduced-motion: no-preference) {\n"
                                "@keyframes kit-fade { to { opacity: 1 } }\n}"));
  }
  {
    const Scoped s = scope_ok("@keyframes b {} @-moz-keyframes 'a' {} @keyframes b {}");
    EXPECT_EQ(s.keyframes, (std::map<std::string, std::string>{{"a", "kit-a"}, {"b", "kit-b"}}));
  }
}

TEST(ScopeSheet, AnimationsInNestedRulesAndMediaAreRenamedToo) {
  const Scoped s = scope_ok(R"(@keyframes pulse { to { opacity: .5 } }
.card { color: red; &:hover { animation-name: pulse } }
@media (min-width: 1px) { .b { animation: pulse 1s } })");
  EXPECT_EQ(s.css, with_scope(R"(@keyframes kit-pulse { to { opacity: .5 } }
$ .card, .card$ { color: red; &:hover { animation-name: kit-pulse } }
@media (min-width: 1px) {
$ .b, .b$ { animation: kit-pulse 1s }
})"));
}

TEST(ScopeSheet, FontFacesAndDroppedItemsAreSetAside) {
  const std::string_view input = R"(@charset "utf-8";
@font-face { font-family: "Inter"; src: url(inter.woff2) }
@media print { @font-face { src: url(x.woff2); FONT-FAMILY: ' Mono ' } }
@page :first {
  margin: 1in }
@font-face { src: url(none.woff2) }
@property --x { syntax: '<length>'; inherits: false; initial-value: 0px }
@namespace svg url(http://www.w3.org/2000/svg);
@counter-style a-very-long-counter-style-name-that-goes-on-and-on-and-on-for-ever { system: cyclic; symbols: x }
.a { x: y }
)";
  const Scoped s = scope_ok(input);
  EXPECT_EQ(s.css, with_scope("@media print {\n\n}\n$ .a, .a$ { x: y }"));
  EXPECT_EQ(s.font_faces,
            (std::vector<std::pair<std::string, std::string>>{
                {"Inter", R"(@font-face { font-family: "Inter"; src: url(inter.woff2) })"},
                // Quotes go after the white space: white space inside them stays.
                {" Mono ", "@font-face { src: url(x.woff2); FONT-FAMILY: ' Mono ' }"},
                {"", "@font-face { src: url(none.woff2) }"}}));
  EXPECT_EQ(s.left_out, (std::vector<LeftOut>{
                            {"@page :first", 4},
                            {"@property --x { syntax: '<length>'; inherits: false; initial", 7},
                            {"@namespace svg url(http://www.w3.org/2000/svg);", 8},
                            {"@counter-style a-very-long-counter-style-name-that-goes-on-a", 9}}));
}

TEST(ScopeSheet, ExcerptsCountCharactersNotBytes) {
  const std::string name(70, 'x');
  const Scoped s = scope_ok("@page \xC3\xA9" + name + " { margin: 0 }");
  ASSERT_EQ(s.left_out.size(), 1u);
  EXPECT_EQ(s.left_out[0].text, "@page \xC3\xA9" + std::string(53, 'x'));
}

TEST(ScopeSheet, ALeadingByteOrderMarkIsNotPartOfTheFirstSelector) {
  const Scoped s = scope_ok("\xEF\xBB\xBF.a { x: y }\n@page { margin: 0 }");
  EXPECT_EQ(s.css, with_scope("$ .a, .a$ { x: y }"));
  EXPECT_EQ(s.left_out, (std::vector<LeftOut>{{"@page { margin: 0 }", 2}}));
}

TEST(ScopeSheet, Refusals) {
  struct Case {
    std::string input;
    ScopeError error;
  };
  const std::vector<Case> cases = {
      {".a { color: red", {ScopeError::NotCss{}}},
      {".a { color: red } }", {ScopeError::NotCss{}}},
      {"\n\n@import url(a.css);\n.a { x: y }", {ScopeError::Import{3}}},
      {".a { x: y }\n@media print {\n\n  @import url(a.css);\n}", {ScopeError::Import{4}}},
      {"/* \n */ @IMPORT 'a.css';", {ScopeError::Import{2}}},
      {"html + .a { x: y }", {ScopeError::Unscoped{}}},
      // Imports are found before anything is written, so they win over a later refusal.
      {"html + .a { x: y }\n@import 'a.css';", {ScopeError::Import{2}}},
      {"body ~ p { x: y }", {ScopeError::Unscoped{}}},
      {"+ .a { x: y }", {ScopeError::NotCss{}}},
      {".card { & + .x { x: y } }", {ScopeError::Unscoped{}}},
      {".card { @page { x: y } }", {ScopeError::Unscoped{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const auto r = scope_sheet(c.input, kKit);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(ScopeSheet, EmptyAndBlankSheets) {
  for (const std::string_view input : {"", "  \n", "/* nothing */", "@charset \"utf-8\";"}) {
    SCOPED_TRACE(input);
    const Scoped s = scope_ok(input);
    EXPECT_EQ(s, Scoped{});
  }
}

TEST(ScopeSheetSteps, ItemsSplitsAtTopLevelBracesAndSemicolons) {
  const std::string_view text = R"(/* c */ .a[title="{;}"] { content: "}"; } @media x { .b {} }
@layer a; stray;)";
  const auto list = items(text, text);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 4u);
  const auto& a = std::get<StyleRule>((*list)[0]);
  EXPECT_EQ(a.start, 8u);
  EXPECT_EQ(a.prelude, R"(.a[title="{;}"] )");
  EXPECT_EQ(a.block, R"({ content: "}"; })");
  const auto& m = std::get<AtBlock>((*list)[1]);
  EXPECT_EQ(m.name, "media");
  EXPECT_EQ(m.body, " .b {} ");
  EXPECT_EQ(m.whole, "@media x { .b {} }");
  const auto& l = std::get<AtStatement>((*list)[2]);
  EXPECT_EQ(l.name, "layer");
  EXPECT_EQ(l.whole, "@layer a;");
  const auto& stray = std::get<AtStatement>((*list)[3]);
  EXPECT_EQ(stray.name, "");
  EXPECT_EQ(stray.whole, "stray;");

  for (const std::string_view bad :
       {".a", ".a { x: y", "@media x { .a { }", ".a[ {}", ".a { \"}\" "}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(items(bad, bad).has_value());
  }
}

TEST(ScopeSheetSteps, SmallHelpers) {
  EXPECT_EQ(without_comments("  a /* x */ b /* y */  "), "a   b");
  EXPECT_EQ(without_comments("a /* open"), "a");
  EXPECT_EQ(declarations("a: 1; /* ; */ b: url(x;y) ; ; c: 'p;q'"),
            (std::vector<std::string>{"a: 1", "b: url(x;y)", "c: 'p;q'"}));
  EXPECT_EQ(prefixed_layers(" a , b.c,,d ", "kit-"), "kit-a, kit-b.c, kit-d");
  EXPECT_EQ(prefixed_layers("", "kit-"), "");
  EXPECT_EQ(line_of("a\nb\nc", 0), 1u);
  EXPECT_EQ(line_of("a\nb\nc", 2), 2u);
  EXPECT_EQ(line_of("a\nb\nc", 4), 3u);
  EXPECT_EQ(leave_out("x\r\n@page {\r\n}", 3, "@page {\r\n}"), (LeftOut{"@page", 2}));
}

std::string read_corpus(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-real" / name;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ScopeSheetCorpus, RealStylesheetsScopeCleanly) {
  struct Case {
    std::string name;
    std::size_t keyframes;
    std::size_t font_faces;
    std::vector<LeftOut> left_out;
  };
  const std::vector<Case> cases = {
      {"animate-4.1.1.css", 97, 0, {}},
      {"bootstrap-5.3.9.css", 5, 0, {}},
      {"bootstrap-5.3.9.min.css", 5, 0, {}},
      {"bulma-1.0.4.css", 3, 0, {}},
      {"font-awesome-4.7.0.css", 1, 1, {}},
      {"fontawesome-free-7.3.1-all.css", 16, 10, {}},
      {"normalize-8.0.1.css", 0, 0, {}},
      {"tailwindcss-4.3.5-preflight.css", 0, 0, {}},
      {"tailwindcss-4.3.5-theme.css",
       0,
       0,
       {{"@theme default", 1}, {"@theme default inline reference", 503}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = read_corpus(c.name);
    ASSERT_FALSE(text.empty());
    const auto r = scope_sheet(text, kKit);
    ASSERT_TRUE(r.has_value()) << "refused, variant " << r.error().kind.index();
    check_scoped(text, *r);
    EXPECT_EQ(r->keyframes.size(), c.keyframes);
    EXPECT_EQ(r->font_faces.size(), c.font_faces);
    EXPECT_EQ(r->left_out, c.left_out);
    for (const auto& [from, to] : r->keyframes) {
      EXPECT_EQ(to, "kit-" + from);
      EXPECT_NE(r->css.find("keyframes " + to + " {"), std::string::npos) << to;
    }
    // Renaming the input's animation names and back gives the input: nothing else moved.
    std::map<std::string, std::string> back;
    for (const auto& [from, to] : r->keyframes) back.emplace(to, from);
    EXPECT_TRUE(keyframes::rename_animation_names(
                    keyframes::rename_animation_names(text, r->keyframes), back) == text);
  }
}

}  // namespace
}  // namespace nolda::css::scope
