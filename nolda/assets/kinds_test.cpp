#include "nolda/assets/kinds.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nolda::assets::kinds {
namespace {

struct KindCase {
  std::string path;
  std::optional<std::string> extension;
  AssetKind kind;
  std::optional<std::string> hint;
};

TEST(AssetKinds, ExtensionKindAndHintOfEachName) {
  const KindCase cases[] = {
      {"assets/Hero.WEBP", "webp", AssetKind::Image, std::nullopt},
      {"assets/LOGO.SVG", "svg", AssetKind::Image, std::nullopt},
      {"assets/clip.MOV", "mov", AssetKind::Other, "convert it to MP4"},
      {"scan.tif", "tif", AssetKind::Other, "convert it to PNG"},
      {"scan.TIFF", "tiff", AssetKind::Other, "convert it to PNG"},
      {"IMG_0001.heic", "heic", AssetKind::Other, "convert it to JPEG or PNG"},
      {"archive.tar.gz", "gz", AssetKind::Other, std::nullopt},
      {".png", std::nullopt, AssetKind::Other, std::nullopt},
      {"a.b.png", "png", AssetKind::Image, std::nullopt},
      {"notes.", "", AssetKind::Other, std::nullopt},
      {"notes.md", "md", AssetKind::Document, std::nullopt},
      {"readme.TXT", "txt", AssetKind::Document, std::nullopt},
      {"fonts/Inter.woff2", "woff2", AssetKind::Font, std::nullopt},
      {"fonts/Inter.woff3", "woff3", AssetKind::Other, std::nullopt},
      {"a/..", std::nullopt, AssetKind::Other, std::nullopt},
      {"/", std::nullopt, AssetKind::Other, std::nullopt},
      {"", std::nullopt, AssetKind::Other, std::nullopt},
      {"media/clip.mp4/", "mp4", AssetKind::Video, std::nullopt},
      {"sky.HDR", "hdr", AssetKind::Hdri, std::nullopt},
      {"x.glb", "glb", AssetKind::Model, std::nullopt},
      {"song.Flac", "flac", AssetKind::Audio, std::nullopt},
      {"a.dir/file", std::nullopt, AssetKind::Other, std::nullopt},
      {"bad.\xff", std::nullopt, AssetKind::Other, std::nullopt},
      // Only A to Z are lowercased.
      {"x.PNÉ", "pnÉ", AssetKind::Other, std::nullopt},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(extension_of(c.path), c.extension);
    EXPECT_EQ(kind_of(c.path), c.kind);
    const std::optional<std::string_view> hint = refusal_hint(c.path);
    EXPECT_EQ(hint ? std::optional<std::string>(*hint) : std::nullopt, c.hint);
  }
}

TEST(AssetKinds, NamesInTheHostsOrder) {
  const AssetKind kinds[] = {AssetKind::Image,    AssetKind::Video, AssetKind::Audio,
                             AssetKind::Font,     AssetKind::Model, AssetKind::Hdri,
                             AssetKind::Document, AssetKind::Other};
  std::string joined;
  for (AssetKind kind : kinds) joined += std::string(kind_name(kind)) + " ";
  EXPECT_EQ(joined, "image video audio font model hdri document other ");
}

}  // namespace
}  // namespace nolda::assets::kinds
