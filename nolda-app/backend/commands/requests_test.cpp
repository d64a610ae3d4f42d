#include "nolda-app/backend/commands/requests.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::backend::commands::requests {
namespace {

using formatting::WireMarkTag;
using inspectable::WritableProperty;

// Requests arrive as JSON values (the frame is read before any record), so the records
// are read the way dispatch reads them: text to value, then value to record.
template <class T>
nolda::Result<T, std::string> read(std::string_view text) {
  auto value = nolda::json::parse(text);
  if (!value) return nolda::fail("(not JSON) " + value.error().to_string());
  auto record = nolda::json::from_value<T>(*value);
  if (!record) return nolda::fail(record.error().to_string());
  return std::move(*record);
}

template <class T>
std::string failure(std::string_view text) {
  auto r = read<T>(text);
  return r ? std::string("(read)") : r.error();
}

struct FailureCase {
  std::string text;
  std::string sentence;
};

template <class T>
void expect_failures(std::span<const FailureCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(failure<T>(c.text), c.sentence);
  }
}

// A complete "apply" target, to vary one key at a time.
std::string apply_with(std::string_view spec_keys) {
  return std::string(R"({"kind":"apply","spec":{)") + std::string(spec_keys) + "}}";
}
constexpr std::string_view kSpecKeys =
    R"("direction":"column","gap":8,"paddingTop":1,"paddingRight":2,"paddingBottom":3,)"
    R"("paddingLeft":4,"alignItems":"center","childOrder":["b","a"],"freeChildren":["c"],)"
    R"("sectionNeedsPosition":true)";

// ---------------------------------------------------------------------------------------
// Auto-layout targets

TEST(RequestRecordsAutoLayout, ReadsEachVariant) {
  auto apply = read<WireAutoLayoutTarget>(
      apply_with(std::string(kSpecKeys) + R"(,"keepSize":{"width":320,"height":200})"));
  ASSERT_TRUE(apply.has_value()) << apply.error();
  WireAutoLayoutSpec settings{WireAutoLayoutDirection::Column,
                              8,
                              1,
                              2,
                              3,
                              4,
                              WireAutoLayoutAlignItems::Center,
                              {"b", "a"},
                              {"c"},
                              true,
                              WireKeepSize{320, 200}};
  EXPECT_EQ(*apply, WireAutoLayoutTarget(AutoLayoutApply{settings}));

  auto remove = read<WireAutoLayoutTarget>(R"({
    "sectionHeight": 90, "kind": "remove", "sectionWidth": 4294967295,
    "children": [["n1", {"left": -3, "top": 4, "width": 10, "height": 20}],
                 ["n2", {"height": 0, "width": 0, "top": -2147483648, "left": 2147483647}]]
  })");
  ASSERT_TRUE(remove.has_value()) << remove.error();
  EXPECT_EQ(
      *remove,
      WireAutoLayoutTarget(AutoLayoutRemove{
          {{"n1", {-3, 4, 10, 20}}, {"n2", {2147483647, -2147483648, 0, 0}}}, 4294967295u, 90}));

  auto configure = read<WireAutoLayoutTarget>(R"j({"kind":"configure","from":"vertical",
    "to":"grid","edit":{"property":"grid-template-columns","value":"1fr 1fr"},
    "gridTemplateColumns":"repeat(2, 1fr)"})j");
  ASSERT_TRUE(configure.has_value()) << configure.error();
  EXPECT_EQ(*configure, WireAutoLayoutTarget(AutoLayoutConfigure{
                            WireConfiguredLayoutMode::Vertical, WireConfiguredLayoutMode::Grid,
                            WireAutoLayoutEdit{WritableProperty::GridTemplateColumns, "1fr 1fr"},
                            "repeat(2, 1fr)"}));
}

