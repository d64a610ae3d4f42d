#include "nolda/css/scan/resources.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nolda/css/scan/custom_properties.hpp"
#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::scan {
namespace {

namespace syn = nolda::css::syntax;

// The first node of the value text that is a Function, or a url token.
syn::NodeId first_function_or_url(const syn::Tree& tree) {
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    if (tree.node(id).kind == syn::NodeKind::Function) return id;
    const syn::Token* t = tree.token_of(id);
    if (tree.node(id).kind == syn::NodeKind::ComponentToken && t != nullptr &&
        t->kind == syn::TokenKind::Url)
      return id;
  }
  return syn::kNoNode;
}

TEST(ScanResources, FunctionName) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
    bool image;
    bool url;
  };
  const Case cases[] = {
      {"image-set(\"a.png\" 1x)", "image-set", true, false},
      {"IMAGE(x)", "image", true, false},
      {"Cross-Fade(a, b)", "cross-fade", true, false},
      {"-webkit-image-set(a 1x)", "-webkit-image-set", true, false},
      {"-webkit-cross-fade(a, b)", "-webkit-cross-fade", true, false},
      {"\\69mage(x)", "image", true, false},
      {"var(--a)", "var", false, false},
      {"calc(1px + 2px)", "calc", false, false},
      {"linear-gradient(red, blue)", "linear-gradient", false, false},
      {"imageset(x)", "imageset", false, false},
      // A quoted url() is a URL, not a function; neither is an unquoted one.
      {"url(\"a.png\")", std::nullopt, false, true},
      {"URL('a.png')", std::nullopt, false, true},
      {"url(a.png)", std::nullopt, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const syn::Tree tree = syn::parse_component_values(c.text);
    const syn::NodeId id = first_function_or_url(tree);
    ASSERT_NE(id, syn::kNoNode);
    EXPECT_EQ(function_name(tree, id), c.name);
    EXPECT_EQ(is_image_function(tree, id), c.image);
    EXPECT_EQ(is_url_node(tree, id), c.url);
  }
}

TEST(ScanResources, FunctionNameOfOtherNodes) {
  const syn::Tree tree = syn::parse_component_values("(a) [b] c 1px \"s\"");
  for (syn::NodeId id = 0; id < tree.nodes.size(); ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(function_name(tree, id), std::nullopt);
    EXPECT_FALSE(is_image_function(tree, id));
  }
}

TEST(ScanResources, ReadProjectionCustomProperties) {
  struct Case {
    const char* json;
    std::set<std::string> reachable;
    std::set<std::string> consumed;
  };
  const Case good[] = {
      {R"({"reachable":["--a"],"consumed_as_text":[],"extra":1})", {"--a"}, {}},
      {R"({"consumed_as_text":["--b","--a","--b"],"reachable":[]})", {}, {"--a", "--b"}},
      {R"([["--x","--x"],["--y"]])", {"--x"}, {"--y"}},
      {R"({"reachable":[],"consumed_as_text":[]})", {}, {}},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.json);
    const auto read = read_projection_custom_properties(c.json);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    EXPECT_EQ(read->reachable, c.reachable);
    EXPECT_EQ(read->consumed_as_text, c.consumed);
  }
  struct Bad {
    const char* json;
    const char* names;  // text the error must hold
  };
  const Bad bad[] = {
      {R"({"reachable":[]})", "consumed_as_text"},
      {R"({"consumed_as_text":[]})", "reachable"},
      {R"({"reachable":[],"reachable":[],"consumed_as_text":[]})", "reachable"},
      {R"([["--x"]])", ""},
      {R"([[],[],[]])", ""},
      {R"([])", ""},
      {R"({"reachable":[1],"consumed_as_text":[]})", ""},
      {R"("x")", ""},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.json);
    const auto read = read_projection_custom_properties(c.json);
    ASSERT_FALSE(read.has_value());
    EXPECT_NE(read.error().reason.find(c.names), std::string::npos) << read.error().reason;
  }
  const auto missing = read_projection_custom_properties(R"({"reachable":[]})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().reason, "missing field `consumed_as_text`");
}

