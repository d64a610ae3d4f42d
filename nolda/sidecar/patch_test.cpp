#include "nolda/sidecar/patch.hpp"

#include <gtest/gtest.h>

#include "nolda/sidecar/document.hpp"
#include "nolda/test_support/temp_folder.hpp"

namespace nolda::sidecar::patch {
namespace {

using test_support::get_file;
using test_support::put_file;
using test_support::TempFolder;

TEST(SidecarPatch, AppliesEachEdgeCase) {
  struct Case {
    const char* name;
    const char* before;  // null: no `.nolda` folder at all
    SidecarPatch patch;
    const char* after;
  };
  const Case cases[] = {
      {"no folder yet",
       nullptr,
       {{{"b", {-4, -5}}}, {{"b", 300}}, {{"s1", true}}},
       "{\n  \"autoLayout\": {\n    \"s1\": true\n  },\n  \"boards\": {\n    \"b\": {\n"
       "      \"x\": -4,\n      \"y\": -5,\n      \"w\": 300\n    }\n  }\n}\n"},
      {"a position keeps the width",
       R"({"boards": {"a": {"w": 9, "y": 1, "x": 2}}})",
       {{{"a", {5, 6}}}, {}, {}},
       "{\n  \"boards\": {\n    \"a\": {\n      \"w\": 9,\n      \"y\": 6,\n      \"x\": 5\n"
       "    }\n  }\n}\n"},
      {"new keys are sorted",
       R"({"boards": {"c": 1}, "autoLayout": {"s": true}})",
       {{{"b", {0, 0}}}, {{"a", 7}}, {{"s", false}, {"r", true}}},
       "{\n  \"autoLayout\": {\n    \"r\": true\n  },\n  \"boards\": {\n    \"a\": {\n"
       "      \"w\": 7\n    },\n    \"b\": {\n      \"x\": 0,\n      \"y\": 0\n    },\n"
       "    \"c\": 1\n  }\n}\n"},
      {"removing absent marks still rewrites",
       R"({"z":1,"autoLayout":{}})",
       {{}, {}, {{"s", false}}},
       "{\n  \"autoLayout\": {},\n  \"z\": 1\n}\n"},
      {"boards that is a string",
       R"({"boards": "x", "autoLayout": [1]})",
       {{{"a", {1, 2}}}, {}, {{"m", true}}},
       "{\n  \"autoLayout\": {\n    \"m\": true\n  },\n  \"boards\": {\n    \"a\": {\n"
       "      \"x\": 1,\n      \"y\": 2\n    }\n  }\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const auto layout = document::sidecar_path(t.path());
    if (c.before != nullptr) {
      ASSERT_TRUE(put_file(layout, c.before));
    }
    ASSERT_TRUE(preflight(t.path()));
    ASSERT_TRUE(apply_patch(t.path(), c.patch));
    EXPECT_EQ(get_file(layout), c.after);
    document::forget_sidecar(t.path());
  }
}

TEST(SidecarPatch, AMalformedLayoutStopsTheStepAndStaysAsItWas) {
  TempFolder t;
  const auto layout = document::sidecar_path(t.path());
  ASSERT_TRUE(put_file(layout, "{\"boards\": "));
  const std::string sentence =
      layout.string() +
      " exists but could not be read as JSON; fix or remove it — nothing was overwritten";
  const auto checked = preflight(t.path());
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message, sentence);
  const auto applied = apply_patch(t.path(), {{{"a", {1, 1}}}, {}, {}});
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().message, sentence);
  EXPECT_EQ(get_file(layout), "{\"boards\": ");

  TempFolder plain;
  ASSERT_TRUE(put_file(plain / "x/.nolda", "a file"));
  const auto blocked = apply_patch(plain / "x", {{}, {}, {{"m", true}}});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "could not create the " + (plain / "x/.nolda").string() +
                                         " directory: Not a directory");
  document::forget_sidecar(t.path());
}

}  // namespace
}  // namespace nolda::sidecar::patch
