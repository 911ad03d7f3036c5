#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "VidoDuro/Support/Bytes.hpp"

// Pictures made in code for the icon tests and the fuzz seeds: real PNGs and JPEGs of a given
// size and pattern, and the hand-built pieces (chunks, EXIF segments, patched headers) that
// hostile or unusual files are made of.
namespace vidoduro::testimages {

struct Rgba {
  std::uint8_t r, g, b, a;
};
// The colour of pixel (x, y), rows top to bottom.
using Pattern = std::function<Rgba(std::uint32_t x, std::uint32_t y)>;

Pattern solid(Rgba colour);
// Four quadrants of a width x height picture: red top left, green top right, blue bottom left,
// white bottom right, so that any turn or flip shows.
Pattern quadrants(std::uint32_t width, std::uint32_t height);

// An RGBA8 PNG through the library's own encoder.
Bytes pngImage(std::uint32_t width, std::uint32_t height, const Pattern& pattern);
// A PNG of any colour type and bit depth, uniform samples of `value`, written by hand with
// zlib (interlace 0 or 1; palette images get a one-entry PLTE).
Bytes rawPng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType,
             std::uint8_t bitDepth, std::uint8_t interlace = 0, std::uint8_t value = 0x80);
// The PNG with one chunk inserted right after IHDR, with a correct CRC.
Bytes withChunk(const Bytes& png, std::string_view type, const Bytes& data);
// The PNG with the size in its IHDR replaced (and the CRC mended), its image data untouched.
Bytes pngWithDeclaredSize(const Bytes& png, std::uint32_t width, std::uint32_t height);
// A zlib stream of `count` zero bytes, compressed in pieces so that the zeros are never held.
Bytes zlibOfZeros(std::size_t count);
// One PNG chunk (length, type, data, CRC).
Bytes chunk(std::string_view type, const Bytes& data);

enum class JpegKind { baseline, progressive, grey, cmyk };
// A JPEG through TurboJPEG's compressor.
Bytes jpegImage(std::uint32_t width, std::uint32_t height, const Pattern& pattern,
                JpegKind kind = JpegKind::baseline, int quality = 90);
// The JPEG with an APP1 EXIF segment carrying orientation tag 0x0112 right after SOI.
Bytes withExifOrientation(const Bytes& jpeg, std::uint16_t orientation, bool bigEndian = true);
// The TIFF body of an EXIF block with one orientation entry (for a PNG's eXIf chunk).
Bytes exifTiff(std::uint16_t orientation, bool bigEndian = true);
// The JPEG with one segment of the given marker and payload inserted right after SOI.
Bytes withSegment(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload);
// The JPEG with the size in its first SOF segment replaced.
Bytes jpegWithDeclaredSize(const Bytes& jpeg, std::uint16_t width, std::uint16_t height);

}  // namespace vidoduro::testimages
