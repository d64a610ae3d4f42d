#include "nolda/css/scan/resources.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nolda::css::scan