TEST(ScanResources, ProjectionRoundTrip) {
  const ProjectionCustomProperties record{{"--b", "--a"}, {"--c"}};
  const auto back = projection_custom_properties_from_value(to_value(record));
  ASSERT_TRUE(back.has_value()) << back.error().to_string();
  EXPECT_EQ(*back, record);
}

// The span of the first occurrence of `needle` in `text`.
Span span_of(std::string_view text, std::string_view needle) {
  const std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string_view::npos) << needle;
  if (at == std::string_view::npos) return {};
  return Span{static_cast<ByteOffset>(at), static_cast<ByteOffset>(at + needle.size())};
}

struct Expected {
  const char* value;
  const char* spelled;  // the text the span covers (its first occurrence)
  bool consumed_as_text = false;
  ImportKind import = ImportKind::NotImport;
};

std::string describe(const std::vector<ResourceReference>& refs) {
  std::string out;
  for (const auto& r : refs)
    out += fmt::format("[{} {}..{} {} {}] ", r.value, r.span.start, r.span.end, r.consumed_as_text,
                       to_wire(r.import));
  return out;
}

// Whatever the full scan finds or refuses, the quick test must also flag.
void expect_quick_test_agrees(std::string_view text) {
  const auto refs = resource_references(text);
  if (!refs.has_value() || !refs->empty()) {
    EXPECT_TRUE(contains_resource_reference(text));
  }
}