TEST(RequestRecordsAutoLayout, OptionalKeysAbsentOrNullAreNotGiven) {
  struct Case {
    std::string text;
    WireAutoLayoutTarget expected;
  };
  WireAutoLayoutSpec base{WireAutoLayoutDirection::Column,  8,          1,     2,    3,           4,
                          WireAutoLayoutAlignItems::Center, {"b", "a"}, {"c"}, true, std::nullopt};
  auto with_keep = [&](std::optional<WireKeepSize> keep) {
    WireAutoLayoutSpec s = base;
    s.keep_size = keep;
    return WireAutoLayoutTarget(AutoLayoutApply{s});
  };
  const Case cases[] = {
      {apply_with(kSpecKeys), with_keep(std::nullopt)},
      {apply_with(std::string(kSpecKeys) + R"(,"keepSize":null)"), with_keep(std::nullopt)},
      // An empty keepSize keeps no dimension either.
      {apply_with(std::string(kSpecKeys) + R"(,"keepSize":{})"), with_keep(WireKeepSize{})},
      {apply_with(std::string(kSpecKeys) + R"(,"keepSize":{"width":12})"),
       with_keep(WireKeepSize{12, std::nullopt})},
      {apply_with(std::string(kSpecKeys) + R"(,"keepSize":{"width":null,"height":7})"),
       with_keep(WireKeepSize{std::nullopt, 7})},
      {R"({"kind":"configure","from":"horizontal","to":"vertical"})",
       AutoLayoutConfigure{WireConfiguredLayoutMode::Horizontal, WireConfiguredLayoutMode::Vertical,
                           std::nullopt, std::nullopt}},
      {R"({"kind":"configure","from":"grid","to":"grid","edit":null,"gridTemplateColumns":null})",
       AutoLayoutConfigure{WireConfiguredLayoutMode::Grid, WireConfiguredLayoutMode::Grid,
                           std::nullopt, std::nullopt}},
      {R"({"kind":"configure","from":"grid","to":"grid","edit":{"property":"gap"}})",
       AutoLayoutConfigure{WireConfiguredLayoutMode::Grid, WireConfiguredLayoutMode::Grid,
                           WireAutoLayoutEdit{WritableProperty::Gap, std::nullopt}, std::nullopt}},
      {R"({"kind":"configure","from":"grid","to":"grid","edit":{"property":"gap","value":null}})",
       AutoLayoutConfigure{WireConfiguredLayoutMode::Grid, WireConfiguredLayoutMode::Grid,
                           WireAutoLayoutEdit{WritableProperty::Gap, std::nullopt}, std::nullopt}},
      {R"({"kind":"remove","children":[],"sectionWidth":0,"sectionHeight":0})",
       AutoLayoutRemove{{}, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<WireAutoLayoutTarget>(c.text);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, c.expected);
  }
}

TEST(RequestRecordsAutoLayout, TheKindIsJudgedBeforeTheVariantsKeys) {
  const FailureCase cases[] = {
      {R"({"kind":"Apply","spec":{}})",
       "unknown variant `Apply`, expected one of `apply`, `remove`, `configure`"},
      {R"({"kind":"APPLY"})",
       "unknown variant `APPLY`, expected one of `apply`, `remove`, `configure`"},
      {R"({"spec":"wrong","kind":"toggle"})",
       "unknown variant `toggle`, expected one of `apply`, `remove`, `configure`"},
      {R"({"spec":5,"children":"x"})", "missing field `kind`"},
      {R"({})", "missing field `kind`"},
      {R"({"kind":null,"spec":5})", "invalid type: null, expected variant identifier"},
      {R"({"kind":["apply"]})", "invalid type: sequence, expected variant identifier"},
      {R"(5)", "invalid type: integer `5`, expected internally tagged enum WireAutoLayoutTarget"},
      {R"(null)", "invalid type: null, expected internally tagged enum WireAutoLayoutTarget"},
      {R"("apply")",
       "invalid type: string \"apply\", expected internally tagged enum WireAutoLayoutTarget"},
  };
  expect_failures<WireAutoLayoutTarget>(cases);
}

TEST(RequestRecordsAutoLayout, RequiredKeysAreReportedInDeclarationOrder) {
  const FailureCase cases[] = {
      {R"({"kind":"apply"})", "missing field `spec`"},
      {R"({"kind":"apply","spec":null})", "invalid type: null, expected struct WireAutoLayoutSpec"},
      {R"({"kind":"remove"})", "missing field `children`"},
      {R"({"kind":"remove","sectionHeight":1})", "missing field `children`"},
      {R"({"kind":"remove","children":[]})", "missing field `sectionWidth`"},
      {R"({"kind":"remove","children":[],"sectionWidth":1})", "missing field `sectionHeight`"},
      {R"({"kind":"remove","children":null,"sectionWidth":1,"sectionHeight":1})",
       "invalid type: null, expected a sequence"},
      {R"({"kind":"configure","to":"grid"})", "missing field `from`"},
      {R"({"kind":"configure","from":"grid"})", "missing field `to`"},
      {R"({"kind":"configure","from":"Vertical","to":"grid"})",
       "unknown variant `Vertical`, expected one of `vertical`, `horizontal`, `grid`"},
      {R"({"kind":"configure","from":"grid","to":"grid","edit":{}})", "missing field `property`"},
      {R"({"kind":"configure","from":"grid","to":"grid","edit":{"property":"gap","value":4}})",
       "invalid type: integer `4`, expected a string"},
      {R"({"kind":"configure","from":"grid","to":"grid","gridTemplateColumns":["1fr"]})",
       "invalid type: sequence, expected a string"},
      // Settings without both `direction` and `gap` name the first in declaration order.
      {apply_with(R"("paddingTop":1)"), "missing field `direction`"},
      {apply_with(R"("direction":"row")"), "missing field `gap`"},
      {apply_with(R"("direction":"row","gap":1,"paddingTop":1,"paddingRight":1,)"
                  R"("paddingBottom":1,"paddingLeft":1,"alignItems":"center","childOrder":[])"),
       "missing field `freeChildren`"},
      {apply_with(R"("direction":"row","gap":1,"paddingTop":1,"paddingRight":1,)"
                  R"("paddingBottom":1,"paddingLeft":1,"alignItems":"center","childOrder":[],)"
                  R"("freeChildren":[])"),
       "missing field `sectionNeedsPosition`"},
  };
  expect_failures<WireAutoLayoutTarget>(cases);
}

TEST(RequestRecordsAutoLayout, ValuesOfTheWrongTypeOrRange) {
  auto spec_with = [](std::string_view replaced, std::string_view by) {
    std::string keys(kSpecKeys);
    keys.replace(keys.find(replaced), replaced.size(), by);
    return apply_with(keys);
  };
  const FailureCase cases[] = {
      {spec_with(R"("gap":8)", R"("gap":8.0)"), "invalid type: floating point `8.0`, expected u32"},
      {spec_with(R"("gap":8)", R"("gap":1e3)"),
       "invalid type: floating point `1000.0`, expected u32"},
      {spec_with(R"("gap":8)", R"("gap":-1)"), "invalid value: integer `-1`, expected u32"},
      {spec_with(R"("gap":8)", R"("gap":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {spec_with(R"("gap":8)", R"("gap":"8")"), "invalid type: string \"8\", expected u32"},
      {spec_with(R"("gap":8)", R"("gap":null)"), "invalid type: null, expected u32"},
      {spec_with(R"("paddingLeft":4)", R"("paddingLeft":-0)"),
       "invalid type: floating point `-0.0`, expected u32"},
      {spec_with(R"("direction":"column")", R"("direction":"Row")"),
       "unknown variant `Row`, expected `row` or `column`"},
      {spec_with(R"("direction":"column")", R"("direction":"vertical")"),
       "unknown variant `vertical`, expected `row` or `column`"},
      {spec_with(R"("alignItems":"center")", R"("alignItems":"stretch")"),
       "unknown variant `stretch`, expected one of `flex-start`, `center`, `flex-end`"},
      {spec_with(R"("alignItems":"center")", R"("alignItems":1)"),
       "invalid type: integer `1`, expected string or map"},
      {spec_with(R"("childOrder":["b","a"])", R"("childOrder":["b",7])"),
       "invalid type: integer `7`, expected a string"},
      {spec_with(R"("freeChildren":["c"])", R"("freeChildren":"c")"),
       "invalid type: string \"c\", expected a sequence"},
      {spec_with(R"("sectionNeedsPosition":true)", R"("sectionNeedsPosition":1)"),
       "invalid type: integer `1`, expected a boolean"},
      {spec_with(R"("sectionNeedsPosition":true)", R"("sectionNeedsPosition":true,"keepSize":5)"),
       "invalid type: integer `5`, expected struct WireKeepSize"},
      {spec_with(R"("sectionNeedsPosition":true)",
                 R"("sectionNeedsPosition":true,"keepSize":{"height":-5})"),
       "invalid value: integer `-5`, expected u32"},
      {R"({"kind":"remove","children":[],"sectionWidth":1.5,"sectionHeight":1})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"kind":"remove","children":[],"sectionWidth":1,"sectionHeight":-2})",
       "invalid value: integer `-2`, expected u32"},
  };
  expect_failures<WireAutoLayoutTarget>(cases);
}

TEST(RequestRecordsAutoLayout, TheEditPropertyIsAWritablePropertyByItsCssName) {
  auto configure = [](std::string_view property) {
    return std::string(R"({"kind":"configure","from":"vertical","to":"horizontal","edit":)") +
           R"({"property":)" + std::string(property) + "}}";
  };
  auto padding = read<WireAutoLayoutTarget>(configure(R"("padding-top")"));
  ASSERT_TRUE(padding.has_value()) << padding.error();
  EXPECT_EQ(std::get<AutoLayoutConfigure>(*padding).edit->property, WritableProperty::PaddingTop);

  // The reader takes any writable property; whether auto layout may change it is the
  // write's question.
  auto color = read<WireAutoLayoutTarget>(configure(R"("color")"));
  ASSERT_TRUE(color.has_value()) << color.error();
  EXPECT_EQ(std::get<AutoLayoutConfigure>(*color).edit->property, WritableProperty::Color);

  for (std::string_view bad : {"Padding-Top", "paddingTop", "position", ""}) {
    SCOPED_TRACE(bad);
    std::string sentence = failure<WireAutoLayoutTarget>(configure("\"" + std::string(bad) + "\""));
    std::string start = "unknown variant `" + std::string(bad) +
                        "`, expected one of `padding`, `padding-top`, `padding-right`, ";
    EXPECT_EQ(sentence.substr(0, start.size()), start);
    EXPECT_TRUE(sentence.ends_with(", `grid-row-end`, `justify-self`")) << sentence;
  }
  EXPECT_EQ(failure<WireAutoLayoutTarget>(configure("3")),
            "invalid type: integer `3`, expected string or map");
}

TEST(RequestRecordsAutoLayout, ChildBoxesArePairsOfExactlyTwoItems) {
  auto remove = [](std::string_view children) {
    return std::string(R"({"kind":"remove","sectionWidth":1,"sectionHeight":1,"children":)") +
           std::string(children) + "}";
  };
  auto freeze = [](std::string_view children) {
    return std::string(R"({"containerId":"c","containerWidth":1,"containerHeight":1,)") +
           R"("containerNeedsRelative":false,"children":)" + std::string(children) + "}";
  };
  constexpr std::string_view kBox = R"({"left":1,"top":2,"width":3,"height":4})";
  const FailureCase cases[] = {
      {"[[]]", "invalid length 0, expected a tuple of size 2"},
      {R"([["a"]])", "invalid length 1, expected a tuple of size 2"},
      {std::string(R"([["a",)") + std::string(kBox) + ",3]]",
       "invalid length 3, expected a tuple of size 2"},
      {std::string(R"([["a",)") + std::string(kBox) + R"(,null,{"x":[1]}]])",
       "invalid length 4, expected a tuple of size 2"},
      {std::string(R"([[1,)") + std::string(kBox) + "]]",
       "invalid type: integer `1`, expected a string"},
      {R"([["a",{"left":1}]])", "missing field `top`"},
      {R"([["a",[1,2,3,4]],["b",5]])",
       "invalid type: integer `5`, expected struct WireDetachGeometry"},
      {R"([{"a":{"left":1,"top":2,"width":3,"height":4}}])",
       "invalid type: map, expected a tuple of size 2"},
      {R"(["a"])", "invalid type: string \"a\", expected a tuple of size 2"},
      {R"({})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Inside a tagged record and inside a plain one alike.
    EXPECT_EQ(failure<WireAutoLayoutTarget>(remove(c.text)), c.sentence);
    EXPECT_EQ(failure<WireFreeze>(freeze(c.text)), c.sentence);
  }

  auto read_pairs = read<WireFreeze>(freeze(R"([["a",{"left":1,"top":2,"width":3,"height":4}],
                                                  ["b",[5,6,7,8]]])"));
  ASSERT_TRUE(read_pairs.has_value()) << read_pairs.error();
  EXPECT_EQ(read_pairs->children,
            (std::vector<WireChildBox>{{"a", {1, 2, 3, 4}}, {"b", {5, 6, 7, 8}}}));
}

TEST(RequestRecordsAutoLayout, ChildBoxesReadFromTextToo) {
  // A record read straight from text (not through a value) places the failure.
  auto freeze = [](std::string_view children) {
    return std::string(R"({"containerId":"c","containerWidth":1,"containerHeight":1,)") +
           R"("containerNeedsRelative":false,"children":)" + std::string(children) + "}";
  };
  const FailureCase cases[] = {
      {R"([["a",[1,2,3,4],5]])",
       "invalid length 3, expected a tuple of size 2 at line 1 column 118"},
      {R"([["a"]])", "invalid length 1, expected a tuple of size 2 at line 1 column 106"},
      {R"([["a",[1,2,3,4],]])", "trailing comma at line 1 column 117"},
      {R"([["a",[1,2,3,4]]])", "(read)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = nolda::json::from_text<WireFreeze>(freeze(c.text));
    EXPECT_EQ(r ? std::string("(read)") : r.error().to_string(), c.sentence);
  }
}

// A container of the shape that the gesture and toggle requests have, to show the
// records composing in the place of their keys.
struct ToggleLike {
  std::string section_id;
  WireAutoLayoutTarget target;
  WireAutoLayoutModel model = WireAutoLayoutModel::Flex;
  std::optional<WireFreeze> freeze;
  std::vector<WireAnchorKind> anchors;
  std::vector<WireMarkTag> tags;
  bool operator==(const ToggleLike&) const = default;
};
auto json_record(nolda::json::Of<ToggleLike>) {
  using nolda::json::field;
  return nolda::json::record<ToggleLike>(
      "ToggleLike", field("sectionId", &ToggleLike::section_id),
      field("target", &ToggleLike::target), field("model", &ToggleLike::model).or_default(),
      field("freeze", &ToggleLike::freeze), field("anchors", &ToggleLike::anchors).or_default(),
      field("tags", &ToggleLike::tags).or_default());
}

TEST(RequestRecordsLayout, RecordsComposeInsideTheirContainers) {
  auto r = read<ToggleLike>(
      R"({"sectionId":"s","target":{"kind":"remove","children":[],"sectionWidth":1,
          "sectionHeight":2},"anchors":["after","lastChildOf"],"tags":["a","span"]})");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, (ToggleLike{"s",
                            AutoLayoutRemove{{}, 1, 2},
                            WireAutoLayoutModel::Flex,
                            std::nullopt,
                            {WireAnchorKind::After, WireAnchorKind::LastChildOf},
                            {WireMarkTag::A, WireMarkTag::Span}}));

  const FailureCase cases[] = {
      {R"({"sectionId":"s"})", "missing field `target`"},
      {R"({"sectionId":"s","target":{"kind":"flow"}})",
       "unknown variant `flow`, expected one of `apply`, `remove`, `configure`"},
      {R"({"sectionId":"s","target":{"kind":"remove"},"model":"grid"})",
       "missing field `children`"},
      {R"({"sectionId":"s","target":{"kind":"configure","from":"grid","to":"grid"},"model":null})",
       "invalid type: null, expected string or map"},
      {R"({"sectionId":"s","target":{"kind":"configure","from":"grid","to":"grid"},)"
       R"("freeze":{"containerId":"c"}})",
       "missing field `containerWidth`"},
      {R"({"sectionId":"s","target":{"kind":"configure","from":"grid","to":"grid"},)"
       R"("anchors":["before","Before"]})",
       "unknown variant `Before`, expected one of `before`, `after`, `lastChildOf`"},
      {R"({"sectionId":"s","target":{"kind":"configure","from":"grid","to":"grid"},)"
       R"("tags":["em","b"]})",
       "unknown variant `b`, expected one of `strong`, `em`, `u`, `a`, `span`"},
  };
  expect_failures<ToggleLike>(cases);
}

