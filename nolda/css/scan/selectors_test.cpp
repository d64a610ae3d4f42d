#include "nolda/css/scan/selectors.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace nolda::css::scan {

void PrintTo(const TypeSelector& s, std::ostream* os) {
  *os << "{\"" << s.name << "\" " << s.span.start << ".." << s.span.end << "}";
}

namespace {

struct SelectorCase {
  const char* text;
  std::vector<TypeSelector> expected;
};

TEST(ScanSelectors, TypeSelectors) {
  const SelectorCase cases[] = {
      {"", {}},
      // 0123456789012345678901
      {R"(div > p, svg|rect {})", {{"div", Span{0, 3}}, {"p", Span{6, 7}}}},
      {R"(\64 iv {})", {{"div", Span{0, 6}}}},
      // Every namespace form is skipped; the universal selector is not a type selector.
      {R"(*|div, |span, ns|*, * {})", {}},
      // Classes, ids, attributes, pseudo-classes and pseudo-elements name no type.
      {R"(.a #b [c=d] :hover ::before {})", {}},
      // Case as written; compound selectors and combinators.
      {R"(DIV.x+Em~b i {})",
       {{"DIV", Span{0, 3}}, {"Em", Span{6, 8}}, {"b", Span{9, 10}}, {"i", Span{11, 12}}}},
      // Selector arguments of functional pseudo-classes are selectors too.
      {R"(a:not(em, .x) li:nth-child(2n of p) {})",
       {{"a", Span{0, 1}}, {"em", Span{6, 8}}, {"li", Span{14, 16}}, {"p", Span{33, 34}}}},
      // A comment between two identifiers is not a combinator.
      {R"(a/**/b, c/**/ d {})", {{"a", Span{0, 1}}, {"c", Span{8, 9}}, {"d", Span{14, 15}}}},
      // Keyframe selectors are not element selectors; selectors inside groups and nested
      // rules are.
      {R"(@keyframes k { from { a: b } to { a: c } } @media x { ul {} } ol { li { } })",
       {{"ul", Span{54, 56}}, {"ol", Span{62, 64}}, {"li", Span{67, 69}}}},
      // A nested rule that starts like a declaration (`a:hover {`) is still a rule.
      {R"(.x { a:hover { color: red } })", {{"a", Span{5, 6}}}},
      // At-rule preludes and declaration values are not selectors.
      {R"(@page foo { color: red })", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(type_selectors(c.text), c.expected);
  }
}

TEST(ScanSelectors, PseudoClassSelectors) {
  const SelectorCase cases[] = {
      {"", {}},
      // 0123456789012345678901234567890
      {R"(a:hover, b:not(.x)::before {})", {{"hover", Span{1, 7}}}},
      // Nested in a functional pseudo-class; escaped names are decoded.
      {R"(:is(:focus, :\68over) {})", {{"focus", Span{4, 10}}, {"hover", Span{12, 20}}}},
      // Functional pseudo-classes and pseudo-elements give nothing of their own.
      {R"(li:nth-child(2), p::first-line, q::slotted(x) {})", {}},
      {R"(.a:FIRST-CHILD .b:checked {})",
       {{"FIRST-CHILD", Span{2, 14}}, {"checked", Span{17, 25}}}},
      // Keyframe selectors hold no pseudo-classes; nested rules do.
      {R"(.x { &:hover { } })", {{"hover", Span{6, 12}}}},
      {R"(.x { a:hover { color: red } })", {{"hover", Span{6, 12}}}},
      {R"(@keyframes k { from { a: b } } @media x { :root { } })", {{"root", Span{42, 47}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pseudo_class_selectors(c.text), c.expected);
  }
}

}  // namespace
}  // namespace nolda::css::scan