TEST(ScanResources, References) {
  struct Case {
    const char* text;
    std::vector<Expected> refs;
  };
  using K = ImportKind;
  const Case cases[] = {
      {R"(@import url("theme/base.css") screen and (min-width: 600px);)",
       {{"theme/base.css", R"(@import url("theme/base.css") screen and (min-width: 600px);)", false,
         K::Conditional}}},
      {R"(@import "a.css" /* note */ ;)",
       {{"a.css", R"(@import "a.css" /* note */ ;)", false, K::Unconditional}}},
      {R"(@import 'a.css';;)", {{"a.css", R"(@import 'a.css';)", false, K::Unconditional}}},
      {R"(@IMPORT url(b.css) layer(base);)",
       {{"b.css", "@IMPORT url(b.css) layer(base);", false, K::Conditional}}},
      {R"(@import "c.css" supports(display: grid);)",
       {{"c.css", R"(@import "c.css" supports(display: grid);)", false, K::Conditional}}},
      {R"(@import "d.css" /* never closed)",
       {{"d.css", R"(@import "d.css")", false, K::Unconditional}}},
      {R"(.a { background: url( 'img/a b.png' ) })", {{"img/a b.png", "url( 'img/a b.png' )"}}},
      {R"(.a { background: url(a\ b.png) })", {{"a b.png", R"(url(a\ b.png))"}}},
      // Unicode white space around the value is trimmed; a lone byte that is not UTF-8 is
      // not white space, even where it would be U+00A0 or U+0085 read as a code point.
      {".a { background: url(\xE3\x80\x80"
       "b.png\xC2\xA0) }",
       {{"b.png",
         "url(\xE3\x80\x80"
         "b.png\xC2\xA0)"}}},
      {".a { background: url(\xA0"
       "b.png\x85) }",
       {{"\xA0"
         "b.png\x85",
         "url(\xA0"
         "b.png\x85)"}}},
      {R"(@font-face { src: url('\66 ont.woff2') format("woff2") })",
       {{"font.woff2", R"(url('\66 ont.woff2'))"}}},
      {R"(.a { background: URL( "x.png" ) })", {{"x.png", R"(URL( "x.png" ))"}}},
      {R"(.m { mask: url(#m); clip-path: url( "#c" ) })", {}},
      {R"(.m { filter: url( #f ) url(\23 g) })", {}},  // `\23 ` is `#` once decoded
      {R"(@namespace url(ns);)", {}},
      {R"(@namespace svg url(http://www.w3.org/2000/svg); a { b: url(k.png) })",
       {{"k.png", "url(k.png)"}}},
      {R"(.i { background: image-set("a.avif" type("image/avif") 1x, "a.png" 1x) })",
       {{"a.avif", R"("a.avif")"}, {"a.png", R"("a.png")"}}},
      {R"(.i { background: -webkit-image-set("w.png" 1x) })", {{"w.png", R"("w.png")"}}},
      {R"(.i { background: cross-fade(url(a.png), "b.png" 50%) })",
       {{"a.png", "url(a.png)"}, {"b.png", R"("b.png")"}}},
      {R"(:root { --hero: "hero.jpg" } .h { background-image: image(var(--hero)) })",
       {{"hero.jpg", R"("hero.jpg")"}}},
      {R"(:root { --hero: "hero.jpg" } .h { background-image: image(var(--hero)) }
.h::after { content: var(--hero) })",
       {{"hero.jpg", R"("hero.jpg")", true}}},
      {R"(:root { --img: var(--base); --base: "deep.png"; --other: "o.png" }
.x { background: image(var(--img)) })",
       {{"deep.png", R"("deep.png")"}}},
      {R"(@property --brand { syntax: "<image>"; inherits: false; initial-value: "b.png" }
.x { background: image(var(--brand)) })",
       {{"b.png", R"("b.png")"}}},
      {R"(.q { content: "hello"; font-family: "Inter" })", {}},
      // Found in different passes, reported in text order.
      {R"(.a { background: url(z.png) } :root { --i: "i.png" } @import "late.css";
.b { background: image(var(--i)) })",
       {{"z.png", "url(z.png)"},
        {"i.png", R"("i.png")"},
        {"late.css", R"(@import "late.css";)", false, K::Unconditional}}},
      // Nested in a declaration's nested rule and in @media.
      {R"(@media screen { .a { &:hover { background: url("h.png") } } })",
       {{"h.png", R"(url("h.png"))"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string_view text = c.text;
    const auto refs = resource_references(text);
    ASSERT_TRUE(refs.has_value());
    std::vector<ResourceReference> want;
    for (const auto& e : c.refs)
      want.push_back({e.value, span_of(text, e.spelled), e.consumed_as_text, e.import});
    EXPECT_EQ(*refs, want) << describe(*refs);
    if (!want.empty()) {
      EXPECT_TRUE(contains_resource_reference(text));
    }
  }
}

TEST(ScanResources, ReferencesWithProjection) {
  const std::string_view text = R"(:root { --logo: "l.svg"; --name: "Ann" } .t { content: "x" })";
  struct Case {
    ProjectionCustomProperties projection;
    std::vector<Expected> refs;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"--logo"}, {}}, {{"l.svg", R"("l.svg")"}}},
      {{{"--logo"}, {"--logo"}}, {{"l.svg", R"("l.svg")", true}}},
      {{{"--logo", "--name", "--absent"}, {"--name"}},
       {{"l.svg", R"("l.svg")"}, {"Ann", R"("Ann")", true}}},
      // Knowing a property is shown as text does not make it a reference.
      {{{}, {"--logo"}}, {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const auto refs = resource_references_with_reachable(text, c.projection);
    ASSERT_TRUE(refs.has_value());
    std::vector<ResourceReference> want;
    for (const auto& e : c.refs)
      want.push_back({e.value, span_of(text, e.spelled), e.consumed_as_text, e.import});
    EXPECT_EQ(*refs, want) << describe(*refs);
  }
}