// ---------------------------------------------------------------------------------------
// Layout-model targets and freezes

TEST(RequestRecordsLayoutModel, ReadsEachVariant) {
  struct Case {
    std::string text;
    WireLayoutTarget expected;
  };
  const Case cases[] = {
      {R"({"kind":"free","geometry":{"left":-10,"top":20,"width":300,"height":40},
           "ancestorId":"n7","ancestorNeedsRelative":true})",
       LayoutFree{{-10, 20, 300, 40}, "n7", true}},
      {R"({"kind":"flow"})", LayoutFlow{}},
      // Further keys of a flow target are ignored, even those of another variant.
      {R"({"geometry":{"left":"x"},"kind":"flow","width":"wide","ancestorId":5})", LayoutFlow{}},
      {R"({"kind":"flowAtSize","width":-1,"height":2147483647})", LayoutFlowAtSize{-1, 2147483647}},
      {R"({"kind":"flowAtSize","width":1,"height":2,"unknown":{"deep":[1]}})",
       LayoutFlowAtSize{1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<WireLayoutTarget>(c.text);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, c.expected);
  }
}

TEST(RequestRecordsLayoutModel, Failures) {
  const FailureCase cases[] = {
      {R"({"kind":"Flow"})",
       "unknown variant `Flow`, expected one of `free`, `flow`, `flowAtSize`"},
      {R"({"kind":"flowatsize","width":1,"height":1})",
       "unknown variant `flowatsize`, expected one of `free`, `flow`, `flowAtSize`"},
      {R"({"width":1,"height":1})", "missing field `kind`"},
      {R"({"kind":"flowAtSize","width":1})", "missing field `height`"},
      {R"({"kind":"flowAtSize","height":1})", "missing field `width`"},
      {R"({"kind":"flowAtSize","width":2147483648,"height":1})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"kind":"flowAtSize","width":1,"height":-2147483649})",
       "invalid value: integer `-2147483649`, expected i32"},
      {R"({"kind":"flowAtSize","width":1,"height":2.5})",
       "invalid type: floating point `2.5`, expected i32"},
      {R"({"kind":"free","ancestorId":"a","ancestorNeedsRelative":false})",
       "missing field `geometry`"},
      {R"({"kind":"free","geometry":{"left":0,"top":0,"width":1,"height":1}})",
       "missing field `ancestorId`"},
      {R"({"kind":"free","geometry":{"left":0,"top":0,"width":1,"height":1},"ancestorId":"a"})",
       "missing field `ancestorNeedsRelative`"},
      {R"({"kind":"free","geometry":{"left":0,"top":0,"width":1e2,"height":1},"ancestorId":"a",
           "ancestorNeedsRelative":false})",
       "invalid type: floating point `100.0`, expected i32"},
      {R"({"kind":"free","geometry":{"left":0,"top":0,"width":1,"height":1},"ancestorId":"a",
           "ancestorNeedsRelative":"yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"kind":"free","geometry":{"top":0,"width":1,"height":1},"ancestorId":"a"})",
       "missing field `left`"},
  };
  expect_failures<WireLayoutTarget>(cases);
}

