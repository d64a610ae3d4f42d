#include "nolda/css/syntax/grammar.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "nolda/css/model.hpp"
#include "nolda/css/scan/keyframes.hpp"
#include "nolda/css/syntax/parse.hpp"

namespace nolda::css::syntax {
namespace {

// The bogus nodes of the typed kinds (those a prelude or value check adds), in pre-order, as
// "kind |text|".
std::vector<std::string> typed_bogus(const Tree& tree) {
  std::vector<std::string> out;
  walk(tree, [&](NodeId id) {
    const NodeKind k = tree.node(id).kind;
    if (is_bogus(k) &&
        static_cast<std::uint16_t>(k) >= static_cast<std::uint16_t>(NodeKind::BogusSelector))
      out.push_back(fmt::format("{} |{}|", to_wire(k), tree.text_of(id)));
  });
  return out;
}

std::vector<std::string> all_bogus(const Tree& tree) {
  std::vector<std::string> out;
  walk(tree, [&](NodeId id) {
    if (is_bogus(tree.node(id).kind))
      out.push_back(fmt::format("{} |{}|", to_wire(tree.node(id).kind), tree.text_of(id)));
  });
  return out;
}

struct Case {
  std::string_view src;
  std::vector<std::string> want;  // "kind |text|" in pre-order
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const Tree tree = parse_stylesheet(c.src);
    ASSERT_EQ(check_invariants(tree), std::nullopt);
    EXPECT_EQ(typed_bogus(tree), c.want);
  }
}

TEST(CssGrammar, MalformedSelectors) {
  expect_cases({
      // Empty items of the list: the comma that ends (or, last, starts) the empty item.
      {"a, , b {}", {"bogus-selector |,|"}},
      {", a {}", {"bogus-selector |,|"}},
      {"a, {}", {"bogus-selector |,|"}},
      {", {}", {"bogus-selector |,|"}},
      {"a,,,b {}", {"bogus-selector |,|", "bogus-selector |,|"}},
      // Combinators with nothing on one side, or two in a row.
      {"a > {}", {"bogus-selector |>|"}},
      {"> a {}", {"bogus-selector |>|"}},
      {"a > > b {}", {"bogus-selector |>|"}},
      {"a + ~ b {}", {"bogus-selector |~|"}},
      {"a >> b {}", {"bogus-selector |>|"}},
      {"a || {}", {"bogus-selector ||||"}},
      // Stray tokens: alone they are a selector, attached to a compound a sub-selector.
      {"a 12px {}", {"bogus-selector |12px|"}},
      {"a \"s\" b {}", {"bogus-selector |\"s\"|"}},
      {"a ! {}", {"bogus-selector |!|"}},
      {"a (b) {}", {"bogus-selector |(b)|"}},
      {"a; b {}", {"bogus-sub-selector |;|"}},
      {"a.5 {}", {"bogus-sub-selector |.5|"}},
      {"a%b {}", {"bogus-sub-selector |%b|"}},
      {"a.b\"x\" c {}", {"bogus-sub-selector |\"x\"|"}},
      {"[x]div {}", {"bogus-sub-selector |div|"}},
      {"fn(x) {}", {"bogus-selector |fn(x)|"}},
      // Sub-selectors: classes, ids, attributes, namespace prefixes.
      {". a {}", {"bogus-sub-selector |.|"}},
      {"a. {}", {"bogus-sub-selector |.|"}},
      {"#1a {}", {"bogus-sub-selector |#1a|"}},
      {"[=x] {}", {"bogus-sub-selector |[=x]|"}},
      {"[a=1] {}", {"bogus-sub-selector |[a=1]|"}},
      {"[a= ] {}", {"bogus-sub-selector |[a= ]|"}},
      {"[a ~ = b] {}", {"bogus-sub-selector |[a ~ = b]|"}},
      {"[a=b x] {}", {"bogus-sub-selector |[a=b x]|"}},
      {"[a=b i s] {}", {"bogus-sub-selector |[a=b i s]|"}},
      {"[] {}", {"bogus-sub-selector |[]|"}},
      {"ns| a {}", {"bogus-sub-selector |ns||"}},
      // Pseudo-classes and pseudo-elements.
      {"a: {}", {"bogus-pseudo-class |:|"}},
      {"a:12 {}", {"bogus-pseudo-class |:12|"}},
      {"a: hover {}", {"bogus-pseudo-class |:|"}},
      {"a:.b {}", {"bogus-pseudo-class |:|"}},
      {"a:: {}", {"bogus-pseudo-element |::|"}},
      {"a::\"x\" {}", {"bogus-pseudo-element |::\"x\"|"}},
      {"a:not() {}", {"bogus-pseudo-class |:not()|"}},
      {"a:has() {}", {"bogus-pseudo-class |:has()|"}},
      {"li:nth-child(foo) {}", {"bogus-pseudo-class |:nth-child(foo)|"}},
      {"li:nth-child() {}", {"bogus-pseudo-class |:nth-child()|"}},
      {"li:nth-child(2n+1 of) {}", {"bogus-pseudo-class |:nth-child(2n+1 of)|"}},
      {"li:nth-child(+ n) {}", {"bogus-pseudo-class |:nth-child(+ n)|"}},
      {"li:nth-of-type(2n of a) {}", {"bogus-pseudo-class |:nth-of-type(2n of a)|"}},
      {"p:lang() {}", {"bogus-pseudo-class |:lang()|"}},
      {"p:lang(en,) {}", {"bogus-pseudo-class |:lang(en,)|"}},
      {"p:lang(12) {}", {"bogus-pseudo-class |:lang(12)|"}},
      {"p:dir(ltr rtl) {}", {"bogus-pseudo-class |:dir(ltr rtl)|"}},
      {":host(a b) {}", {"bogus-pseudo-class |:host(a b)|"}},
      {":host() {}", {"bogus-pseudo-class |:host()|"}},
      {":state(1) {}", {"bogus-pseudo-class |:state(1)|"}},
      {"a::part() {}", {"bogus-pseudo-element |::part()|"}},
      {"a::part(x, y) {}", {"bogus-pseudo-element |::part(x, y)|"}},
      {"::slotted(a > b) {}", {"bogus-pseudo-element |::slotted(a > b)|"}},
      // Inside a well-formed functional pseudo-class, the fault itself is wrapped.
      {"a:not(,b) {}", {"bogus-selector |,|"}},
      {"a:not(b >) {}", {"bogus-selector |>|"}},
      {"a:not(> b) {}", {"bogus-selector |>|"}},
      {"a:has(> b, ) {}", {"bogus-selector |,|"}},
      {"li:nth-child(2n of a.) {}", {"bogus-sub-selector |.|"}},
      {"a:not(:not(:foo(x) :12)) {}", {"bogus-pseudo-class |:12|"}},
      {"a:not(b:nth-child(x)) {}", {"bogus-pseudo-class |:nth-child(x)|"}},
      // Several faults in one list, each on its own.
      {"a., #1 > , c:: {}",
       {"bogus-sub-selector |.|", "bogus-sub-selector |#1|", "bogus-selector |>|",
        "bogus-pseudo-element |::|"}},
  });
}

TEST(CssGrammar, WellFormedSelectors) {
  const std::string_view sources[] = {
      "a, b > c + d ~ e f, * {}",
      "a>b+c~d, a/**/.b, *|*, |a, svg|a, ns|* {}",
      "a || b {}",
      "a:is(.b, .c), :where(), :is(), :is(1, !), :matches(a), :-webkit-any(a), :-moz-any(b) {}",
      "a::before, a:before, ::-webkit-scrollbar-thumb:hover, ::selection, ::before:hover {}",
      "input::-moz-placeholder, :-ms-input-placeholder, ::-webkit-input-placeholder {}",
      "a[href^='http'], a[href$=\".pdf\" i], [data-foo], [ data-foo = \"bar\" ], [a~=b S] {}",
      "[xlink|href], [*|href], [|href], [a|=b], [a*=b], [a$=b], [a^=b], [ns|a=b] {}",
      ".a\\:hover, .\\31 0, .a.b#c, #-foo, #\\31 23, #a-b_c {}",
      "a:nth-child(2n + 1), :nth-child(-n+3), :nth-child(n), :nth-child(even), :nth-child(ODD) {}",
      ":nth-last-of-type(2), :nth-child( 2n-1 ), :nth-child(2n- 1), :nth-child(+n), :nth-col(3) {}",
      ":nth-child(-n- 3), :nth-child(2n of .a, .b), :nth-last-child(odd of li:hover) {}",
      ":not(a, b), :not(:first-child), :has(+ .b), :has(> img, ~ p), :has(a b) {}",
      ":lang(en), :lang(\"de\", fr), :lang(\\*-CH), :dir(rtl), :state(open) {}",
      ":host, :host(.dark), :host-context(body.dark), ::slotted(span.x), ::part(a b) {}",
      "::cue(v[voice]), ::highlight(x), ::view-transition-old(root), ::view-transition-group(*) {}",
      ":unknown, :-vendor-thing(1 2 3 !), ::-vendor-element(%) {}",
      ":root, html:not([dir=rtl]), input:not([type=\"checkbox\"], [type=\"radio\"]) {}",
      "& {}",
      ".a { &:hover {} & > a {} .b & {} &.b {} & + & {} a& {} }",
      ".a { > b {} + c {} ~ d {} || e {} :hover > & {} }",
      ".a { color: red; .b:hover { x: y } }",
      "@scope (.card) { > img {} }",
      "a{}",
  };
  for (std::string_view src : sources) {
    SCOPED_TRACE(src);
    const Tree tree = parse_stylesheet(src);
    ASSERT_EQ(check_invariants(tree), std::nullopt);
    EXPECT_EQ(all_bogus(tree), std::vector<std::string>{});
  }
}

TEST(CssGrammar, RelativeSelectorsOnlyWhereNested) {
  expect_cases({
      {"> a {}", {"bogus-selector |>|"}},
      {"@media (x) { > a {} }", {"bogus-selector |>|"}},
      {".x { > a {} }", {}},
      {".x { @media (x) { > a {} } }", {}},
      {"@scope (.x) { > a {} }", {}},
      {"@media (x) { @scope (.x) { > a {} } }", {}},
      // Nested, a leading combinator is fine but a doubled or dangling one is not.
      {".x { > > a {} }", {"bogus-selector |>|"}},
      {".x { > {} }", {"bogus-selector |>|"}},
  });
}

TEST(CssGrammar, KeyframeSelectors) {
  expect_cases({
      {"@keyframes k { from {} to {} 0%, 50.5%, 100% {} entry 10%, exit-crossing 0% {} }", {}},
      {"@-webkit-keyframes k { FROM {} To {} }", {}},
      {"@keyframes k { 12 {} }", {"bogus-keyframes-item |12|"}},
      {"@keyframes k { from, , to {} }", {"bogus-keyframes-item |,|"}},
      {"@keyframes k { 10%, middle {} }", {"bogus-keyframes-item |middle|"}},
      {"@keyframes k { from 10% {} }", {"bogus-keyframes-item |from 10%|"}},
      {"@keyframes k { 10% 20% {} }", {"bogus-keyframes-item |10% 20%|"}},
      {"@keyframes k { .a {} }", {"bogus-keyframes-item |.a|"}},
      // A style rule inside a keyframe's block is not a keyframe.
      {"@keyframes k { from { .a { x: y } } }", {}},
      // Selectors do not leak into keyframes, nor keyframes into the rules after them.
      {"@keyframes k { a:hover {} } b > c {}", {"bogus-keyframes-item |a:hover|"}},
      {"@keyframes k { to {} } 50% {}", {"bogus-selector |50%|"}},
  });
}

TEST(CssGrammar, MediaQueries) {
  expect_cases({
      {"@media {}", {}},
      {"@media screen, print and (color), not print, only screen and (x) and (y) {}", {}},
      {"@media (400px <= width < 700px), (a) or (b) or (c), not (color), (not (a)) and (b) {}", {}},
      {"@media not all and (monochrome), (-webkit-min-device-pixel-ratio: 2) {}", {}},
      {"@media screen and (x), print and unknown(1) {}", {}},
      {"@media screen and {}", {"bogus-media-query |screen and|"}},
      {"@media and (x) {}", {"bogus-media-query |and (x)|"}},
      {"@media screen screen {}", {"bogus-media-query |screen screen|"}},
      {"@media (a) and or (b) {}", {"bogus-media-query |(a) and or (b)|"}},
      {"@media (a) and (b) or (c) {}", {"bogus-media-query |(a) and (b) or (c)|"}},
      {"@media screen and (a) or (b) {}", {"bogus-media-query |screen and (a) or (b)|"}},
      {"@media not (a) and (b) {}", {"bogus-media-query |not (a) and (b)|"}},
      {"@media only (x) {}", {"bogus-media-query |only (x)|"}},
      {"@media only {}", {"bogus-media-query |only|"}},
      {"@media 12 {}", {"bogus-media-query |12|"}},
      {"@media [x] {}", {"bogus-media-query |[x]|"}},
      {"@media screen and(color) {}", {"bogus-media-query |screen and(color)|"}},
      // One query of the list at a time; the others stay.
      {"@media screen, 12, print {}", {"bogus-media-query |12|"}},
      {"@media screen, , print {}", {"bogus-media-query |,|"}},
      {"@media screen, {}", {"bogus-media-query |,|"}},
      {".a { @media screen and { x: y } }", {"bogus-media-query |screen and|"}},
      // The media list of an import, after its address, layer and supports condition.
      {"@import url(a.css) layer(x) supports(display: grid) screen and (x), print;", {}},
      {"@import \"a.css\" screen and;", {"bogus-media-query |screen and|"}},
      {"@import url(a.css) layer 12;", {"bogus-media-query |12|"}},
  });
}

TEST(CssGrammar, AtRules) {
  expect_cases({
      {"@charset \"utf-8\";", {}},
      {"@charset utf-8;", {"bogus-at-rule |utf-8|"}},
      {"@charset \"a\" \"b\";", {"bogus-at-rule |\"a\" \"b\"|"}},
      {"@charset;", {"bogus-at-rule |@charset|"}},
      {"@charset \"x\" { }", {"bogus-at-rule |@charset|"}},
      {"@import url(a.css);@import 'b.css';@import url('c.css') layer;", {}},
      {"@import;", {"bogus-at-rule |@import|"}},
      {"@import a.css;", {"bogus-at-rule |a.css|"}},
      {"@import url(a.css) { a { b: c } }", {"bogus-at-rule |@import|"}},
      {"@import url(a.css) layer(a b);", {"bogus-layer |layer(a b)|"}},
      {"@namespace url(x); @namespace svg \"http://www.w3.org/2000/svg\";", {}},
      {"@namespace;", {"bogus-at-rule |@namespace|"}},
      {"@namespace a b c;", {"bogus-at-rule |a b c|"}},
      {"@namespace svg url(x) {}", {"bogus-at-rule |@namespace|"}},
      {"@charset {}", {"bogus-at-rule |@charset|"}},
      {"@charset x {}", {"bogus-at-rule |@charset|", "bogus-at-rule |x|"}},
      {"@font-face { src: url(a) }", {}},
      {"@font-face x { src: url(a) }", {"bogus-at-rule |x|"}},
      // Block rules that end before a block.
      {"@media screen;", {"bogus-at-rule |@media|"}},
      {"@supports (x: y);", {"bogus-at-rule |@supports|"}},
      {"@font-face;", {"bogus-at-rule |@font-face|"}},
      {"@keyframes k;", {"bogus-at-rule |@keyframes|"}},
      {"@keyframes;", {"bogus-at-rule |@keyframes|"}},
      {"@page :first;", {"bogus-at-rule |@page|"}},
      {"@media print", {"bogus-at-rule |@media|"}},
      {".a { @media print }", {"bogus-at-rule |@media|"}},
      {".a { @container (x); b: c }", {"bogus-at-rule |@container|"}},
      // Unknown at-rules hold whatever they like, with or without a block.
      {"@tailwind base; @apply x y z; @theme default inline { --x: 1 } @foo ) ] 1 {}", {}},
      {"@-ms-viewport { width: device-width } @viewport;", {}},
      // Layers.
      {"@layer reset, base.x, c; @layer base { } @layer { } @layer a.b.c;", {}},
      {"@layer;", {"bogus-at-rule |@layer|"}},
      {"@layer a b;", {"bogus-layer |a b|"}},
      {"@layer a, , b;", {"bogus-layer |,|"}},
      {"@layer a., b;", {"bogus-layer |a.|"}},
      {"@layer a .b;", {"bogus-layer |a .b|"}},
      {"@layer a, 1;", {"bogus-layer |1|"}},
      {"@layer initial;", {"bogus-layer |initial|"}},
      {"@layer a, b {}", {"bogus-layer |, b|"}},
      {"@layer a b {}", {"bogus-layer |a b|"}},
      // Page selectors.
      {"@page {} @page :left {} @page toc, index:blank {} @page :first:right {} @page X {}", {}},
      {"@page :foo {}", {"bogus-page-selector-pseudo |:foo|"}},
      {"@page a:first:12 {}", {"bogus-page-selector-pseudo |:12|"}},
      {"@page a: {}", {"bogus-page-selector-pseudo |:|"}},
      {"@page a b {}", {"bogus-at-rule |b|"}},
      // Scope ranges.
      {"@scope {} @scope (.a) {} @scope (.a) to (.b) {} @scope to (.b) {} @scope (a, b) {}", {}},
      {"@scope foo {}", {"bogus-scope-range |foo|"}},
      {"@scope (.a) to {}", {"bogus-scope-range |to|"}},
      {"@scope (.a) (.b) {}", {"bogus-scope-range |(.b)|"}},
      {"@scope () {}", {"bogus-scope-range |()|"}},
      {"@scope (.a,) {}", {"bogus-selector |,|"}},
      // Document matchers.
      {"@-moz-document url-prefix() {} @document url(x), url-prefix(\"y\"), domain(a.b), "
       "media-document(image), regexp(\"a.*\") {}",
       {}},
      {"@document url(x), foo {}", {"bogus-document-matcher |foo|"}},
      {"@-moz-document \"x\" {}", {"bogus-document-matcher |\"x\"|"}},
      {"@document {}", {"bogus-document-matcher |@document|"}},
      // Custom identifiers.
      {"@counter-style thumbs {} @property --x {} @font-palette-values --p {} @position-try --t {}",
       {}},
      {"@counter-style none {}", {"bogus-custom-identifier |none|"}},
      {"@counter-style DECIMAL {}", {"bogus-custom-identifier |DECIMAL|"}},
      {"@counter-style inherit {}", {"bogus-custom-identifier |inherit|"}},
      {"@counter-style a b {}", {"bogus-custom-identifier |a b|"}},
      {"@counter-style {}", {"bogus-custom-identifier |@counter-style|"}},
      {"@property x {}", {"bogus-custom-identifier |x|"}},
      {"@property --x --y {}", {"bogus-custom-identifier |--x --y|"}},
      {"@font-palette-values p {}", {"bogus-custom-identifier |p|"}},
      {"@position-try \"t\" {}", {"bogus-custom-identifier |\"t\"|"}},
      {"@container card (min-width: 1px) {} @container (width > 1px) {} @container style(--a: 1) "
       "{}",
       {}},
      {"@container not (width > 1px) {} @container card {}", {}},
      {"@container none (x) {}", {"bogus-custom-identifier |none|"}},
      {"@container unset {}", {"bogus-custom-identifier |unset|"}},
      {"@container \"c\" (x) {}", {"bogus-custom-identifier |\"c\"|"}},
      // Keyframes names.
      {"@keyframes a {} @keyframes \"b\" {} @keyframes \\61 b {} @-o-keyframes d {}", {}},
      {"@keyframes none {}", {"bogus-keyframes-name |none|"}},
      {"@keyframes INHERIT {}", {"bogus-keyframes-name |INHERIT|"}},
      {"@keyframes a b {}", {"bogus-keyframes-name |a b|"}},
      {"@keyframes 12 {}", {"bogus-keyframes-name |12|"}},
      // Names are compared once their escapes are resolved.
      {"@keyframes \\6e one {}", {"bogus-keyframes-name |\\6e one|"}},
      {"@keyframes {}", {"bogus-keyframes-name |@keyframes|"}},
  });
}

TEST(CssGrammar, UnicodeRange) {
  struct Range {
    std::string_view value;
    std::vector<std::string_view> bad;  // the wrapped ranges, in order
  };
  const Range cases[] = {
      {"U+0-7F", {}},
      {"U+0025-00FF", {}},
      {"u+4??", {}},
      {"U+1F600", {}},
      {"U+0-10FFFF", {}},
      {"U+A640-A69F, U+1F00-1FFF, U+E000-F8FF, U+20AC, u+a-b", {}},
      {"U+??????", {"U+??????"}},  // ends at FFFFFF
      {"U+10????", {}},
      {"U+1e3", {}},  // a number token with an exponent still spells hex digits
      {"U+110000", {"U+110000"}},
      {"U+5-1", {"U+5-1"}},
      {"U+1234567", {"U+1234567"}},
      {"U+0-1234567", {"U+0-1234567"}},
      {"U+1?2", {"U+1?2"}},
      {"U+1?-5", {"U+1?-5"}},
      {"U+", {"U+"}},
      {"U+-5", {"U+-5"}},
      {"U+G", {"U+G"}},
      {"U+12-", {"U+12-"}},
      {"V+12", {"V+12"}},
      {"U +12", {"U +12"}},
      {"U+12 - 20", {"U+12 - 20"}},
      {"U/**/+12", {"U/**/+12"}},
      {"\"U+12\"", {"\"U+12\""}},
      {"U+0-7F, , U+100", {","}},
      {"U+0-7F,", {","}},
      {"U+0-7F, X, U+100, U+5-1", {"X", "U+5-1"}},
  };
  for (const Range& c : cases) {
    const std::string src = fmt::format("@font-face {{ unicode-range: {}; }}", c.value);
    SCOPED_TRACE(src);
    const Tree tree = parse_stylesheet(src);
    ASSERT_EQ(check_invariants(tree), std::nullopt);
    std::vector<std::string> want;
    for (std::string_view b : c.bad) want.push_back(fmt::format("bogus-unicode-range |{}|", b));
    EXPECT_EQ(typed_bogus(tree), want);
  }
  // The property name is matched without regard to ASCII case; other properties are not
  // checked for ranges.
  expect_cases({
      {"@font-face { UNICODE-Range: U+5-1 }", {"bogus-unicode-range |U+5-1|"}},
      {"a { --unicode-range: U+5-1; content: U+5-1 }", {}},
  });
}

TEST(CssGrammar, PropertyValues) {
  expect_cases({
      {"a { width: calc(1px + (2px)); grid-area: [a] \"b\"; x: f(]) }",
       {"bogus-property-value |]|"}},
      {"a { width: calc(1px)) }", {"bogus-property-value |)|"}},
      {"a { width: 1px ] 2px ) }", {"bogus-property-value |]|", "bogus-property-value |)|"}},
      {"a { width: f([)]) }", {"bogus-property-value |)|"}},
      // Custom properties hold any tokens.
      {"a { --x: ) ]; --y: f(]) }", {}},
      // The brackets of `!important` or of a nested rule's selector are not values.
      {"a { b:hover { c: d } }", {}},
  });
}

// Wrapping keeps the tree lossless and in pre-order: every wrapped node keeps its tokens and
// its subtree moves one level down.
TEST(CssGrammar, WrappedShape) {
  const std::string_view src = "@media screen;a:not(.b,):hover{x:y}";
  const Tree tree = parse_stylesheet(src);
  ASSERT_EQ(check_invariants(tree), std::nullopt);
  std::string outline;
  walk(tree, [&](NodeId id) {
    const Node& n = tree.node(id);
    outline += fmt::format("{}{} |{}|\n", std::string(n.depth * 2, ' '), to_wire(n.kind),
                           tree.text_of(id));
  });
  EXPECT_EQ(outline,
            "stylesheet |@media screen;a:not(.b,):hover{x:y}|\n"
            "  rule-list |@media screen;a:not(.b,):hover{x:y}|\n"
            "    at-rule |@media screen;|\n"
            "      bogus-at-rule |@media|\n"
            "        token |@media|\n"
            "      prelude |screen|\n"
            "        token |screen|\n"
            "    qualified-rule |a:not(.b,):hover{x:y}|\n"
            "      prelude |a:not(.b,):hover|\n"
            "        token |a|\n"
            "        token |:|\n"
            "        function |not(.b,)|\n"
            "          token |.|\n"
            "          token |b|\n"
            "          bogus-selector |,|\n"
            "            token |,|\n"
            "        token |:|\n"
            "        token |hover|\n"
            "      block |{x:y}|\n"
            "        declaration-list |x:y|\n"
            "          declaration-item |x:y|\n"
            "            declaration |x:y|\n"
            "              property |x:y|\n"
            "                token |x|\n"
            "                value |y|\n"
            "                  token |y|\n");
}

// A rule with a forbidden block keeps its block where it was: the block is still the rule's,
// top-level, and holds its rules.
TEST(CssGrammar, ForbiddenBlockStaysReadable) {
  const std::string_view src = "@import url(a.css) { .a { b: c } }";
  const Tree tree = parse_stylesheet(src);
  ASSERT_EQ(check_invariants(tree), std::nullopt);
  EXPECT_EQ(typed_bogus(tree), (std::vector<std::string>{"bogus-at-rule |@import|"}));
  const auto scanned = model::scan(src);
  ASSERT_EQ(scanned.blocks.size(), 2u);
  EXPECT_EQ(model::Stylesheet::text_at(src, scanned.blocks[0].selector), "@import url(a.css)");
  EXPECT_FALSE(scanned.blocks[0].nested);
  EXPECT_TRUE(scanned.blocks[1].nested);
  EXPECT_EQ(model::Stylesheet::text_at(src, scanned.blocks[1].selector), ".a");
}

// The stylesheet model reports each new kind as a part it could not understand, over the
// wrapped text, and keeps the blocks around it.
TEST(CssGrammar, ModelReportsNotUnderstood) {
  const std::string_view src = "a:: , b { color: red }\n@media screen and { c { d: e } }";
  const auto out = model::Stylesheet::parse(src);
  ASSERT_TRUE(out.value);
  EXPECT_FALSE(out.value->clean);
  std::vector<std::string> found;
  for (const Diagnostic& d : out.diagnostics) {
    EXPECT_EQ(d.message, model::kNotUnderstoodMessage);
    found.push_back(
        fmt::format("{} {}", d.line.value_or(0), model::Stylesheet::text_at(src, d.span)));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"1 ::", "2 screen and"}));
  ASSERT_EQ(out.value->blocks.size(), 2u);
  EXPECT_EQ(model::Stylesheet::text_at(src, out.value->blocks[0].selector), "a:: , b");
}

