#include "nolda-app/board_preview_store/requests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "nolda/json/read.hpp"
#include "nolda/json/write.hpp"

namespace nolda_app::board_preview_store {
namespace {

using backend::ServerError;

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

struct FailureCase {
  std::string text;
  std::string sentence;
};

template <class T>
std::string failure(std::string_view text) {
  auto r = read<T>(text);
  return r ? std::string("(read)") : r.error();
}

constexpr std::string_view kVariant =
    R"({"userAgent":"Host/1.0","platform":"linux","devicePixelRatioMilli":2000,)"
    R"("maxDimension":4096,"pixelBudget":16777216,)"
    R"j("media":[{"query":"(prefers-color-scheme: dark)","matches":true}]})j";
constexpr std::string_view kGeometry =
    R"({"width":1280,"height":800,"pageHeight":2400,"pixelWidth":640,"pixelHeight":400})";

PreviewVariant variant_value() {
  return PreviewVariant{"Host/1.0", "linux",  2000,
                        4096,       16777216, {MediaMatch{"(prefers-color-scheme: dark)", true}}};
}

template <class T>
std::string preview_failure(std::string_view text) {
  auto value = nolda::json::parse(text);
  if (!value) return "(not JSON)";
  nolda::Result<T, ServerError> r = [&] {
    if constexpr (std::is_same_v<T, NativeLoadBoardPreview>) {
      return read_load_board_preview(*value);
    } else {
      return read_store_board_preview(*value);
    }
  }();
  return r ? std::string("(read)") : r.error().to_string();
}

TEST(RequestRecordsBoardPreview, LoadTakesItsDefaults) {
  auto args = nolda::json::parse(R"({"pagePath":"pages/home.html"})");
  ASSERT_TRUE(args.has_value());
  auto r = read_load_board_preview(*args);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  NativeLoadBoardPreview expected;
  expected.page_path = "pages/home.html";
  EXPECT_EQ(*r, expected);
  EXPECT_FALSE(r->from_file);
  EXPECT_FALSE(r->latest);
  EXPECT_FALSE(r->latest_only);
  EXPECT_FALSE(r->without_picture);
  EXPECT_EQ(r->size, PictureSize::Small);
  EXPECT_EQ(r->expected_root, std::nullopt);
  EXPECT_EQ(r->frame_width, std::nullopt);
  EXPECT_EQ(r->identity, std::nullopt);
  EXPECT_EQ(r->variant, std::nullopt);
}

TEST(RequestRecordsBoardPreview, LoadReadsEveryKey) {
  std::string text = std::string(R"({"pagePath":"a.html","fromFile":true,"expectedRoot":"/p",)") +
                     R"("frameWidth":1440,"identity":"id-1","variant":)" + std::string(kVariant) +
                     R"(,"latest":true,"latestOnly":true,"size":"sharp","withoutPicture":true,)" +
                     R"("command":"ignored"})";
  auto args = nolda::json::parse(text);
  ASSERT_TRUE(args.has_value());
  auto r = read_load_board_preview(*args);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(*r, (NativeLoadBoardPreview{"a.html", true, "/p", 1440u, "id-1", variant_value(), true,
                                        true, PictureSize::Sharp, true}));

  // The optional keys take null for "not given".
  auto nulls = nolda::json::parse(
      R"({"pagePath":"a.html","expectedRoot":null,"frameWidth":null,"identity":null,"variant":null})");
  ASSERT_TRUE(nulls.has_value());
  auto n = read_load_board_preview(*nulls);
  ASSERT_TRUE(n.has_value()) << n.error().to_string();
  EXPECT_EQ(*n, NativeLoadBoardPreview{"a.html"});
}

TEST(RequestRecordsBoardPreview, LoadFailures) {
  const FailureCase cases[] = {
      {"{}", "Invalid preview request: missing field `pagePath`"},
      {R"({"fromFile":true})", "Invalid preview request: missing field `pagePath`"},
      {R"({"pagePath":null})", "Invalid preview request: invalid type: null, expected a string"},
      {R"({"pagePath":"a","fromFile":null})",
       "Invalid preview request: invalid type: null, expected a boolean"},
      {R"({"pagePath":"a","latest":"yes"})",
       "Invalid preview request: invalid type: string \"yes\", expected a boolean"},
      {R"({"pagePath":"a","size":"medium"})",
       "Invalid preview request: unknown variant `medium`, expected one of `blur`, `tiny`, "
       "`small`, `large`, `sharp`"},
      {R"({"pagePath":"a","size":null})",
       "Invalid preview request: invalid type: null, expected string or map"},
      {R"({"pagePath":"a","size":2})",
       "Invalid preview request: invalid type: integer `2`, expected string or map"},
      {R"({"pagePath":"a","frameWidth":1.5})",
       "Invalid preview request: invalid type: floating point `1.5`, expected u32"},
      {R"({"pagePath":"a","frameWidth":-1})",
       "Invalid preview request: invalid value: integer `-1`, expected u32"},
      {R"({"pagePath":"a","identity":7})",
       "Invalid preview request: invalid type: integer `7`, expected a string"},
      {R"({"pagePath":"a","variant":{}})", "Invalid preview request: missing field `userAgent`"},
      {"null",
       "Invalid preview request: invalid type: null, expected struct NativeLoadBoardPreview"},
      {R"("a.html")",
       "Invalid preview request: invalid type: string \"a.html\", expected struct "
       "NativeLoadBoardPreview"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(preview_failure<NativeLoadBoardPreview>(c.text), c.sentence);
  }
}

TEST(RequestRecordsBoardPreview, StoreReadsItsKeysAndDefaults) {
  std::string minimal = std::string(R"({"pagePath":"p.html","variant":)") + std::string(kVariant) +
                        R"(,"geometry":)" + std::string(kGeometry) + "}";
  auto args = nolda::json::parse(minimal);
  ASSERT_TRUE(args.has_value());
  auto r = read_store_board_preview(*args);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  // The host may leave out where the area sits; it reads as the page's origin.
  PreviewGeometry geometry{0, 0, 1280, 800, 2400, 640, 400};
  EXPECT_EQ(*r, (NativeStoreBoardPreview{"p.html", "", false, PictureSize::Small, false,
                                         variant_value(), geometry}));

  std::string full = std::string(R"({"draft":true,"size":"blur","fromFile":true,"identity":"i",)") +
                     R"("geometry":{"x":-5,"y":12,"width":1,"height":2,"pageHeight":3,)" +
                     R"("pixelWidth":4,"pixelHeight":5},"variant":)" + std::string(kVariant) +
                     R"(,"pagePath":"q.html"})";
  auto full_args = nolda::json::parse(full);
  ASSERT_TRUE(full_args.has_value());
  auto f = read_store_board_preview(*full_args);
  ASSERT_TRUE(f.has_value()) << f.error().to_string();
  EXPECT_EQ(*f, (NativeStoreBoardPreview{"q.html", "i", true, PictureSize::Blur, true,
                                         variant_value(), PreviewGeometry{-5, 12, 1, 2, 3, 4, 5}}));
}

TEST(RequestRecordsBoardPreview, StoreFailures) {
  const std::string variant(kVariant);
  const std::string geometry(kGeometry);
  const FailureCase cases[] = {
      {"{}", "Invalid preview request: missing field `pagePath`"},
      {R"({"geometry":)" + geometry + "}", "Invalid preview request: missing field `pagePath`"},
      {R"({"pagePath":"p","geometry":)" + geometry + "}",
       "Invalid preview request: missing field `variant`"},
      {R"({"pagePath":"p","variant":)" + variant + "}",
       "Invalid preview request: missing field `geometry`"},
      {R"({"pagePath":"p","identity":null,"variant":)" + variant + R"(,"geometry":)" + geometry +
           "}",
       "Invalid preview request: invalid type: null, expected a string"},
      {R"({"pagePath":"p","fromFile":null,"variant":)" + variant + R"(,"geometry":)" + geometry +
           "}",
       "Invalid preview request: invalid type: null, expected a boolean"},
      {R"({"pagePath":"p","draft":0,"variant":)" + variant + R"(,"geometry":)" + geometry + "}",
       "Invalid preview request: invalid type: integer `0`, expected a boolean"},
      {R"({"pagePath":"p","size":"medium"})",
       "Invalid preview request: unknown variant `medium`, expected one of `blur`, `tiny`, "
       "`small`, `large`, `sharp`"},
      {R"({"pagePath":"p","variant":null,"geometry":)" + geometry + "}",
       "Invalid preview request: invalid type: null, expected struct PreviewVariant"},
      {R"({"pagePath":"p","variant":)" + variant +
           R"(,"geometry":{"width":1,"height":1,"pageHeight":1,"pixelWidth":1}})",
       "Invalid preview request: missing field `pixelHeight`"},
      {R"({"pagePath":"p","variant":)" + variant +
           R"(,"geometry":{"x":-2147483649,"width":1,"height":1,"pageHeight":1,"pixelWidth":1,)"
           R"("pixelHeight":1}})",
       "Invalid preview request: invalid value: integer `-2147483649`, expected i32"},
      {R"({"pagePath":"p","variant":)" + variant +
           R"(,"geometry":{"width":-1,"height":1,"pageHeight":1,"pixelWidth":1,"pixelHeight":1}})",
       "Invalid preview request: invalid value: integer `-1`, expected u32"},
      {R"({"pagePath":"p","geometry":)" + geometry +
           R"(,"variant":{"userAgent":"u","platform":"p","devicePixelRatioMilli":1.5,)"
           R"("maxDimension":1,"pixelBudget":1,"media":[]}})",
       "Invalid preview request: invalid type: floating point `1.5`, expected u32"},
      {R"({"pagePath":"p","geometry":)" + geometry +
           R"(,"variant":{"userAgent":"u","platform":"p","devicePixelRatioMilli":1,)"
           R"("maxDimension":1,"pixelBudget":1}})",
       "Invalid preview request: missing field `media`"},
      {R"({"pagePath":"p","geometry":)" + geometry +
           R"(,"variant":{"userAgent":"u","platform":"p","devicePixelRatioMilli":1,)"
           R"("maxDimension":1,"pixelBudget":1,"media":[{"query":"q"}]}})",
       "Invalid preview request: missing field `matches`"},
      {R"({"pagePath":"p","geometry":)" + geometry +
           R"(,"variant":{"userAgent":"u","platform":"p","devicePixelRatioMilli":1,)"
           R"("maxDimension":1,"pixelBudget":1,"media":[{"query":"q","matches":"no"}]}})",
       "Invalid preview request: invalid type: string \"no\", expected a boolean"},
      {"[]",
       "Invalid preview request: invalid length 0, expected struct NativeStoreBoardPreview with 7 "
       "elements"},
      {"5",
       "Invalid preview request: invalid type: integer `5`, expected struct "
       "NativeStoreBoardPreview"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(preview_failure<NativeStoreBoardPreview>(c.text), c.sentence);
  }
}

TEST(RequestRecordsBoardPreview, TheVariantWritesItsCompactTextInKeyOrder) {
  // The picture's keys are computed from this text, so its form is fixed.
  PreviewVariant v = variant_value();
  v.platform = "";
  v.media.push_back(MediaMatch{"(width > 600px) and \"x\"", false});
  EXPECT_EQ(*nolda::json::to_compact(nolda::json::to_value(v)),
            R"({"userAgent":"Host/1.0","platform":"","devicePixelRatioMilli":2000,)"
            R"("maxDimension":4096,"pixelBudget":16777216,"media":[)"
            R"j({"query":"(prefers-color-scheme: dark)","matches":true},)j"
            R"({"query":"(width > 600px) and \"x\"","matches":false}]})");
  // Reading ignores the usability rules (an empty user agent, a zero ratio): the store
  // judges those.
  auto loose = read<PreviewVariant>(
      R"({"userAgent":"","platform":"","devicePixelRatioMilli":0,"maxDimension":0,)"
      R"("pixelBudget":0,"media":[],"extra":1})");
  ASSERT_TRUE(loose.has_value()) << loose.error();
  EXPECT_EQ(*loose, (PreviewVariant{"", "", 0, 0, 0, {}}));
}

TEST(RequestRecordsBoardPreview, PictureSizesInLadderOrder) {
  const std::pair<std::string_view, PictureSize> sizes[] = {{"blur", PictureSize::Blur},
                                                            {"tiny", PictureSize::Tiny},
                                                            {"small", PictureSize::Small},
                                                            {"large", PictureSize::Large},
                                                            {"sharp", PictureSize::Sharp}};
  for (const auto& [word, size] : sizes) {
    SCOPED_TRACE(word);
    EXPECT_EQ(std::string_view(to_wire(size)), word);
    EXPECT_EQ(nolda::json::from_value<PictureSize>(nolda::json::Value(word)).value(), size);
  }
  EXPECT_EQ(failure<PictureSize>(R"("Small")"),
            "unknown variant `Small`, expected one of `blur`, `tiny`, `small`, `large`, `sharp`");
}

}  // namespace
}  // namespace nolda_app::board_preview_store