TEST(RequestRecordsFreeze, ReadsAndRefuses) {
  auto freeze = read<WireFreeze>(R"({"children":[],"containerNeedsRelative":true,
    "containerHeight":600,"containerWidth":800,"containerId":"box","extra":null})");
  ASSERT_TRUE(freeze.has_value()) << freeze.error();
  EXPECT_EQ(*freeze, (WireFreeze{"box", 800, 600, true, {}}));

  const FailureCase cases[] = {
      {R"({})", "missing field `containerId`"},
      {R"({"containerId":"c","containerHeight":1,"containerNeedsRelative":true,"children":[]})",
       "missing field `containerWidth`"},
      {R"({"containerId":"c","containerWidth":1,"containerHeight":1,"children":[]})",
       "missing field `containerNeedsRelative`"},
      {R"({"containerId":"c","containerWidth":1,"containerHeight":1,"containerNeedsRelative":true})",
       "missing field `children`"},
      {R"({"containerId":"c","containerWidth":-1,"containerHeight":1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"containerId":null})", "invalid type: null, expected a string"},
      {R"([])", "invalid length 0, expected struct WireFreeze with 5 elements"},
      {R"(true)", "invalid type: boolean `true`, expected struct WireFreeze"},
  };
  expect_failures<WireFreeze>(cases);
}

