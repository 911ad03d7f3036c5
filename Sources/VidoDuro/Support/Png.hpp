#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "VidoDuro/Support/Bytes.hpp"

// The one PNG codec of the system (over libspng), for screen captures and custom app icons alike.
// Pure functions of bytes; safe from any thread.
namespace vidoduro::png {

// An 8-bit RGBA bitmap, rows top to bottom, 4 bytes per pixel, no padding.
struct Image {
  std::uint32_t width = 0, height = 0;
  Bytes rgba;
  bool operator==(const Image&) const = default;
};

// The size a PNG declares in its header, read without decoding any pixel.
struct Header {
  std::uint32_t width = 0, height = 0;
  bool operator==(const Header&) const = default;
};

// Non-interlaced 8-bit RGBA PNG of the bitmap; none when the bitmap is empty or its byte count is
// not width x height x 4, or the library fails.
std::optional<Bytes> encodeRgba(std::uint32_t width, std::uint32_t height,
                                std::span<const std::uint8_t> rgba);

// The declared size of PNG bytes; none for bytes that are not a PNG with a readable header.
std::optional<Header> header(std::span<const std::uint8_t> bytes);

// Decodes PNG bytes into RGBA8 (transparency applied). The declared size is checked against the
// bounds before any pixel is decoded, and chunk sizes are capped, so hostile input costs at most
// the bounded bitmap. None for anything that is not one complete PNG within the bounds, up to its
// IEND chunk with every CRC right; a metadata chunk beyond the caps makes the whole file refused.
// eXIf chunks are left out unread, so a damaged EXIF block never costs the picture.
std::optional<Image> decodeRgba(std::span<const std::uint8_t> bytes, std::uint32_t maximumSide,
                                std::uint64_t maximumPixels);

// The data of the first chunk of the given four-letter type that comes before the image data
// (IDAT), found by walking the chunk layout without decoding or checking CRCs; none when there is
// none, the bytes are no PNG, or the layout breaks off first. acTL marks an animated PNG.
std::optional<std::span<const std::uint8_t>> chunkBeforeImageData(
    std::span<const std::uint8_t> bytes, std::string_view type);

}  // namespace vidoduro::png
