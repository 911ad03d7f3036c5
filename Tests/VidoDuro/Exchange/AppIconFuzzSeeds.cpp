// Writes the seed corpora of the icon fuzz targets from the test pictures:
//   VD_WRITE_ICON_SEEDS=fuzz/corpus build/dev/Tests/VidoDuroTests
//   --gtest_filter='AppIconFuzzSeeds*'
// Skipped unless that variable names the corpus folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppIconTestImages.hpp"
#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/AppIconImageCodec.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {
namespace {

using namespace testimages;

// Creates missing folders and replaces a file of the same name. Binary mode keeps the bytes
// unchanged on platforms that translate line ends. A failed assertion returns from this helper
// alone, so the remaining seeds are still attempted.
void write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

// Puts one selector byte in front of the picture; the seeds use 1 for the dock size and 0 for the
// large one.
Bytes prefixed(std::uint8_t first, const Bytes& rest) {
  Bytes out{first};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Keeps at most the first keep bytes; the minimum stops resize from padding a shorter input with
// zeros.
Bytes cut(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// Builds the data of a zTXt chunk: the keyword, its terminating zero, a zero for the deflate
// method, then the compressed zeros. The chunk stays small however much it inflates to.
Bytes zTxtOf(std::size_t inflated) {
  Bytes data = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const Bytes packed = zlibOfZeros(inflated);
  data.insert(data.end(), packed.begin(), packed.end());
  return data;
}

TEST(AppIconFuzzSeeds, Write) {
  const char* root = std::getenv("VD_WRITE_ICON_SEEDS");
  // Skipping also leaves the test, so nothing is written unless a folder was named.
  if (!root) GTEST_SKIP() << "VD_WRITE_ICON_SEEDS not set";
  const std::filesystem::path corpus(root);

  const Bytes rgba = pngImage(24, 16, quadrants(24, 16));
  const Bytes baseline = jpegImage(24, 16, quadrants(24, 16));
  // Covers accepted kinds as well as damaged ones. Cutting 20 bytes from the PNG removes the
  // 12-byte IEND chunk, the 4-byte CRC before it and the last 4 bytes of image data; cutting 2
  // from the JPEG removes just its end marker.
  const std::vector<std::pair<std::string, Bytes>> sources{
      {"rgba.png", rgba},
      {"palette.png", rawPng(24, 16, 3, 8)},
      {"palette-2bit.png", rawPng(24, 16, 3, 2)},
      {"grey-alpha.png", rawPng(24, 16, 4, 8)},
      {"rgb16.png", rawPng(24, 16, 2, 16)},
      {"rgba16.png", rawPng(20, 12, 6, 16)},
      {"interlaced.png", rawPng(24, 16, 2, 8, 1)},
      {"animated.png", withChunk(rgba, "acTL", {0, 0, 0, 2, 0, 0, 0, 0})},
      {"exif-6.png", withChunk(rgba, "eXIf", exifTiff(6))},
      {"ihdr-8192-tiny-idat.png", pngWithDeclaredSize(rgba, 8192, 8192)},
      {"ihdr-8193x1.png", pngWithDeclaredSize(rgba, 8193, 1)},
      {"rows-missing.png", pngWithDeclaredSize(rgba, 24, 600)},
      {"ztxt-bomb.png", withChunk(rgba, "zTXt", zTxtOf(16u << 20))},
      {"cut-mid-idat.png", cut(rgba, rgba.size() - 20)},
      {"wide-384x129.png", pngImage(384, 129, solid({9, 9, 200, 255}))},
      {"baseline.jpg", baseline},
      {"progressive.jpg", jpegImage(24, 16, quadrants(24, 16), JpegKind::progressive)},
      {"grey.jpg", jpegImage(24, 16, quadrants(24, 16), JpegKind::grey)},
      {"cmyk.jpg", jpegImage(24, 16, quadrants(24, 16), JpegKind::cmyk)},
      {"exif-3-mm.jpg", withExifOrientation(baseline, 3, true)},
      {"exif-6-ii.jpg", withExifOrientation(baseline, 6, false)},
      {"exif-8-progressive.jpg",
       withExifOrientation(jpegImage(16, 24, quadrants(16, 24), JpegKind::progressive), 8)},
      {"declares-65500.jpg", jpegWithDeclaredSize(baseline, 65500, 65500)},
      {"no-end-marker.jpg", cut(baseline, baseline.size() - 2)},
      {"cut-mid-scan.jpg", cut(baseline, baseline.size() / 2 + 200)},
      {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
  };
  // Each picture is written twice, so both output sizes start from the same inputs.
  for (const auto& [name, bytes] : sources) {
    write(corpus / "icon_normalize", "dock-" + name, prefixed(1, bytes));
    write(corpus / "icon_normalize", "large-" + name, prefixed(0, bytes));
  }

  // Real outputs of the codec, one at each size, serve as the valid seeds below.
  const Bytes stored128 = AppIconImageCodec::normalize(rgba, true);
  const Bytes stored512 = AppIconImageCodec::normalize(baseline, false);
  // After the two valid icons come near misses: a square of the wrong side, one row too few, other
  // PNG layouts at the right size, a truncated file and a JPEG.
  const std::vector<std::pair<std::string, Bytes>> stored{
      {"stored-128.png", stored128},
      {"stored-512.png", stored512},
      {"square-256.png", pngImage(256, 256, solid({1, 2, 3, 4}))},
      {"128x127.png", pngImage(128, 127, solid({1, 2, 3, 255}))},
      {"interlaced-128.png", rawPng(128, 128, 6, 8, 1)},
      {"grey-128.png", rawPng(128, 128, 0, 8)},
      {"cut.png", cut(stored128, stored128.size() / 2)},
      {"baseline.jpg", baseline},
  };
  // These seeds carry no selector byte.
  for (const auto& [name, bytes] : stored) write(corpus / "icon_stored_png", name, bytes);

  // Makes one JSON member from an id and its base64 text. Neither alphabet contains quotes or
  // backslashes, so no escaping is needed.
  const auto entry = [](const Bytes& png) {
    return "\"" + AppIconAssetID::contentID(png) + "\": \"" + base64::encode(png) + "\"";
  };
  const std::string id128 = AppIconAssetID::contentID(stored128);
  // Its id will match its bytes, which leaves the picture format as the only thing wrong with the
  // entry.
  const Bytes jpegAsset = baseline;
  // The doubled backslash in the line-break seed writes a JSON escape, so the break appears in the
  // text only once the JSON is parsed.
  const std::vector<std::pair<std::string, std::string>> dictionaries{
      {"sound.json",
       "{\"assets\": {" + entry(stored128) + "}, \"references\": [\"" + id128 + "\"]}"},
      {"two.json", "{\"assets\": {" + entry(stored128) + ", " + entry(stored512) + "}}"},
      {"missing-reference.json",
       "{\"assets\": {}, \"references\": [\"" + std::string(64, 'a') + "\"]}"},
      {"jpeg-asset.json", "{\"assets\": {" + entry(jpegAsset) + "}}"},
      {"upper-case.json", "{\"assets\": {\"" + std::string(64, 'A') + "\": \"AAAA\"}}"},
      {"line-break.json", "{\"assets\": {\"" + id128 + "\": \"AA\\nAA\"}}"},
      {"empty.json", "{}"},
  };
  for (const auto& [name, text] : dictionaries)
    write(corpus / "icon_assets", name, Bytes(text.begin(), text.end()));
}

}  // namespace
}  // namespace vidoduro