TEST(RequestRecordsLayout, AKeyGivenTwiceCountsOnceWithItsLastValue) {
  // The text is read into a value first, where a repeated key keeps its last value.
  auto target = read<WireLayoutTarget>(
      R"({"kind":"flowAtSize","width":"bad","height":2,"width":10,"kind":"flowAtSize"})");
  ASSERT_TRUE(target.has_value()) << target.error();
  EXPECT_EQ(*target, WireLayoutTarget(LayoutFlowAtSize{10, 2}));

  auto remove = read<WireAutoLayoutTarget>(
      R"({"kind":"apply","kind":"remove","children":[],"sectionWidth":-1,"sectionWidth":5,
          "sectionHeight":6})");
  ASSERT_TRUE(remove.has_value()) << remove.error();
  EXPECT_EQ(*remove, WireAutoLayoutTarget(AutoLayoutRemove{{}, 5, 6}));
}

TEST(RequestRecordsLayout, TheArrayAndSingleKeyObjectFormsAlsoRead) {
  auto geometry = read<WireDetachGeometry>("[1,-2,3,4]");
  ASSERT_TRUE(geometry.has_value()) << geometry.error();
  EXPECT_EQ(*geometry, (WireDetachGeometry{1, -2, 3, 4}));

  auto at_size = read<WireLayoutTarget>(R"(["flowAtSize", 3, 4])");
  ASSERT_TRUE(at_size.has_value()) << at_size.error();
  EXPECT_EQ(*at_size, WireLayoutTarget(LayoutFlowAtSize{3, 4}));

  auto direction = read<WireAutoLayoutDirection>(R"({"column":null})");
  ASSERT_TRUE(direction.has_value()) << direction.error();
  EXPECT_EQ(*direction, WireAutoLayoutDirection::Column);
  EXPECT_EQ(failure<WireAutoLayoutDirection>(R"({"column":null,"row":null})"),
            "invalid value: map, expected map with a single key");
}

