#include "nolda/css/scope/selectors.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nolda::css::scope::selectors {
namespace {

constexpr std::string_view S = R"([data-design-system="kit"])";

// Replaces each `$` of a pattern with the scope selector.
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

TEST(ScopeSelectors, DescendantAndAttachedForms) {
  struct Case {
    std::string_view selector;
    std::vector<std::string_view> forms;  // with `$` for the scope
  };
  const std::vector<Case> cases = {
      {".btn", {"$ .btn", ".btn$"}},
      {"  .btn  ", {"$ .btn", ".btn$"}},
      {"p::first-line", {"$ p::first-line", "p$::first-line"}},
      {"a:hover:before", {"$ a:hover:before", "a:hover$:before"}},
      {"a:HOVER:AFTER", {"$ a:HOVER:AFTER", "a:HOVER$:AFTER"}},
      {"li:first-letter", {"$ li:first-letter", "li$:first-letter"}},
      // A legacy name continued by more name characters is not a pseudo-element.
      {"a:before-x", {"$ a:before-x", "a:before-x$"}},
      {"a:hover", {"$ a:hover", "a:hover$"}},
      {"input::-webkit-input-placeholder",
       {"$ input::-webkit-input-placeholder", "input$::-webkit-input-placeholder"}},
      {"h1 + p", {"$ h1 + p"}},
      {"h1~p", {"$ h1~p"}},
      {".a>.b", {"$ .a>.b", ".a$ > .b"}},
      {".a   .b>  .c", {"$ .a   .b>  .c", ".a$ .b > .c"}},
      {"*", {"$ *", "*$"}},
      // Colons inside brackets, strings and escapes are no pseudo-elements.
      {"[title='a::b']", {"$ [title='a::b']", "[title='a::b']$"}},
      {":not(a::before)", {"$ :not(a::before)", ":not(a::before)$"}},
      {".md\\:before", {"$ .md\\:before", ".md\\:before$"}},
      {".hover\\:bg:hover::after", {"$ .hover\\:bg:hover::after", ".hover\\:bg:hover$::after"}},
      // Strings and brackets keep their white space and combinators.
      {"[title=\"a > b\"] .c", {"$ [title=\"a > b\"] .c", "[title=\"a > b\"]$ .c"}},
      {":is(.a > .b) .c", {"$ :is(.a > .b) .c", ":is(.a > .b)$ .c"}},
      {".a\\ b .c", {"$ .a\\ b .c", ".a\\ b$ .c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    std::vector<std::string> want;
    for (const auto f : c.forms) want.push_back(with_scope(f));
    EXPECT_EQ(scope_selector(c.selector, S), want);
  }
}

TEST(ScopeSelectors, ShellCompoundsBecomeTheScopeElement) {
  struct Case {
    std::string_view selector;
    std::string_view form;
  };
  const std::vector<Case> cases = {
      {"html", "$"},
      {"body", "$"},
      {":root", "$"},
      {":ROOT", "$"},
      {"BODY .card", "$ .card"},
      {"body .card", "$ .card"},
      {"html.dark .card", "$.dark .card"},
      {"html body .card", "$ .card"},
      {"html.dark body.rtl > .card", "$.dark.rtl > .card"},
      {":root[data-theme=dark] a", "$[data-theme=dark] a"},
      {"html + .a", "$ + .a"},
      {"body>main", "$ > main"},
      {"", "$"},
      {"   ", "$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(scope_selector(c.selector, S), std::vector<std::string>{with_scope(c.form)});
  }
  // Words that only begin like a shell element are ordinary.
  for (const std::string_view selector : {"htmlx", "body-text", "body_x", "html2", ":rooted"}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(scope_selector(selector, S).size(), 2u);
  }
}

TEST(ScopeSelectors, ShellExtrasKeepTheRestAsWritten) {
  EXPECT_EQ(shell_extras("html.dark"), std::optional<std::string_view>(".dark"));
  EXPECT_EQ(shell_extras("Body"), std::optional<std::string_view>(""));
  EXPECT_EQ(shell_extras(":root:has(.x)"), std::optional<std::string_view>(":has(.x)"));
  EXPECT_EQ(shell_extras("bodyA"), std::nullopt);
  EXPECT_EQ(shell_extras("div"), std::nullopt);
}

TEST(ScopeSelectors, SeparatorsAndRest) {
  EXPECT_EQ(flush(' '), " ");
  EXPECT_EQ(flush('>'), " > ");
  EXPECT_EQ(flush('+'), " + ");
  EXPECT_EQ(flush('~'), " ~ ");
  std::string out = "X";
  push_rest(out, {"a", "b", "c", "d"}, {" > "}, 1);
  EXPECT_EQ(out, "X > b c d") << "a space once the separators run out";
}

}  // namespace
}  // namespace nolda::css::scope::selectors
