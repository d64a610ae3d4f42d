#include "nolda/css/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolda::css::scan {
namespace {

using model::kByteOrderMarkMessage;
using model::kNotUnderstoodMessage;

struct Finding {
  std::string_view message;  // a prefix of the message
  std::string_view text;     // the source text of the span
  Severity severity = Severity::Error;
};

TEST(CssScan, DiagnosticsAndTheirOrder) {
  struct Case {
    std::string_view css;
    std::vector<Finding> findings;
  };
  const Case cases[] = {
      {"a { color: red }", {}},
      // A rule cut short: the parser's finding, then the unreadable rule.
      // A top-level rule that ends before its block.
      {".b { x: 1 } .a", {{"this rule has no block", ".a"}, {kNotUnderstoodMessage, ".a"}}},
      // A stray `}` at the top level is an unreadable stretch.
      {"} .a { x: 1 }", {{"this `}` closes nothing", "}"}, {kNotUnderstoodMessage, "}"}}},
      // A rule in a declaration list cut at `;` is not understood; the declarations
      // around it still read.
      {".a { x: 1; junk; y: 2 }",
       {{"this rule has no block", "junk;"}, {kNotUnderstoodMessage, "junk;"}}},
      // The byte-order mark comes after the parser's findings, before the unreadable parts
      // and the missing values.
      {"\xEF\xBB\xBF.b { x: } .a",
       {{"this rule has no block", ".a"},
        {kByteOrderMarkMessage, "", Severity::Warning},
        {kNotUnderstoodMessage, ".a"},
        {"the declaration `x` has no value", "x:"}}},
      // Missing values block by block, after everything else.
      {".a { x: } .b { y:; z: } c",
       {{"this rule has no block", "c"},
        {kNotUnderstoodMessage, "c"},
        {"the declaration `x` has no value", "x:"},
        {"the declaration `y` has no value", "y:"},
        {"the declaration `z` has no value", "z:"}}},
      // An empty custom property is valid CSS: reported as a warning only.
      {":root { --hook: ; --x:}",
       {{"the declaration `--hook` has no value", "--hook:", Severity::Warning},
        {"the declaration `--x` has no value", "--x:", Severity::Warning}}},
      // An unclosed block is the parser's finding alone; its declarations are kept.
      {".a { x: 1", {{"this block is not closed", "{"}}},
      {"a { b: \"x\n; }", {{"a string is cut by a line break", "\"x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    const Scanned out = scan(c.css);
    ASSERT_EQ(out.diagnostics.size(), c.findings.size());
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      SCOPED_TRACE(i);
      const Diagnostic& d = out.diagnostics[i];
      EXPECT_TRUE(d.message.starts_with(c.findings[i].message)) << d.message;
      EXPECT_EQ(model::Stylesheet::text_at(c.css, d.span), c.findings[i].text);
      EXPECT_EQ(d.severity, c.findings[i].severity);
      EXPECT_FALSE(d.line.has_value());
    }
  }
}

TEST(CssScan, StrayBraceInsideABlockGivesNoExtraFinding) {
  // A stray stretch inside a declaration list is reported by the parser only.
  const Scanned out = scan(".a { x: 1; } } .b { y: 2 }");
  ASSERT_EQ(out.blocks.size(), 2u);
  ASSERT_EQ(out.diagnostics.size(), 2u);
  EXPECT_EQ(out.diagnostics[0].message, "this `}` closes nothing");
  EXPECT_EQ(out.diagnostics[1].message, kNotUnderstoodMessage);
}

TEST(CssScan, TooDeepBlocksAreNotUnderstood) {
  std::string css = ".a { x: ";
  for (int i = 0; i < 300; ++i) css += "(";
  for (int i = 0; i < 300; ++i) css += ")";
  css += " }";
  const Scanned out = scan(css);
  ASSERT_EQ(out.blocks.size(), 1u);
  ASSERT_EQ(out.blocks[0].declarations.size(), 1u);
  bool not_understood = false;
  for (const Diagnostic& d : out.diagnostics)
    if (d.message == kNotUnderstoodMessage) not_understood = true;
  EXPECT_TRUE(not_understood);
}

TEST(CssScan, UnreadablePartInsideAnotherGivesTwoFindings) {
  // A rule that ends before its block, whose prelude holds brackets nested too deeply.
  std::string css = ".a { x: 1 }\n.b ";
  for (int i = 0; i < 300; ++i) css += "[";
  const Scanned out = scan(css);
  std::vector<std::string_view> texts;
  for (const Diagnostic& d : out.diagnostics)
    if (d.message == kNotUnderstoodMessage)
      texts.push_back(model::Stylesheet::text_at(css, d.span));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].starts_with(".b [[["));  // the rule first, then the part inside it
  EXPECT_TRUE(texts[1].starts_with("[") && texts[1].size() < texts[0].size());
  ASSERT_EQ(out.blocks.size(), 1u);
}

TEST(CssScan, AgreesWithParse) {
  const std::string_view css = "\xEF\xBB\xBF.a { x: 1; .b { y: } }\n} c { d: e !important }";
  const Scanned scanned = scan(css);
  const ParseOutcome<model::Stylesheet> parsed = model::Stylesheet::parse(css);
  EXPECT_EQ(scanned.blocks, parsed.value->blocks);
  ASSERT_EQ(scanned.diagnostics.size(), parsed.diagnostics.size());
  for (std::size_t i = 0; i < scanned.diagnostics.size(); ++i) {
    Diagnostic d = scanned.diagnostics[i];
    d.line = parsed.diagnostics[i].line;
    EXPECT_EQ(d, parsed.diagnostics[i]);
  }
  // The stray `}` is on line 2; the missing value, reported last, on line 1.
  EXPECT_EQ(parsed.diagnostics.front().line, 2u);
  EXPECT_EQ(parsed.diagnostics.back().line, 1u);
}

TEST(CssScan, KeepsBlocksAroundBrokenParts) {
  const Scanned out = scan(".a { x: 1 }\n.a { !!! ; }\n.b { y: 2; z: 3 }");
  ASSERT_EQ(out.blocks.size(), 3u);
  EXPECT_EQ(out.blocks[2].declarations.size(), 2u);
  EXPECT_FALSE(out.diagnostics.empty());
}

}  // namespace
}  // namespace nolda::css::scan