TEST(RequestRecordsLayout, WrittenRecordsReadBackUnchanged) {
  const WireAutoLayoutTarget targets[] = {
      AutoLayoutApply{WireAutoLayoutSpec{WireAutoLayoutDirection::Row,
                                         0,
                                         4294967295u,
                                         0,
                                         7,
                                         0,
                                         WireAutoLayoutAlignItems::FlexEnd,
                                         {"x"},
                                         {},
                                         false,
                                         WireKeepSize{std::nullopt, 9}}},
      AutoLayoutRemove{{{"a", {-1, -2, 3, 4}}}, 10, 20},
      AutoLayoutConfigure{WireConfiguredLayoutMode::Horizontal, WireConfiguredLayoutMode::Grid,
                          WireAutoLayoutEdit{WritableProperty::WebkitTextStroke, "1px red"},
                          std::nullopt},
  };
  for (const auto& target : targets) {
    nolda::json::Value v = nolda::json::to_value(target);
    auto text = nolda::json::to_compact(v);
    ASSERT_TRUE(text.has_value());
    SCOPED_TRACE(*text);
    auto back = read<WireAutoLayoutTarget>(*text);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, target);
  }
  EXPECT_EQ(*nolda::json::to_compact(nolda::json::to_value(
                WireAutoLayoutTarget(AutoLayoutRemove{{{"a", {-1, -2, 3, 4}}}, 10, 20}))),
            R"({"kind":"remove","children":[["a",{"left":-1,"top":-2,"width":3,"height":4}]],)"
            R"("sectionWidth":10,"sectionHeight":20})");
  EXPECT_EQ(*nolda::json::to_compact(nolda::json::to_value(WireLayoutTarget(LayoutFlow{}))),
            R"({"kind":"flow"})");
}

