#include "nolda/tree/content_model.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nolda::tree::content_model {
namespace {

struct Case {
  std::string_view parent;
  std::string_view child;
  std::optional<std::string> sentence;
};

TEST(ContentModelTest, Refusal) {
  const Case cases[] = {
      // Parents that hold nothing, with their article.
      {"img", "span", "an <img> cannot contain anything; nothing was written"},
      {"br", "b", "a <br> cannot contain anything; nothing was written"},
      {"input", "b", "an <input> cannot contain anything; nothing was written"},
      {"embed", "b", "an <embed> cannot contain anything; nothing was written"},
      {"area", "b", "an <area> cannot contain anything; nothing was written"},
      {"iframe", "p", "an <iframe> cannot contain anything; nothing was written"},
      {"script", "p", "a <script> cannot contain anything; nothing was written"},
      {"textarea", "b", "a <textarea> cannot contain anything; nothing was written"},
      {"title", "b", "a <title> cannot contain anything; nothing was written"},
      {"style", "b", "a <style> cannot contain anything; nothing was written"},
      // The parser rule comes before the phrasing rule.
      {"p", "div",
       "a <p> cannot contain a <div> — HTML would end the <p> at the drop; nothing was written"},
      {"span", "div",
       "a <span> can only contain phrasing content, and <div> is not; nothing was written"},
      {"h2", "h3",
       "a <h2> cannot contain a <h3> — a heading start tag closes an open heading; nothing was "
       "written"},
      {"h2", "span", std::nullopt},
      {"h6", "h1",
       "a <h6> cannot contain a <h1> — a heading start tag closes an open heading; nothing was "
       "written"},
      {"h1", "div",
       "a <h1> can only contain phrasing content, and <div> is not; nothing was written"},
      {"tr", "tr",
       "a <tr> cannot contain a <tr> — HTML would end the <tr> at the drop; nothing was written"},
      {"tr", "div",
       "a <tr> cannot contain a <div> — a table row keeps only cells; nothing was written"},
      {"tr", "td", std::nullopt},
      {"tr", "template", std::nullopt},
      {"table", "td", std::nullopt},
      {"table", "caption", std::nullopt},
      {"table", "div",
       "a <table> cannot contain a <div> — a table context foster-parents anything but table "
       "parts; nothing was written"},
      {"tbody", "span",
       "a <tbody> cannot contain a <span> — a table context foster-parents anything but table "
       "parts; nothing was written"},
      {"tbody", "thead",
       "a <tbody> cannot contain a <thead> — HTML would end the <tbody> at the drop; nothing was "
       "written"},
      {"select", "option", std::nullopt},
      {"select", "hr", std::nullopt},
      {"select", "div",
       "a <select> cannot contain a <div> — a select keeps only option, optgroup and hr "
       "children; nothing was written"},
      {"colgroup", "col", std::nullopt},
      {"colgroup", "td",
       "a <colgroup> cannot contain a <td> — a table colgroup keeps only col; nothing was "
       "written"},
      {"colgroup", "tr",
       "a <colgroup> cannot contain a <tr> — HTML would end the <colgroup> at the drop; nothing "
       "was written"},
      // Fixed lists of children.
      {"ul", "div", "a <ul> can only contain <li>; nothing was written"},
      {"ol", "p", "a <ol> can only contain <li>; nothing was written"},
      {"menu", "span", "a <menu> can only contain <li>; nothing was written"},
      {"ul", "li", std::nullopt},
      {"dl", "p", "a <dl> can only contain <dd>, <div>, <dt>; nothing was written"},
      {"dl", "div", std::nullopt},
      {"picture", "span", "a <picture> can only contain <img>, <source>; nothing was written"},
      {"picture", "source", std::nullopt},
      // "a" even before a vowel outside the first rule.
      {"option", "option",
       "a <option> cannot contain a <option> — HTML would end the <option> at the drop; nothing "
       "was written"},
      {"option", "div",
       "a <option> can only contain phrasing content, and <div> is not; nothing was written"},
      {"em", "section",
       "a <em> can only contain phrasing content, and <section> is not; nothing was written"},
      {"li", "li",
       "a <li> cannot contain a <li> — HTML would end the <li> at the drop; nothing was written"},
      {"head", "body",
       "a <head> cannot contain a <body> — HTML would end the <head> at the drop; nothing was "
       "written"},
      // Allowed placements.
      {"section", "div", std::nullopt},
      {"div", "div", std::nullopt},
      {"span", "svg", std::nullopt},
      {"p", "a", std::nullopt},
      {"p", "span", std::nullopt},
      {"button", "img", std::nullopt},
      {"li", "ul", std::nullopt},
      // Names are compared exactly; callers pass lowercase.
      {"IMG", "span", std::nullopt},
      {"P", "div", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + " > " + std::string(c.child));
    EXPECT_EQ(refusal(c.parent, c.child), c.sentence);
    if (c.sentence) {
      EXPECT_TRUE(c.sentence->ends_with("; nothing was written"));
    }
  }
}

TEST(ContentModelTest, ParserRefusalAlone) {
  // Only the parser's restructuring: the empty-parent, list and phrasing rules are not here.
  EXPECT_EQ(parser_refusal("img", "span"), std::nullopt);
  EXPECT_EQ(parser_refusal("ul", "div"), std::nullopt);
  EXPECT_EQ(parser_refusal("span", "div"), std::nullopt);
  EXPECT_EQ(parser_refusal("p", "table"),
            "a <p> cannot contain a <table> — HTML would end the <p> at the drop; nothing was "
            "written");
  EXPECT_EQ(parser_refusal("thead", "col"), std::nullopt);
  EXPECT_EQ(parser_refusal("tfoot", "p"),
            "a <tfoot> cannot contain a <p> — a table context foster-parents anything but table "
            "parts; nothing was written");
  EXPECT_EQ(parser_refusal("h7", "h1"), std::nullopt);
  EXPECT_EQ(parser_refusal("div", "h1"), std::nullopt);
}

}  // namespace
}  // namespace nolda::tree::content_model
