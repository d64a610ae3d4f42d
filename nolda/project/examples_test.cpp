#include "nolda/project/examples.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nolda/design_guide/name.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::project::examples {
namespace {

TEST(ProjectExamples, PathParts) {
  struct Case {
    std::string path;
    std::optional<ExampleParts> parts;
  };
  const Case cases[] = {
      {"design-systems/brand/examples/card.html", ExampleParts{"brand", "card"}},
      {"design-systems/a-1/examples/x.y.html", ExampleParts{"a-1", "x.y"}},
      {"design-systems/brand/examples/a.html.html", ExampleParts{"brand", "a.html"}},
      {"design-systems/Brand/examples/card.html", std::nullopt},
      {"design-systems/brand/examples/card.HTML", std::nullopt},
      {"design-systems/brand/examples/.html", std::nullopt},
      {"design-systems/brand/examples/.card.html", std::nullopt},
      {"design-systems/brand/examples/sub/card.html", std::nullopt},
      {"pages/design-systems/brand/examples/card.html", std::nullopt},
      {"design-systems//examples/card.html", std::nullopt},
      {"design-systems/brand/components/card.html", std::nullopt},
      {"design-systems/brand/examples", std::nullopt},
      {"design-systems/br_and/examples/card.html", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(example_path_parts(c.path), c.parts);
    EXPECT_EQ(refuse_as_owner(c.path).has_value(), c.parts.has_value());
  }
  EXPECT_EQ(refuse_as_owner("design-systems/brand/examples/card.html"),
            "A system's design holds no frames of its own. Duplicate it to make another.");
  EXPECT_EQ(refuse_as_owner("pages/index.html"), std::nullopt);
}

TEST(ProjectExamples, Listing) {
  test_support::TempFolder dir;
  const std::string ex = "design-systems/brand/examples/";
  dir.make_file(ex + "b.html", "b");
  dir.make_file(ex + "a.html", "a");
  dir.make_file(ex + "c.mp4", "v");
  dir.make_file(ex + ".hidden.html", "h");
  dir.make_file(ex + "notes.txt", "n");
  dir.make_file(ex + ".html", "x");
  dir.make_file(ex + ".mp4", "x");
  dir.make_folder(ex + "folder.html");
  dir.make_file("elsewhere.html", "e");
  dir.make_link(ex + "linked.html", "../../../elsewhere.html");
  dir.make_file(ex + std::string("\xFF.html"), "not UTF-8");

  const auto system = dir.path() / "design-systems/brand";
  EXPECT_EQ(example_names(system, false), (std::vector<std::string>{"a.html", "b.html"}));
  EXPECT_EQ(example_names(system, true), (std::vector<std::string>{"a.html", "b.html", "c.mp4"}));
  EXPECT_EQ(every_example(dir.path(), "brand"),
            (std::vector<std::string>{ex + "a.html", ex + "b.html"}));

  EXPECT_TRUE(is_example_file(dir.path(), ex + "a.html"));
  EXPECT_FALSE(is_example_file(dir.path(), ex + "linked.html"));
  EXPECT_FALSE(is_example_file(dir.path(), ex + "folder.html"));
  EXPECT_FALSE(is_example_file(dir.path(), ex + "missing.html"));
  EXPECT_FALSE(is_example_file(dir.path(), ex + "c.mp4"));

  EXPECT_TRUE(every_example(dir.path(), "").empty());
  EXPECT_TRUE(every_example(dir.path(), "Brand").empty());
  EXPECT_TRUE(every_example(dir.path(), "../brand").empty());
  EXPECT_TRUE(every_example(dir.path(), "missing").empty());
  EXPECT_TRUE(example_names(dir.path() / "missing", true).empty());
}

TEST(ProjectExamples, LinksOnTheWayHideEveryExample) {
  test_support::TempFolder dir;
  dir.make_file("real/examples/a.html", "a");
  dir.make_folder("design-systems");
  dir.make_link("design-systems/brand", "../real");
  EXPECT_TRUE(every_example(dir.path(), "brand").empty());
  EXPECT_FALSE(is_example_file(dir.path(), "design-systems/brand/examples/a.html"));

  // The `examples` folder itself a link.
  dir.make_folder("design-systems/other");
  dir.make_link("design-systems/other/examples", "../../real/examples");
  EXPECT_TRUE(every_example(dir.path(), "other").empty());
  EXPECT_TRUE(example_names(dir.path() / "design-systems/other", false).empty());
}

TEST(ProjectExamples, FrameWidth) {
  struct Case {
    std::string path;
    std::string text;
    std::optional<std::uint32_t> width;
  };
  const std::string example = "design-systems/brand/examples/card.html";
  const Case cases[] = {
      {example, R"(<main data-nolda-example="phone"><p>x</p></main>)", 390},
      {example, R"(<style>p{}</style><div data-nolda-example="phone"></div>)", 390},
      {example, R"(<main data-nolda-example="Phone"></main>)", 1280},
      {example, R"(<main data-nolda-example="tablet"></main>)", 1280},
      {example, R"(<main data-nolda-example></main>)", 1280},
      {example, R"(<main><div data-nolda-example="phone"></div></main>)", 1280},
      {example, R"(<main data-nolda-example="x" data-nolda-example="phone"></main>)", 1280},
      {example, "", 1280},
      {"design-systems/brand/components/button.html", R"(<main data-nolda-example="phone"></main>)",
       std::nullopt},
      {"pages/index.html", R"(<main data-nolda-example="phone"></main>)", std::nullopt},
      {".nolda/system-copies/library/brand/examples/card.html",
       R"(<main data-nolda-example="phone"></main>)", 390},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.text);
    auto parsed = tree::page::Page::parse(c.text);
    ASSERT_TRUE(parsed.value.has_value());
    EXPECT_EQ(example_frame_width(c.path, *parsed.value), c.width);
  }
}

TEST(DesignGuideName, NameSpan) {
  struct Case {
    std::string guide;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"Intro text\n# Lumen Type \xE2\x80\x94 Brand guide\n", "Lumen Type"},
      {"# Lumen\n", "Lumen"},
      {"# Lumen\r\n", "Lumen"},
      {"#   Spaced out   \n", "Spaced out"},
      {"# A\xE2\x80\x94"
       "B\n",
       "A\xE2\x80\x94"
       "B"},  // an em dash without spaces stays
      {"# Lumen", "Lumen"},
      {"#Lumen\n", std::nullopt},
      {"no heading\n", std::nullopt},
      {"", std::nullopt},
      {"#   \n# Later\n", std::nullopt},
      {"#  \xE2\x80\x94 x\n", std::nullopt},     // nothing before the separator
      {"# \xE2\x80\x94 x\n", "\xE2\x80\x94 x"},  // no space before the dash: no separator
      {"## Sub\n# Main\n", "Main"},
      {" # Indented\n# Main\n", "Main"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guide);
    const auto span = design_guide::name::name_span(c.guide);
    ASSERT_EQ(span.has_value(), c.name.has_value());
    if (span) {
      EXPECT_EQ(std::string_view(c.guide).substr(span->start, span->length()), *c.name);
    }
  }
  // The range is in the whole text.
  const std::string guide = "Intro text\n# Lumen Type \xE2\x80\x94 Brand guide\n";
  EXPECT_EQ(design_guide::name::name_span(guide), (Span{13, 23}));
}

}  // namespace
}  // namespace nolda::project::examples