TEST(RequestRecordsLayout, EnumerationsAreNamedByTheirWireWords) {
  EXPECT_STREQ(to_wire(WireAutoLayoutDirection::Row), "row");
  EXPECT_STREQ(to_wire(WireAutoLayoutDirection::Column), "column");
  EXPECT_STREQ(to_wire(WireAutoLayoutAlignItems::FlexStart), "flex-start");
  EXPECT_STREQ(to_wire(WireAutoLayoutAlignItems::FlexEnd), "flex-end");
  EXPECT_STREQ(to_wire(WireConfiguredLayoutMode::Horizontal), "horizontal");
  EXPECT_STREQ(to_wire(WireAutoLayoutModel::Flex), "flex");
  EXPECT_STREQ(to_wire(WireAutoLayoutModel::Grid), "grid");
  EXPECT_EQ(read<WireAutoLayoutModel>(R"("grid")").value(), WireAutoLayoutModel::Grid);
  EXPECT_EQ(failure<WireAutoLayoutModel>(R"("block")"),
            "unknown variant `block`, expected `flex` or `grid`");
  EXPECT_EQ(failure<WireAutoLayoutModel>("null"), "invalid type: null, expected string or map");
}

// ---------------------------------------------------------------------------------------
// Writable properties

TEST(RequestRecordsWritableProperty, EveryMemberReadsFromItsCssNameAndWritesItBack) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < inspectable::kWritablePropertyCount; ++i) {
    auto p = static_cast<WritableProperty>(i);
    std::string_view name = inspectable::css_name(p);
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(std::string_view(inspectable::to_wire(p)), name);
    EXPECT_EQ(inspectable::from_wire(name), p);
    auto read_back = nolda::json::from_value<WritableProperty>(nolda::json::Value(name));
    ASSERT_TRUE(read_back.has_value()) << read_back.error().to_string();
    EXPECT_EQ(*read_back, p);
    EXPECT_EQ(nolda::json::to_value(p), nolda::json::Value(name));
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 77u);
  EXPECT_EQ(inspectable::css_name(WritableProperty::Padding), "padding");
  EXPECT_EQ(inspectable::css_name(WritableProperty::PlaceholderColor), "--placeholder-color");
  EXPECT_EQ(inspectable::css_name(WritableProperty::WebkitTextStroke), "-webkit-text-stroke");
  EXPECT_EQ(inspectable::css_name(WritableProperty::JustifySelf), "justify-self");
  EXPECT_EQ(inspectable::from_wire("Padding"), std::nullopt);
  EXPECT_EQ(inspectable::from_wire("Width"), std::nullopt);
  EXPECT_EQ(inspectable::from_wire("padding "), std::nullopt);
}

