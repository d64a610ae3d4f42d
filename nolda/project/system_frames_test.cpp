#include "nolda/project/system_frames.hpp"

#include <gtest/gtest.h>

namespace nolda::project::system_frames {
namespace {

TEST(SystemFrames, RecognisesExamplesAndComponents) {
  const struct {
    const char* path;
    std::optional<SystemFrame> frame;
  } cases[] = {
      {"design-systems/brand/examples/card.html", SystemFrame{"brand", "card", false}},
      {"design-systems/brand-2/examples/Big Card.html", SystemFrame{"brand-2", "Big Card", false}},
      {"design-systems/brand/components/button.html", SystemFrame{"brand", "button", true}},
      {"design-systems/brand/components/icon-2.html", SystemFrame{"brand", "icon-2", true}},
      // Inside read-only copies the system names the copy's place and id.
      {".nolda/system-copies/library/brand/components/button.html",
       SystemFrame{"library:brand", "button", true}},
      {".nolda/system-copies/included/kit-1/examples/hero.html",
       SystemFrame{"included:kit-1", "hero", false}},
      {".nolda/system-copies/library/brand/examples/.hero.html", std::nullopt},
      {".nolda/system-copies/library/brand/pages/home.html", std::nullopt},
      {".nolda/system-copies/library/brand/examples/sub/hero.html", std::nullopt},
      {".nolda/system-copies/library/Brand/examples/hero.html", std::nullopt},
      {".nolda/system-copies/library/brand", std::nullopt},
      {".nolda/system-copies/other/brand/examples/hero.html", std::nullopt},
      {".nolda/release-notes/examples/hero.html", std::nullopt},
      {".nolda/release-notes/design-systems/brand/examples/hero.html", std::nullopt},
      {".nolda/design-systems/brand/examples/hero.html", std::nullopt},
      // Names that do not qualify.
      {"design-systems/brand/examples/.card.html", std::nullopt},
      {"design-systems/brand/examples/.html", std::nullopt},
      {"design-systems/Brand/examples/card.html", std::nullopt},
      {"design-systems/brand/components/Button.html", std::nullopt},
      {"design-systems/brand/components/big button.html", std::nullopt},
      {"design-systems/brand/examples/card.HTML", std::nullopt},
      {"design-systems/brand/examples/sub/card.html", std::nullopt},
      {"marketing/design-systems/brand/examples/card.html", std::nullopt},
      {"pages/home.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(system_frame(c.path), c.frame);
  }
}

}  // namespace
}  // namespace nolda::project::system_frames
