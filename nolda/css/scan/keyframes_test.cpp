#include "nolda/css/scan/keyframes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "nolda/css/scan/custom_properties.hpp"
#include "nolda/css/scan/selectors.hpp"

namespace nolda::css::scan {

void PrintTo(const KeyframesRule& r, std::ostream* os) {
  *os << "{\"" << r.name << "\" " << r.span.start << ".." << r.span.end << "}";
}

namespace {

struct KeyframesCase {
  const char* text;
  std::vector<KeyframesRule> expected;
};

TEST(ScanKeyframes, Rules) {
  const KeyframesCase cases[] = {
      {"", {}},
      // 0123456789012345678901234567890123456789
      {R"(@keyframes spin { from { opacity: 0 } })", {{"spin", Span{1, 39}}}},
      {R"(@keyframes "spin" {})", {{"\"spin\"", Span{1, 20}}}},
      {R"(@media (x) { @keyframes a {} })", {{"a", Span{14, 28}}}},
      // Vendor spellings and any letter case are keyframes rules too.
      {R"(@-webkit-keyframes w {} @KEYFRAMES k {})", {{"w", Span{1, 23}}, {"k", Span{25, 39}}}},
      // The name is kept as written, escapes and all.
      {R"(@keyframes \61 b {})", {{"\\61 b", Span{1, 19}}}},
      // Comments and whitespace around the name are trimmed off.
      {R"(@keyframes /*c*/ x /*d*/ {})", {{"x", Span{1, 27}}}},
      // No name, no entry; no body, no entry.
      {R"(@keyframes {} @keyframes y;)", {}},
      // Other at-rules and style rules are not keyframes.
      {R"(@media screen {} .keyframes {} @font-face { font-family: x })", {}},
      // An unclosed body runs to the end of the text.
      {R"(@keyframes open { to { x: 1 })", {{"open", Span{1, 29}}}},
      // Nested in a style rule and in a conditional group, in document order.
      {R"(@keyframes a {} .x { @keyframes b {} } @supports (x: y) { @keyframes c {} })",
       {{"a", Span{1, 15}}, {"b", Span{22, 36}}, {"c", Span{59, 73}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(keyframes_rules(c.text), c.expected);
  }
}

TEST(ScanKeyframes, SpanStartsAtKeywordAndEndsAtBrace) {
  const std::string_view text = "  @keyframes fade {\n  0% { a: b }\n}\n";
  const auto rules = keyframes_rules(text);
  ASSERT_EQ(rules.size(), 1u);
  const std::string_view covered = text.substr(rules[0].span.start, rules[0].span.length());
  EXPECT_TRUE(covered.starts_with("keyframes fade"));
  EXPECT_TRUE(covered.ends_with("}\n}"));
  EXPECT_EQ(text[rules[0].span.start - 1], '@');
}

// Nesting far past the parser's depth limit neither overflows the stack nor misplaces spans.
TEST(ScanCorpus, DeepNesting) {
  std::string text = "a";
  for (int i = 0; i < 400; ++i) text += ":not(";
  text += "b";
  for (int i = 0; i < 400; ++i) text += ")";
  text += " { x: ";
  for (int i = 0; i < 400; ++i) text += "var(--v" + std::to_string(i) + ", ";
  text += "image(var(--z))";
  for (int i = 0; i < 400; ++i) text += ")";
  text += " }";
  const auto types = type_selectors(text);
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), (TypeSelector{"a", Span{0, 1}}));
  for (const auto& t : types) EXPECT_TRUE(t.span.fits(text.size()));
  EXPECT_TRUE(pseudo_class_selectors(text).empty());
  const auto referenced = referenced_custom_properties(text);
  EXPECT_FALSE(referenced.empty());
  for (const auto& name : referenced) EXPECT_TRUE(name.starts_with("--v"));
  (void)reachable_custom_properties(text);
  EXPECT_TRUE(keyframes_rules(text).empty());
}

// Every scan of every real-world stylesheet runs through and gives spans inside the text.
TEST(ScanCorpus, RealStylesheetsDoNotCrash) {
  const std::filesystem::path dir =
      std::filesystem::path(NOLDA_SOURCE_DIR) / "../shared/corpus/css-real";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    ++files;
    for (const auto& k : keyframes_rules(text)) {
      EXPECT_TRUE(k.span.fits(text.size()));
      EXPECT_FALSE(k.name.empty());
    }
    for (const auto& t : type_selectors(text)) EXPECT_TRUE(t.span.fits(text.size()));
    for (const auto& p : pseudo_class_selectors(text)) {
      EXPECT_TRUE(p.span.fits(text.size()));
      EXPECT_EQ(text[p.span.start], ':');
    }
    for (const auto& name : referenced_custom_properties(text)) EXPECT_TRUE(name.starts_with("--"));
    const ProjectionCustomProperties projection = reachable_custom_properties(text);
    for (const auto& name : projection.reachable) EXPECT_TRUE(name.starts_with("--"));
    for (const auto& name : projection.consumed_as_text) EXPECT_TRUE(name.starts_with("--"));
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace nolda::css::scan
