/*
 * Recognises a picture by its content, reads the size it declares, decodes it to RGBA and finds
 * its recorded orientation. PNG work goes to the png helpers and JPEG work to TurboJPEG, through a
 * handle made afresh for each call, so calls share no state. The format is an argument of the
 * later steps, which do not sniff again; one they do not handle gives no result, or orientation 1.
 * JPEG and PNG metadata meet in one EXIF parser, which is handed a bare TIFF block in either case.
 */
#include "VidoDuro/Exchange/AppIconImageSource.hpp"

#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <string_view>

namespace vidoduro::AppIconImageSource {
namespace {

// The length test comes first, so memcmp never reads beyond the span and bytes too short for the
// prefix give false.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() &&
         std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

// Widening each byte before the shift keeps a first byte of 0x80 or more out of the sign bit of an
// int. The caller guarantees four readable bytes.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// An ISO base media file (HEIF, HEIC, AVIF) starts with an ftyp box: size, "ftyp", major brand,
// minor version, then compatible brands up to the box's end.
bool isHeifFamily(std::span<const std::uint8_t> bytes) {
  // Sixteen bytes cover the size, "ftyp", major brand and minor version, so the reads at 0 and 8
  // below stay in range.
  if (!startsWith(bytes, "ftyp", 4) || bytes.size() < 16) return false;
  static constexpr std::string_view brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                                "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
  const auto named = [&](std::size_t at) {
    for (const std::string_view brand : brands) {
      if (startsWith(bytes, brand, at)) return true;
    }
    return false;
  };
  if (named(8)) return true;
  // The box size is clamped to the bytes at hand. A size of 24 gives compatible brands at 16 and
  // 20; a size below 20 leaves none to test.
  const std::size_t boxEnd = std::min<std::size_t>(be32(bytes.data()), bytes.size());
  for (std::size_t at = 16; at + 4 <= boxEnd; at += 4) {
    if (named(at)) return true;
  }
  return false;
}

using Decompressor = std::unique_ptr<void, decltype(&tjDestroy)>;

// A failed tjInitDecompress gives null. The unique_ptr then holds nothing and skips tjDestroy, so
// callers test the handle before they use it.
Decompressor decompressor() { return Decompressor(tjInitDecompress(), &tjDestroy); }

struct JpegHeader {
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
};

// Sizes of zero or less count as failure, which lets callers cast both to unsigned.
std::optional<JpegHeader> jpegHeader(tjhandle handle, std::span<const std::uint8_t> bytes) {
  JpegHeader h;
  if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &h.width,
                          &h.height, &h.subsampling, &h.colourspace) != 0 ||
      h.width <= 0 || h.height <= 0) {
    return std::nullopt;
  }
  return h;
}

// The first "Exif" APP1 payload of a JPEG, after its six-byte "Exif\0\0" prefix. Walks the
// marker segments from SOI up to the first scan; each step moves forward, so the walk is bounded
// by the file's length.
std::optional<std::span<const std::uint8_t>> jpegExif(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  // Marker and length take four bytes together, so each read of them below is in range.
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      // Moving one byte makes the second 0xFF the start of the marker: FF FF E1 is read as E1 on
      // the next turn.
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;   // scan data or end: no EXIF
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    // The length counts its own two bytes, so 2 means an empty payload and less is malformed. The
    // subtraction cannot wrap, because the loop condition leaves at least four bytes from `at`.
    if (length < 2 || length > bytes.size() - at - 2) return std::nullopt;
    const auto payload = bytes.subspan(at + 4, length - 2);
    if (marker == 0xE1 && payload.size() >= 6 && std::memcmp(payload.data(), "Exif\0\0", 6) == 0)
      return payload.subspan(6);
    // The marker's two bytes are not part of the length: a segment at 2 with length 16 is followed
    // by one at 20.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

Format sniff(std::span<const std::uint8_t> bytes) noexcept {
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return Format::png;
  if (startsWith(bytes, "\xFF\xD8\xFF")) return Format::jpeg;
  // The TIFF prefixes state their length because a string_view made from the plain literal would
  // stop at the zero byte: "MM\0*" would shrink to "MM".
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a") ||
      startsWith(bytes, std::string_view("II*\0", 4)) ||
      startsWith(bytes, std::string_view("MM\0*", 4)) ||
      (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) || startsWith(bytes, "BM") ||
      isHeifFamily(bytes)) {
    return Format::unsupported;
  }
  return Format::unknown;
}