TEST(ScanResources, ReferencesRefused) {
  std::string deep = ".a { background: ";
  for (int i = 0; i < 300; ++i) deep += "(";
  deep += "url(deep.png)";
  for (int i = 0; i < 300; ++i) deep += ")";
  deep += " }";
  const std::string cases[] = {
      "@import;",
      "@import foo screen;",
      ".a { background: url(x.png }",       // an unclosed url token runs to the end
      R"(.a { background: url("x.png" })",  // so does an unclosed url( function
      R"(@import url("x.css";)",
      deep,
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    const auto refs = resource_references(text);
    EXPECT_FALSE(refs.has_value()) << describe(*refs);
    EXPECT_TRUE(contains_resource_reference(text));
  }
}

TEST(ScanResources, NodeValue) {
  struct Case {
    const char* text;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {R"(url( "a b.png" ))", "a b.png"},
      {R"(url(a\ b.png))", "a b.png"},
      {R"('\66 ont.woff2')", "font.woff2"},
      {R"("x.png")", "x.png"},
      {R"(url())", ""},
      {R"(url("'"))", "'"},
      {"url(\xC2\xA0p.png\xE3\x80\x80)", "p.png"},  // Unicode spaces trimmed
      {R"(url(" p.png "))", " p.png "},             // but not inside the quotes
      {R"(url("x.png")", std::nullopt},
      {R"(url(x.png)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const syn::Tree tree = syn::parse_component_values(c.text);
    syn::NodeId id = syn::kNoNode;
    for (syn::NodeId n = 0; n < tree.nodes.size() && id == syn::kNoNode; ++n) {
      const syn::Token* t = tree.token_of(n);
      if (is_url_node(tree, n) || (tree.node(n).kind == syn::NodeKind::ComponentToken &&
                                   t != nullptr && t->kind == syn::TokenKind::String))
        id = n;
    }
    ASSERT_NE(id, syn::kNoNode);
    EXPECT_EQ(resource_node_value(tree, id), c.value);
  }
}

TEST(ScanResources, ContainsResourceReference) {
  struct Case {
    std::string text;
    bool may_load;
  };
  const Case cases[] = {
      {".x { background: cross-fade(red, blue) }", true},
      {".x { background: image-set(\"a.png\" 1x) }", true},
      {".x { background: url(a.png) }", true},
      {".x { background: url(#frag) }", true},  // quick: any url() counts
      {"@import \"a.css\";", true},
      {"@namespace url(http://www.w3.org/1999/xhtml);", false},
      {"@namespace svg \"http://www.w3.org/2000/svg\"; a { color: red }", false},
      {".q { content: \"hello\"; color: red }", false},
      {"", false},
      // A string or a url held by a custom property may reach an image fetch through a
      // sheet this text cannot see.
      {":root { --hero: \"hero.jpg\" }", true},
      {":root { --hero: url(hero.jpg) }", true},
      {":root { --n: 1px; --c: red }", false},
      {"@property --b { syntax: \"<image>\"; inherits: false; initial-value: \"b.png\" }", true},
      // A style attribute's declarations read as a sheet.
      {"color: red; --hero: \"x.png\"", true},
      {"color: red; content: \"x\"", false},
      {"background: url(a.png)", true},
      // Nested too deeply to read: whatever it holds must be looked at.
      {":root { --x: " + std::string(300, '(') + "\"a.png\"" + std::string(300, ')') + " }", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(contains_resource_reference(c.text), c.may_load);
    expect_quick_test_agrees(c.text);
  }
}

// A sheet with every kind of reference, for the whole-list checks below.
constexpr std::string_view kMixedSheet = R"(@import url("base.css") screen;
@import 'plain.css';
@namespace svg url(http://www.w3.org/2000/svg);
:root { --hero: "hero.jpg"; --label: "Hi" }
.a { background: url( 'img/a b.png' ), image-set("x.avif" type("image/avif") 1x); }
.h { background-image: image(var(--hero)); mask: url(#m) }
.h::after { content: var(--hero) var(--label) }
@font-face { src: url(f\6f nt.woff2) format("woff2") }
)";

TEST(ScanResources, SplicedSpansReadBack) {
  const auto refs = resource_references(kMixedSheet);
  ASSERT_TRUE(refs.has_value());
  std::vector<std::string> values;
  for (const auto& r : *refs) values.push_back(r.value);
  EXPECT_EQ(values, (std::vector<std::string>{"base.css", "plain.css", "hero.jpg", "img/a b.png",
                                              "x.avif", "font.woff2"}));
  // Replace every reference, from the last, with one naming `new-<i>`.
  std::string edited(kMixedSheet);
  for (std::size_t i = refs->size(); i-- > 0;) {
    const ResourceReference& r = (*refs)[i];
    std::string replacement;
    if (r.import == ImportKind::NotImport) {
      replacement = kMixedSheet[r.span.start] == '"' || kMixedSheet[r.span.start] == '\''
                        ? fmt::format("\"new-{}\"", i)
                        : fmt::format("url(new-{})", i);
    } else {
      replacement = fmt::format("@import \"new-{}\";", i);
    }
    edited.replace(r.span.start, r.span.length(), replacement);
  }
  const auto again = resource_references(edited);
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(again->size(), refs->size()) << describe(*again);
  for (std::size_t i = 0; i < again->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*again)[i].value, fmt::format("new-{}", i));
    EXPECT_EQ((*again)[i].consumed_as_text, (*refs)[i].consumed_as_text);
    EXPECT_EQ((*again)[i].import == ImportKind::NotImport,
              (*refs)[i].import == ImportKind::NotImport);
  }
  // The first import loses its condition in the rewrite; the second was plain already.
  EXPECT_EQ((*refs)[0].import, ImportKind::Conditional);
  EXPECT_EQ((*again)[0].import, ImportKind::Unconditional);
  EXPECT_TRUE((*refs)[2].consumed_as_text);  // "hero.jpg" is also shown by `content`
}

TEST(ScanResources, EveryPrefixIsSafe) {
  // Cut texts end inside strings, urls, comments and blocks.
  for (std::size_t n = 0; n <= kMixedSheet.size(); ++n) {
    const std::string_view text = kMixedSheet.substr(0, n);
    SCOPED_TRACE(n);
    const auto refs = resource_references(text);
    if (refs.has_value()) {
      ByteOffset last_end = 0;
      for (const auto& r : *refs) {
        EXPECT_LE(last_end, r.span.start);
        EXPECT_LE(r.span.end, text.size());
        last_end = r.span.end;
      }
    }
    expect_quick_test_agrees(text);
  }
}

TEST(ScanResources, RealStylesheetsDoNotCrash) {
  const std::filesystem::path dir = "../shared/corpus/css-real";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const auto refs = resource_references(text);
    // Published stylesheets are well formed: the scan must not refuse them.
    EXPECT_TRUE(refs.has_value());
    if (refs.has_value()) {
      for (const auto& r : *refs) {
        // Each span names its reference: an `@import`, a `url(` or a quoted string.
        const std::string_view spelled =
            std::string_view(text).substr(r.span.start, r.span.length());
        const bool import = spelled.starts_with('@');
        EXPECT_EQ(import, r.import != ImportKind::NotImport) << spelled;
        if (!import) {
          EXPECT_TRUE(spelled.starts_with("url(") || spelled.starts_with("URL(") ||
                      spelled.starts_with('"') || spelled.starts_with('\''))
              << spelled;
        }
      }
      ByteOffset last_end = 0;
      for (const auto& r : *refs) {
        EXPECT_LE(last_end, r.span.start);
        EXPECT_LE(r.span.end, text.size());
        last_end = r.span.end;
      }
    }
    const ProjectionCustomProperties projection = reachable_custom_properties(text);
    (void)resource_references_with_reachable(text, projection);
    expect_quick_test_agrees(text);
    ++read;
  }
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace nolda::css::scan