// ---------------------------------------------------------------------------------------
// Anchor kinds and mark tags

TEST(RequestRecordsAnchorAndMark, ReadTheirExactWords) {
  struct AnchorCase {
    std::string_view text;
    WireAnchorKind kind;
  };
  for (const auto& c : {AnchorCase{R"("before")", WireAnchorKind::Before},
                        AnchorCase{R"("after")", WireAnchorKind::After},
                        AnchorCase{R"("lastChildOf")", WireAnchorKind::LastChildOf},
                        AnchorCase{R"({"lastChildOf":null})", WireAnchorKind::LastChildOf}}) {
    SCOPED_TRACE(c.text);
    auto r = read<WireAnchorKind>(c.text);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, c.kind);
    EXPECT_EQ(nolda::json::to_value(*r), nolda::json::Value(to_wire(c.kind)));
  }
  struct MarkCase {
    std::string_view text;
    WireMarkTag tag;
  };
  for (const auto& c :
       {MarkCase{R"("strong")", WireMarkTag::Strong}, MarkCase{R"("em")", WireMarkTag::Em},
        MarkCase{R"("u")", WireMarkTag::U}, MarkCase{R"("a")", WireMarkTag::A},
        MarkCase{R"("span")", WireMarkTag::Span}, MarkCase{R"({"em":null})", WireMarkTag::Em}}) {
    SCOPED_TRACE(c.text);
    auto r = read<WireMarkTag>(c.text);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, c.tag);
  }
  EXPECT_STREQ(formatting::to_wire(WireMarkTag::Span), "span");
  EXPECT_STREQ(to_wire(WireAnchorKind::LastChildOf), "lastChildOf");
}

TEST(RequestRecordsAnchorAndMark, RefuseOtherWordsAndOtherTypes) {
  const FailureCase anchors[] = {
      {R"("lastchildof")",
       "unknown variant `lastchildof`, expected one of `before`, `after`, `lastChildOf`"},
      {R"("LastChildOf")",
       "unknown variant `LastChildOf`, expected one of `before`, `after`, `lastChildOf`"},
      {R"("BEFORE")", "unknown variant `BEFORE`, expected one of `before`, `after`, `lastChildOf`"},
      {R"(" before")",
       "unknown variant ` before`, expected one of `before`, `after`, `lastChildOf`"},
      {"2", "invalid type: integer `2`, expected string or map"},
      {"-2.5", "invalid type: floating point `-2.5`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[\"before\"]", "invalid type: sequence, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"before":null,"after":null})", "invalid value: map, expected map with a single key"},
      {R"({"before":1})", "invalid type: integer `1`, expected unit"},
      {R"({"inside":null})",
       "unknown variant `inside`, expected one of `before`, `after`, `lastChildOf`"},
  };
  expect_failures<WireAnchorKind>(anchors);

  const FailureCase marks[] = {
      {R"("b")", "unknown variant `b`, expected one of `strong`, `em`, `u`, `a`, `span`"},
      {R"("i")", "unknown variant `i`, expected one of `strong`, `em`, `u`, `a`, `span`"},
      {R"("Strong")", "unknown variant `Strong`, expected one of `strong`, `em`, `u`, `a`, `span`"},
      {R"("")", "unknown variant ``, expected one of `strong`, `em`, `u`, `a`, `span`"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map"},
  };
  expect_failures<WireMarkTag>(marks);
}

}  // namespace
}  // namespace nolda_app::backend::commands::requests
