/*
 * Tests icon images in three places: decoding of stored PNGs, the size bounds of the PNG codec,
 * and validation of an imported asset dictionary against the ids that refer to it. The images are
 * made in memory, mostly by pngOf, and the longer lists of cases sit in tables whose rows run
 * under SCOPED_TRACE, so a failure names its row. Some rows break more than one rule on purpose,
 * which pins down the check that has to answer first.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppIconTestImages.hpp"
#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Exchange/AppIconImageCodec.hpp"
#include "VidoDuro/Support/Base64.hpp"
#include "VidoDuro/Support/Png.hpp"

namespace vidoduro {
namespace {

using Case = AppIconAssetError::Case;

// The size must be one the encoder accepts, since the result is dereferenced directly. Colour
// bytes are 200 throughout; only alpha can vary.
Bytes pngOf(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255) {
  Bytes rgba(std::size_t{width} * height * 4, 200);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha;
  return *png::encodeRgba(width, height, rgba);
}

TEST(StoredIconDecoding, AcceptsOnlySquarePngsOfTheStoredSides) {
  struct Row {
    const char* name;
    Bytes bytes;
    bool accepted;
  };
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
  Bytes truncated = pngOf(128, 128);
  truncated.resize(truncated.size() / 2);
  // Bytes after IEND are no part of the image, yet they count toward the size limit.
  const auto padded = [](std::size_t size) {
    // The size has to exceed the PNG's own length, or resize would cut the image instead of
    // padding it.
    Bytes bytes = pngOf(128, 128);
    bytes.resize(size, 0);
    return bytes;
  };
  // The last two rows pin the limit as inclusive: 0x100000 bytes (1048576) pass and one byte more
  // fails, although the image is the same.
  const Row rows[] = {
      {"128", pngOf(128, 128), true},
      {"512", pngOf(512, 512), true},
      {"256", pngOf(256, 256), false},
      {"128 x 127", pngOf(128, 127), false},
      {"512 x 128", pngOf(512, 128), false},
      {"jpeg", jpeg, false},
      {"empty", {}, false},
      {"truncated", truncated, false},
      {"padded to exactly 1 MiB", padded(0x100000), true},
      {"padded past 1 MiB", padded(0x100001), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto image = AppIconImageCodec::decodeStoredPNG(row.bytes);
    EXPECT_EQ(image.has_value(), row.accepted);
    if (image) {
      EXPECT_EQ(image->rgba.size(), std::size_t{image->width} * image->height * 4);
    }
  }
}

TEST(StoredIconDecoding, DrawsOnAPremultipliedCanvas) {
  // The source pixels are colour 200 with alpha 0. Premultiplying gives 200 * 0 / 255 = 0, while a
  // decoder returning straight alpha would leave 200 in the first byte.
  const auto image = AppIconImageCodec::decodeStoredPNG(pngOf(128, 128, 0));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rgba[0], 0);
  EXPECT_EQ(image->rgba[3], 0);
}

TEST(PngCodec, DeclaredSizeIsBoundedBeforeDecoding) {
  const Bytes large = pngOf(600, 10);
  EXPECT_EQ(png::header(large), (png::Header{600, 10}));
  // 600 x 10 is only 6000 pixels, far below 0x40000, so just the side limit of 512 can refuse it.
  EXPECT_FALSE(png::decodeRgba(large, 512, 0x40000));
  // Here both sides fit and the pixel count, 250000, is one over the limit.
  EXPECT_FALSE(png::decodeRgba(pngOf(500, 500), 512, 500 * 500 - 1));
  // 512 * 512 is exactly 0x40000, so both limits are inclusive.
  EXPECT_TRUE(png::decodeRgba(pngOf(512, 512), 512, 0x40000));
}

TEST(AppIconImport, FullValidationInItsPassOrder) {
  const Bytes icon = pngOf(128, 128);
  const std::string id = AppIconAssetID::contentID(icon);
  const std::string text = base64::encode(icon);
  const Bytes wrong = pngOf(128, 64);
  const std::string wrongID = AppIconAssetID::contentID(wrong);
  std::string upper = id;
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  std::string broken = text;
  broken.insert(10, "\n");
  // acTL before IDAT: an animated PNG whose default image alone would be a sound icon.
  const Bytes animated = testimages::withChunk(icon, "acTL", {0, 0, 0, 2, 0, 0, 0, 0});
  const std::string animatedID = AppIconAssetID::contentID(animated);

  struct Row {
    const char* name;
    AppIconAssets::Dictionary assets;
    std::set<std::string> references;
    std::optional<Case> error;
  };
  // "Ids before images" holds a wrongly sized image and a malformed id and expects the id error.
  // "Limits first" has a 201-character key that is reported as too long, not as malformed. "Not a
  // stored size" uses the image's true digest, so that only the image check can fail.
  const Row rows[] = {
      {"empty", {}, {}, std::nullopt},
      {"sound and referenced", {{id, text}}, {id}, std::nullopt},
      {"stored but unreferenced", {{id, text}}, {}, std::nullopt},
      {"upper-case id", {{upper, text}}, {}, Case::malformedID},
      {"line break in Base64", {{id, broken}}, {}, Case::invalidBase64},
      {"digest of other bytes", {{wrongID, text}}, {}, Case::hashMismatch},
      {"malformed reference", {{id, text}}, {"ABC"}, Case::malformedID},
      {"missing reference", {{id, text}}, {wrongID}, Case::missingReference},
      {"not a stored size", {{wrongID, base64::encode(wrong)}}, {}, Case::invalidImage},
      {"animated", {{animatedID, base64::encode(animated)}}, {}, Case::invalidImage},
      {"ids before images",
       {{wrongID, base64::encode(wrong)}, {upper, text}},
       {},
       Case::malformedID},
      {"limits first", {{std::string(201, 'a'), text}}, {}, Case::textLimit},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      const auto validated = AppIconAssets::validateImport(row.assets, row.references);
      // Reached only when nothing was thrown, so a row that expects an error fails here.
      EXPECT_FALSE(row.error);
      EXPECT_EQ(validated.encodedValues, row.assets);
    } catch (const AppIconAssetError& error) {
      ASSERT_TRUE(row.error) << caseName(error.kind);
      EXPECT_EQ(error.kind, *row.error);
    }
  }
}

}  // namespace
}  // namespace vidoduro
