/*
 * Checks the codec that turns a PNG or JPEG into a square stored PNG of 128 or 512 pixels a side.
 * Sources are built in memory, normalised, and then either their refusal case is compared or the
 * result is decoded again and sampled at chosen pixels. The tables cover the order of refusals,
 * placement on the canvas, EXIF orientation, and inputs that expand far beyond their file size.
 * The last test joins the codec to the asset ids and the import validation.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AppIconTestImages.hpp"
#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Exchange/AppIconImageCodec.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {
namespace {

using Case = AppIconImageError::Case;
using namespace testimages;

// Returns the refusal case, or nothing when the picture is accepted. The defaults are the
// 128-pixel size and the codec's own output limit, so a row names a limit only to make it smaller.
std::optional<Case> failureOf(const Bytes& source, bool dockSize = true,
                              std::size_t maximumOutput = AppIconImageCodec::maxOutputBytes) {
  try {
    (void)AppIconImageCodec::normalize(source, dockSize, maximumOutput);
  } catch (const AppIconImageError& e) {
    return e.kind;
  }
  return std::nullopt;
}

// A plain literal ends at its first zero byte when it becomes a string_view. Headers with zeros
// inside are therefore passed as a std::string with an explicit length.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The straight-alpha pixels of a stored result, after checking it is one.
png::Image pixelsOf(const Bytes& stored, std::uint32_t side) {
  // Expectations are used here because the fatal assertions of GoogleTest cannot return from a
  // function that yields a value.
  EXPECT_TRUE(AppIconImageCodec::decodeStoredPNG(stored));
  // The area limit 0x40000 is 512 x 512, so the larger stored size just fits.
  auto image = png::decodeRgba(stored, 512, 0x40000);
  EXPECT_TRUE(image);
  if (!image) return {};
  EXPECT_EQ(image->width, side);
  EXPECT_EQ(image->height, side);
  return *image;
}

// Pixels lie row by row, four bytes each: in an image 512 wide, (256, 127) starts at (127 x 512 +
// 256) x 4 = 261120. Widening y first keeps the product out of 32-bit arithmetic. Both coordinates
// must lie inside the image.
Rgba at(const png::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &image.rgba[(std::size_t{y} * image.width + x) * 4];
  return Rgba{p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance) {
  // Small unsigned channels are promoted to int before subtracting, so a difference can be
  // negative and both directions are compared with the tolerance.
  const int d[] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b,
                   actual.a - expected.a};
  for (int v : d) {
    if (v > tolerance || v < -tolerance)
      return ::testing::AssertionFailure() << "got (" << +actual.r << "," << +actual.g << ","
                                           << +actual.b << "," << +actual.a << ")";
  }
  return ::testing::AssertionSuccess();
}

// Each source has a fault that must surface as one particular case, which pins the order of the
// steps: size in bytes, format, declared dimensions, decoding, then output size.
TEST(AppIconNormalize, EachRefusalIsTheFirstStepThatFails) {
  const Bytes small = pngImage(4, 4, solid({10, 20, 30, 255}));
  // Padding a valid PNG with zeros reaches the byte limit without changing the picture, so this
  // one must still be accepted and one byte more must not.
  Bytes exactlyLargest = small;
  exactlyLargest.resize(AppIconImageCodec::maxSourceBytes, 0);  // trailing bytes after IEND
  Bytes oneMore = exactlyLargest;
  oneMore.push_back(0);
  Bytes cutMidData = rawPng(64, 64, 2, 8, 0, 0x33);
  cutMidData.resize(cutMidData.size() - 20);
  // The image data itself stays intact; just its checksum no longer agrees.
  Bytes badCrc = rawPng(64, 64, 2, 8, 0, 0x33);
  badCrc[badCrc.size() - 16] ^= 0xFF;  // last byte of the IDAT CRC
  const Bytes photo = jpegImage(64, 48, quadrants(64, 48));
  Bytes noEndMarker = photo;
  noEndMarker.resize(noEndMarker.size() - 2);
  Bytes cutMidScan = photo;
  cutMidScan.resize(cutMidScan.size() / 2 + 300);
  // The first four bytes give the box length, 0x18 = 24, which is the whole string. The literal is
  // split after \x18 because the f of ftyp would otherwise be read as another hex digit.
  Bytes heic =
      text(std::string("\0\0\0\x18"
                       "ftypheic\0\0\0\0mif1heic",
                       24));
  // The main brand is unknown here; mif1 appears only in the list of compatible brands, so that
  // list has to be searched as well.
  Bytes heifByCompatibleBrand =
      text(std::string("\0\0\0\x18"
                       "ftypXXXX\0\0\0\0isommif1",
                       24));
  // The same box with video brands alone. It is not recognised as a picture format, so it is
  // refused as an invalid image and not as an unsupported one.
  Bytes mp4 =
      text(std::string("\0\0\0\x18"
                       "ftypisom\0\0\0\0isomiso2",
                       24));
  struct Row {
    const char* name;
    Bytes source;
    std::optional<Case> expected;
  };
  // A side may be 8192 at most and the area 4000 x 4000 = 16000000. 4001 x 4000 breaks the area
  // alone, 8193 x 1 the side alone, and 8192 x 8192 keeps to the side limit but not to the area.
  // Declared sizes are judged before the data, so tiny files with huge headers are refused for
  // their dimensions.
  const std::vector<Row> rows{
      {"empty", {}, Case::emptySource},
      {"one byte", {0x89}, Case::invalidImage},
      {"exactly the largest source is read", exactlyLargest, std::nullopt},
      {"one byte more, not decoded", oneMore, Case::sourceTooLarge},
      {"GIF", text("GIF89a\x01\x00\x01\x00"), Case::unsupportedFormat},
      {"TIFF little-endian", text(std::string("II*\0\x08\0\0\0", 8)), Case::unsupportedFormat},
      {"TIFF big-endian", text(std::string("MM\0*\0\0\0\x08", 8)), Case::unsupportedFormat},
      {"HEIC", heic, Case::unsupportedFormat},
      {"HEIF by compatible brand", heifByCompatibleBrand, Case::unsupportedFormat},
      {"AVIF",
       text(std::string("\0\0\0\x14"
                        "ftypavif\0\0\0\0avif",
                        20)),
       Case::unsupportedFormat},
      {"WebP", text(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), Case::unsupportedFormat},
      {"BMP", text(std::string("BM\x3e\0\0\0\0\0", 8)), Case::unsupportedFormat},
      {"other ISO media", mp4, Case::invalidImage},
      {"plain text", text("not a picture at all"), Case::invalidImage},
      {"PNG signature, no header", text("\x89PNG\r\n\x1a\n garbage"), Case::sourceDimensions},
      {"JPEG marker, no frame", {0xFF, 0xD8, 0xFF, 0xD9}, Case::sourceDimensions},
      {"8193 x 1", rawPng(8193, 1, 0, 8), Case::sourceDimensions},
      {"4001 x 4000", rawPng(4001, 4000, 0, 1), Case::sourceDimensions},
      {"4000 x 4000 is exactly the largest area", rawPng(4000, 4000, 0, 1), std::nullopt},
      {"8192 x 8192 declared over tiny data", pngWithDeclaredSize(small, 8192, 8192),
       Case::sourceDimensions},
      {"JPEG declaring 65500 x 65500", jpegWithDeclaredSize(photo, 65500, 65500),
       Case::sourceDimensions},
      {"PNG cut mid-IDAT", cutMidData, Case::invalidImage},
      {"PNG with a CRC error", badCrc, Case::invalidImage},
      {"PNG declaring more rows than its data", pngWithDeclaredSize(small, 4, 400),
       Case::invalidImage},
      {"JPEG without end marker", noEndMarker, Case::invalidImage},
      {"JPEG cut mid-scan", cutMidScan, Case::invalidImage},
      {"CMYK JPEG", jpegImage(32, 32, solid({200, 100, 50, 255}), JpegKind::cmyk),
       Case::invalidImage},
      {"output over the limit", small, Case::outputTooLarge},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Just this row runs with an output limit of 100 bytes. It is found by its name, so renaming
    // the row means changing this text too.
    const bool seam = std::string_view(row.name) == "output over the limit";
    EXPECT_EQ(failureOf(row.source, true, seam ? 100 : AppIconImageCodec::maxOutputBytes),
              row.expected);
  }
}

// The limit is taken from a first run, which works because equal input gives output of equal
// length. That exact length passes and one byte less is refused.
TEST(AppIconNormalize, OutputLimitIsInclusive) {
  const Bytes source = pngImage(4, 4, solid({10, 20, 30, 255}));
  const Bytes stored = AppIconImageCodec::normalize(source, true);
  EXPECT_EQ(failureOf(source, true, stored.size()), std::nullopt);
  EXPECT_EQ(failureOf(source, true, stored.size() - 1), Case::outputTooLarge);
}

// Colour type, bit depth, interlacing and JPEG coding may all differ; the stored form does not.
TEST(AppIconNormalize, EveryKindOfPictureBecomesAStoredIcon) {
  const Bytes base = pngImage(20, 10, quadrants(20, 10));
  struct Row {
    const char* name;
    Bytes source;
  };
  const std::vector<Row> rows{
      {"RGBA", base},
      {"palette", rawPng(30, 20, 3, 8, 0, 0)},
      {"palette of 1 bit", rawPng(30, 20, 3, 1, 0, 0)},
      {"grey", rawPng(30, 20, 0, 8)},
      {"grey and alpha", rawPng(30, 20, 4, 8)},
      {"16-bit RGB", rawPng(30, 20, 2, 16)},
      {"16-bit RGBA", rawPng(30, 20, 6, 16)},
      {"interlaced", rawPng(30, 20, 2, 8, 1)},
      {"animated: its default image", withChunk(base, "acTL", {0, 0, 0, 1, 0, 0, 0, 0})},
      {"text chunk", withChunk(base, "tEXt", text("Comment\0hello"))},
      {"baseline JPEG", jpegImage(40, 30, quadrants(40, 30))},
      {"progressive JPEG", jpegImage(40, 30, quadrants(40, 30), JpegKind::progressive)},
      {"grey JPEG", jpegImage(40, 30, quadrants(40, 30), JpegKind::grey)},
      {"larger than the output", jpegImage(600, 400, quadrants(600, 400))},
  };
  for (const Row& row : rows) {
    for (const bool dockSize : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (dockSize ? " at 128" : " at 512"));
      const std::uint32_t side = dockSize ? 128 : 512;
      // Declared outside the assertion because the macro puts its statement in a block of its own.
      Bytes stored;
      ASSERT_NO_THROW(stored = AppIconImageCodec::normalize(row.source, dockSize));
      EXPECT_LE(stored.size(), AppIconImageCodec::maxOutputBytes);
      const auto decoded = AppIconImageCodec::decodeStoredPNG(stored);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width, side);
      EXPECT_EQ(decoded->height, side);
      // The same picture always gives the same bytes, so the same asset id.
      EXPECT_EQ(AppIconImageCodec::normalize(row.source, dockSize), stored);
    }
  }
}

// A 1 x 1 source is enlarged 128 times. With zero tolerance, any blending with the transparent
// canvas at the borders would show. The assertion stops at the first wrong pixel, since up to
// 16384 of them could fail.
TEST(AppIconCanvasFit, OnePixelFillsTheWholeCanvas) {
  const Rgba colour{12, 200, 99, 255};
  const png::Image image =
      pixelsOf(AppIconImageCodec::normalize(pngImage(1, 1, solid(colour)), true), 128);
  for (std::uint32_t y = 0; y < 128; ++y) {
    for (std::uint32_t x = 0; x < 128; ++x) {
      ASSERT_TRUE(near(at(image, x, y), colour, 0)) << x << "," << y;
    }
  }
}

// Tests a picture whose offset on the canvas is not a whole number.
TEST(AppIconCanvasFit, CentredWithPartlyCoveredEdgeRows) {
  // 384 x 129 becomes a 128 x 43 thumbnail drawn at scale 1 from (0, 42.5); the tall picture
  // is the same turned, so the bands are columns.
  struct Row {
    const char* name;
    std::uint32_t width, height;
    bool bandsAreRows;
  };
  const Row rows[] = {{"wide", 384, 129, true}, {"tall", 129, 384, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const png::Image image =
        pixelsOf(AppIconImageCodec::normalize(
                     pngImage(row.width, row.height, solid({255, 0, 0, 255})), true),
                 128);
    for (std::uint32_t line = 0; line < 128; ++line) {
      SCOPED_TRACE(line);
      // Both ends and the middle of each line are sampled, which also shows that the band reaches
      // the canvas edges.
      for (std::uint32_t along : {0u, 64u, 127u}) {
        const Rgba p = row.bandsAreRows ? at(image, along, line) : at(image, line, along);
        if (line <= 41 || line >= 86) {
          EXPECT_EQ(p.a, 0);
        } else if (line == 42 || line == 85) {
          EXPECT_GT(p.a, 0);
          EXPECT_LT(p.a, 255);
        } else {
          EXPECT_TRUE(near(p, {255, 0, 0, 255}, 0));
        }
      }
    }
  }
}

// The long side decides the scale: 512 / 64 = 8, which makes the height 32 x 8 = 256 and leaves
// (512 - 256) / 2 = 128 empty rows above and below. Rows 127 and 384 are the first ones outside,
// and the corner pixels show that the quadrants keep their places.
TEST(AppIconCanvasFit, SmallPictureIsEnlargedToTouchTwoEdges) {
  const png::Image image =
      pixelsOf(AppIconImageCodec::normalize(pngImage(64, 32, quadrants(64, 32)), false), 512);
  // Drawn at scale 8 from (0, 128) to (512, 384).
  EXPECT_EQ(at(image, 256, 127).a, 0);
  EXPECT_EQ(at(image, 256, 384).a, 0);
  EXPECT_TRUE(near(at(image, 0, 128), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(at(image, 511, 128), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(at(image, 0, 383), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(at(image, 511, 383), {255, 255, 255, 255}, 0));
}

TEST(AppIconNormalize, TransparencyIsKept) {
  const png::Image image =
      pixelsOf(AppIconImageCodec::normalize(pngImage(8, 8, solid({0, 0, 255, 128})), true), 128);
  // One step of rounding is allowed in each channel.
  EXPECT_TRUE(near(at(image, 64, 64), {0, 0, 255, 128}, 1));
}

// The quadrants of an upright 64 x 32 picture are red, green / blue, white. Each row gives how a
// camera stored it for the orientation tag that turns it upright again.
struct OrientationRow {
  std::uint16_t orientation;
  // True for orientations 5 to 8, which exchange width and height.
  bool swapped;         // stored 32 x 64
  Rgba tl, tr, bl, br;  // stored quadrants
};
constexpr Rgba R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, W{255, 255, 255, 255};
// Sorted so that orientation n is at index n - 1. For 6 the stored quadrants are G, W / R, B; a
// clockwise quarter turn moves the lower-left R to the upper left, G to the upper right, B to the
// lower left and W to the lower right.
const OrientationRow orientationRows[] = {
    {1, false, R, G, B, W}, {2, false, G, R, W, B}, {3, false, W, B, G, R}, {4, false, B, W, R, G},
    {5, true, R, B, G, W},  {6, true, G, W, R, B},  {7, true, W, G, B, R},  {8, true, B, R, W, G},
};

// Paints the four stored colours by halves. The row is captured by value, so the returned pattern
// does not depend on the lifetime of the argument.
Pattern storedQuadrants(const OrientationRow& row, std::uint32_t width, std::uint32_t height) {
  return [row, width, height](std::uint32_t x, std::uint32_t y) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? row.br : row.bl) : (right ? row.tr : row.tl);
  };
}

// Checks one point above the picture and the centre of each quadrant. The tolerance of 40 absorbs
// JPEG loss, yet cannot confuse two quadrants, whose colours differ by 255 in at least one
// channel.
void expectUpright(const Bytes& stored) {
  const png::Image image = pixelsOf(stored, 128);
  // Upright 64 x 32 is drawn at scale 2 from (0, 32) to (128, 96).
  EXPECT_EQ(at(image, 64, 20).a, 0);
  EXPECT_TRUE(near(at(image, 32, 48), R, 40));
  EXPECT_TRUE(near(at(image, 96, 48), G, 40));
  EXPECT_TRUE(near(at(image, 32, 80), B, 40));
  EXPECT_TRUE(near(at(image, 96, 80), W, 40));
}

TEST(AppIconOrientation, JpegInEachOrientationIsStoredUpright) {
  for (const OrientationRow& row : orientationRows) {
    // The tag must be read in both byte orders that TIFF data allows.
    for (const bool bigEndian : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "orientation " << row.orientation << (bigEndian ? " MM" : " II"));
      const std::uint32_t w = row.swapped ? 32 : 64, h = row.swapped ? 64 : 32;
      // The picture is drawn in its stored arrangement and then tagged, so the result is upright
      // only if the codec applies the right turn or mirroring.
      const Bytes source = withExifOrientation(jpegImage(w, h, storedQuadrants(row, w, h)),
                                               row.orientation, bigEndian);
      expectUpright(AppIconImageCodec::normalize(source, true));
    }
  }
}

TEST(AppIconOrientation, PngExifChunkIsApplied) {
  const OrientationRow& row = orientationRows[5];  // 6: to be turned clockwise
  const Bytes source =
      withChunk(pngImage(32, 64, storedQuadrants(row, 32, 64)), "eXIf", exifTiff(row.orientation));
  expectUpright(AppIconImageCodec::normalize(source, true));
}

// Every damaged tag sits on a picture that is already upright. The undamaged tag says 6, so a
// reader that used it in spite of the fault would turn the picture and fail the check.
TEST(AppIconOrientation, DamagedExifIsIgnored) {
  const Bytes upright = jpegImage(64, 32, quadrants(64, 32));
  const Bytes good = exifTiff(6);
  // Changes one byte in a copy of the good data. Numbers have their high byte first: bytes 4 to 7
  // hold the IFD offset, 8 and 9 the entry count, 12 and 13 the type, 14 to 17 the value count,
  // and 18 and 19 the orientation.
  const auto patched = [&](std::size_t at, std::uint8_t value) {
    Bytes t = good;
    t[at] = value;
    return t;
  };
  Bytes truncated = good;
  // Ends right after the type field, before the count and the value.
  truncated.resize(14);
  struct Row {
    const char* name;
    Bytes tiff;
  };
  const std::vector<Row> rows{
      {"empty", {}},
      {"truncated in the entry", truncated},
      {"no byte-order mark", patched(0, 'X')},
      {"IFD offset past the end", patched(7, 0xF0)},
      {"IFD offset inside the header", patched(7, 2)},
      {"entry count past the end", patched(9, 0xFF)},
      {"not a SHORT", patched(13, 4)},
      {"two values", patched(17, 2)},
      {"value 9", patched(19, 9)},
      {"value 0", patched(19, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // An APP1 segment counts as EXIF by this six-byte prefix, and the TIFF data follows it.
    Bytes payload = text(std::string("Exif\0\0", 6));
    payload.insert(payload.end(), row.tiff.begin(), row.tiff.end());
    expectUpright(AppIconImageCodec::normalize(withSegment(upright, 0xE1, payload), true));
  }
  // A PNG's eXIf chunk likewise.
  const Bytes uprightPng = pngImage(64, 32, quadrants(64, 32));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("eXIf ") + row.name);
    expectUpright(AppIconImageCodec::normalize(withChunk(uprightPng, "eXIf", row.tiff), true));
  }
  // An APP1 segment whose length runs past the file leaves no frame header to read.
  Bytes runaway = withSegment(upright, 0xE1, text(std::string("Exif\0\0", 6)));
  // Bytes 4 and 5 hold the segment length, which was 2 + 6 = 8; a high byte of 0xFF makes it
  // 0xFF08 = 65288.
  runaway[4] = 0xFF;
  EXPECT_EQ(failureOf(runaway), Case::sourceDimensions);
}

// Sources that are small or plainly structured but would cost much memory or time if followed
// blindly. Some are accepted because the excess can be passed over, others are refused.
TEST(AppIconBombs, StayBounded) {
  const Bytes base = pngImage(16, 16, solid({1, 2, 3, 255}));
  // A zTXt chunk that inflates to 100 MB, and a chunk that declares 100 MB it does not hold.
  Bytes zbomb = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const Bytes inflatesTo100MB = zlibOfZeros(100u << 20);
  zbomb.insert(zbomb.end(), inflatesTo100MB.begin(), inflatesTo100MB.end());
  Bytes declaredHuge = withChunk(base, "tEXt", text("Comment\0x"));
  declaredHuge[33] = 0x06;  // length 0x06000009: more than the file holds
  Bytes manyExif = jpegImage(64, 32, quadrants(64, 32));
  // A segment length is at most 65535 and includes its own two bytes, leaving 65533 for the
  // payload, of which the EXIF prefix takes 6.
  const Bytes filler(65533 - 6, 0xAB);
  Bytes exifFiller = text(std::string("Exif\0\0", 6));
  exifFiller.insert(exifFiller.end(), filler.begin(), filler.end());
  {
    const Bytes one = withSegment(manyExif, 0xE1, exifFiller);
    // Takes the inserted segment back out: it starts after the two-byte start marker and has a
    // two-byte marker of its own plus 65535 bytes.
    const Bytes segment(one.begin() + 2, one.begin() + 2 + 65535 + 2);
    // The start marker has to stay first, so the 300 copies go between it and the rest of the
    // file.
    Bytes many(manyExif.begin(), manyExif.begin() + 2);
    for (int i = 0; i < 300; ++i) many.insert(many.end(), segment.begin(), segment.end());
    many.insert(many.end(), manyExif.begin() + 2, manyExif.end());
    manyExif = many;
  }
  // A progressive JPEG whose first scan is repeated thousands of times.
  Bytes scans = jpegImage(64, 64, quadrants(64, 64), JpegKind::progressive);
  {
    // Walks from marker to marker until the start of the first scan, FF DA. A segment length
    // counts its own two bytes but not the marker, hence the 2 added at each step.
    std::size_t sos = 2;
    while (!(scans[sos] == 0xFF && scans[sos + 1] == 0xDA))
      sos += 2 + (scans[sos + 2] << 8 | scans[sos + 3]);
    // Looks for the end of the scan: an FF followed by a marker below D0, such as the C4 of a
    // Huffman table. FF 00 is an escaped data byte and D0 to D7 are restart markers, so none of
    // these ends it.
    std::size_t next = sos + 2;
    while (!(scans[next] == 0xFF && scans[next + 1] != 0 && scans[next + 1] < 0xD0)) ++next;
    const Bytes scan(scans.begin() + static_cast<std::ptrdiff_t>(sos),
                     scans.begin() + static_cast<std::ptrdiff_t>(next));
    // Keeps everything up to the end of the first scan, appends 5000 copies of that scan, and
    // closes with an end marker so that the file is not refused for lacking one.
    Bytes repeated(scans.begin(), scans.begin() + static_cast<std::ptrdiff_t>(next));
    for (int i = 0; i < 5000; ++i) repeated.insert(repeated.end(), scan.begin(), scan.end());
    repeated.insert(repeated.end(), {0xFF, 0xD9});
    scans = repeated;
  }
  // Image data of a 4000 x 4000 grey picture followed by 60 MB more zeros in the same stream.
  Bytes idatBomb;
  {
    const Bytes header = rawPng(4000, 4000, 0, 1);
    // The first 33 bytes are the 8-byte signature and the 25-byte IHDR chunk, so the declared size
    // is kept while the image data is replaced.
    idatBomb.assign(header.begin(), header.begin() + 33);
    // At one bit a pixel a row takes 500 bytes plus a filter byte, so the picture needs 501 x 4000
    // = 2004000 bytes of this stream.
    const Bytes packed = zlibOfZeros(60u << 20);
    const Bytes data = chunk("IDAT", packed), end = chunk("IEND", {});
    idatBomb.insert(idatBomb.end(), data.begin(), data.end());
    idatBomb.insert(idatBomb.end(), end.begin(), end.end());
  }
  struct Row {
    const char* name;
    Bytes source;
    std::optional<Case> expected;
  };
  const std::vector<Row> rows{
      // Decoding stops at the declared size; the stream's excess is never inflated into memory.
      {"IDAT inflating far past the declared size", idatBomb, std::nullopt},
      // Metadata beyond the decoder's caps is refused rather than inflated.
      {"zTXt bomb", withChunk(base, "zTXt", zbomb), Case::invalidImage},
      {"chunk declaring 100 MB", declaredHuge, Case::invalidImage},
      {"300 full APP1 segments", manyExif, std::nullopt},
      {"thousands of progressive scans", scans, Case::invalidImage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(failureOf(row.source), row.expected);
  }
}

// Ties the three members of a prepared asset together: the picture at dock size, the digest of
// exactly those bytes as the id, and their base64 text.
TEST(AppIconPrepare, NamesTheNormalisedPngByItsDigest) {
  const Bytes source = jpegImage(40, 30, quadrants(40, 30));
  const PreparedAppIconAsset asset = AppIconAssets::prepare(source);
  EXPECT_EQ(asset.pngBytes, AppIconImageCodec::normalize(source, true));
  EXPECT_EQ(asset.id, AppIconAssetID::contentID(asset.pngBytes));
  EXPECT_EQ(asset.encodedPNG, base64::encode(asset.pngBytes));
  // What prepare makes passes the full validation as stored.
  EXPECT_EQ(AppIconAssets::validateImport({{asset.id, asset.encodedPNG}}, {asset.id})
                .encodedValues.size(),
            1u);
  // A source the codec refuses must reach the caller of prepare as the codec's own error type,
  // with its case unchanged.
  try {
    (void)AppIconAssets::prepare(Bytes{});
    // Without this line the test would pass if nothing were thrown.
    ADD_FAILURE() << "no error";
  } catch (const AppIconImageError& e) {
    EXPECT_EQ(e.kind, Case::emptySource);
  }
}

}  // namespace
}  // namespace vidoduro