std::optional<Size> declaredSize(Format format, std::span<const std::uint8_t> bytes) noexcept {
  if (format == Format::png) {
    const auto header = png::header(bytes);
    if (!header) return std::nullopt;
    return Size{header->width, header->height};
  }
  if (format != Format::jpeg) return std::nullopt;
  const Decompressor handle = decompressor();
  if (!handle) return std::nullopt;
  const auto header = jpegHeader(handle.get(), bytes);
  if (!header) return std::nullopt;
  return Size{static_cast<std::uint32_t>(header->width),
              static_cast<std::uint32_t>(header->height)};
}

std::optional<png::Image> decode(Format format, std::span<const std::uint8_t> bytes,
                                 std::uint32_t maximumSide, std::uint64_t maximumPixels) {
  if (format == Format::png) return png::decodeRgba(bytes, maximumSide, maximumPixels);
  if (format != Format::jpeg) return std::nullopt;
  const Decompressor handle = decompressor();
  if (!handle) return std::nullopt;
  const auto header = jpegHeader(handle.get(), bytes);
  if (!header) return std::nullopt;
  const auto width = static_cast<std::uint32_t>(header->width);
  const auto height = static_cast<std::uint32_t>(header->height);
  // Checked before the buffer exists, since it takes four bytes a pixel: 1024 by 1024 needs
  // 4194304 bytes.
  if (width > maximumSide || height > maximumSide ||
      std::uint64_t{width} * height > maximumPixels) {
    return std::nullopt;
  }
  // Without a colour-management library there is no sound CMYK to RGB conversion.
  if (header->colourspace == TJCS_CMYK || header->colourspace == TJCS_YCCK) return std::nullopt;
  png::Image image{width, height, Bytes(std::size_t{width} * height * 4)};
  // Pitch 0 means rows packed at width times four bytes, which is the layout the buffer was sized
  // for.
  if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                    image.rgba.data(), header->width, 0, header->height, TJPF_RGBA,
                    TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    return std::nullopt;
  }
  return image;
}

std::uint16_t exifOrientation(std::span<const std::uint8_t> tiff) noexcept {
  if (tiff.size() < 8) return 1;
  bool big;
  if (startsWith(tiff, std::string_view("MM\0*", 4)))
    big = true;
  else if (startsWith(tiff, std::string_view("II*\0", 4)))
    big = false;
  else
    return 1;
  // Neither reader checks bounds; each use below follows a test that covers its bytes.
  const auto u16 = [&](std::size_t at) -> std::uint16_t {
    return big ? static_cast<std::uint16_t>(tiff[at] << 8 | tiff[at + 1])
               : static_cast<std::uint16_t>(tiff[at + 1] << 8 | tiff[at]);
  };
  const auto u32 = [&](std::size_t at) -> std::uint32_t {
    return big ? std::uint32_t{u16(at)} << 16 | u16(at + 2)
               : std::uint32_t{u16(at + 2)} << 16 | u16(at);
  };
  const std::uint32_t ifd = u32(4);
  // The directory may not overlap the eight-byte header and needs two bytes for its entry count.
  // The size is at least 8 here, so the subtraction cannot wrap.
  if (ifd < 8 || ifd > tiff.size() - 2) return 1;
  const std::uint16_t entries = u16(ifd);
  // Each entry: tag, type, count, value or offset (12 bytes).
  if (std::size_t{entries} * 12 > tiff.size() - ifd - 2) return 1;
  // The whole table is known to fit by now. With the directory at 8, the entries start at 10, 22,
  // 34 and so on.
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t entry = ifd + 2 + i * 12;
    if (u16(entry) != 0x0112) continue;
    if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return 1;  // one SHORT
    // A single SHORT fills the first two bytes of the four-byte value field in both byte orders,
    // so there is no offset to follow.
    const std::uint16_t value = u16(entry + 8);
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

std::uint16_t orientation(Format format, std::span<const std::uint8_t> bytes) noexcept {
  if (format == Format::jpeg) {
    if (const auto exif = jpegExif(bytes)) return exifOrientation(*exif);
  } else if (format == Format::png) {
    if (const auto exif = png::chunkBeforeImageData(bytes, "eXIf")) return exifOrientation(*exif);
  }
  return 1;
}

}  // namespace vidoduro::AppIconImageSource