// A keyframes name the parser does not accept is still the rule's name for the scans.
TEST(CssGrammar, KeyframesScanKeepsABogusName) {
  const auto rules = scan::keyframes_rules("@keyframes none { from {} } @keyframes a b {}");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].name, "none");
  EXPECT_EQ(rules[1].name, "a b");
}

// Real stylesheets hold no part the typed checks reject. A finding here must be read and
// judged: either the sheet really is malformed (then list it with the reason) or a check is
// too strict.
TEST(CssGrammar, RealStylesheetsHaveNoFalseFindings) {
  const std::filesystem::path dir =
      std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-real";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus at " << dir;
  // File name to its known findings ("kind |text|"), each really malformed.
  const std::map<std::string, std::vector<std::string>> known = {};
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".css") continue;
    ++files;
    const std::string file = e.path().filename().string();
    SCOPED_TRACE(file);
    std::ifstream in(e.path(), std::ios::binary);
    const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Tree tree = parse_stylesheet(src);
    EXPECT_EQ(check_invariants(tree), std::nullopt);
    const auto it = known.find(file);
    EXPECT_EQ(typed_bogus(tree), it == known.end() ? std::vector<std::string>{} : it->second);
  }
  EXPECT_GT(files, 0);
}

// Random glue of selector and at-rule fragments: the wrapped tree keeps every invariant.
TEST(CssGrammar, RandomPreludesKeepInvariants) {
  // clang-format off
  const std::vector<std::string> fragments = {
      "a", ".", "b", "#x", "#1", "[", "]", "=", "\"s\"", "(", ")", ":", "::", "not(", "has(",
      "nth-child(", "2n+1", " of ", "is(", ",", " ", ">", "+", "~", "|", "*", "&", "{", "}", ";",
      "@media ", "@layer ", "@page ", "@scope ", "@import ", "@keyframes ", "@charset ", "and ",
      "or ", "not ", "screen", "12", "50%", "from", "u+1?", "unicode-range:", "x:", "--y:",
      "@font-face", "@container ", "@property ", "to ", "host(", "part(", "lang(", "\\", "/**/",
  };
  // clang-format on
  std::mt19937 rng(20261218);
  for (int round = 0; round < 4000; ++round) {
    std::string css;
    const int n = static_cast<int>(rng() % 30);
    for (int i = 0; i < n; ++i) css += fragments[rng() % fragments.size()];
    const Tree tree = parse_stylesheet(css);
    ASSERT_EQ(check_invariants(tree), std::nullopt) << css;
    ASSERT_EQ(check_cover(tree.tokens, css.size()), std::nullopt) << css;
    ASSERT_EQ(check_invariants(parse_declaration_list(css)), std::nullopt) << css;
    ASSERT_EQ(check_invariants(parse_rule_list(css)), std::nullopt) << css;
  }
}

// Nesting past the depth limit: the checks stay within the parser's bound and the tree
// stays whole.
TEST(CssGrammar, DeepNesting) {
  for (std::string_view open : {":not(", ":has(", ":nth-child(2n of ", "::slotted(", ":host("}) {
    SCOPED_TRACE(open);
    std::string src = "a";
    for (int i = 0; i < 600; ++i) src += open;
    src += "b,";
    for (int i = 0; i < 600; ++i) src += ")";
    src += " {}";
    const Tree tree = parse_stylesheet(src);
    EXPECT_EQ(check_invariants(tree), std::nullopt);
  }
  std::string media = "@media ";
  for (int i = 0; i < 600; ++i) media += "(";
  media += "{}";
  EXPECT_EQ(check_invariants(parse_stylesheet(media)), std::nullopt);
}

}  // namespace
}  // namespace nolda::css::syntax
