#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "VidoDuro/Support/Png.hpp"

// The reading half of the icon codec: what a picture is by its content, the size it declares,
// its full decode and the orientation it records. Nothing here allocates in proportion to a
// declared size before the caller has checked that size. Internal to the codec.
namespace vidoduro::AppIconImageSource {

enum class Format { png, jpeg, unsupported, unknown };

// The format told by the magic numbers: PNG and JPEG; GIF, TIFF (both byte orders), an ISO
// media file whose ftyp brands name HEIC, HEIF or AVIF, WebP and BMP are `unsupported`; anything
// else `unknown`.
Format sniff(std::span<const std::uint8_t> bytes) noexcept;

struct Size {
  std::uint32_t width = 0, height = 0;
};

// The size the picture's header declares (PNG IHDR, JPEG frame header), read without decoding.
std::optional<Size> declaredSize(Format format, std::span<const std::uint8_t> bytes) noexcept;

// The whole picture as straight RGBA8, within the bounds; none when it does not decode
// completely and cleanly (a JPEG warning, such as a missing end marker, counts as failure;
// progressive JPEGs are limited in their number of scans; CMYK JPEGs are refused).
std::optional<png::Image> decode(Format format, std::span<const std::uint8_t> bytes,
                                 std::uint32_t maximumSide, std::uint64_t maximumPixels);

// The EXIF orientation (1 to 8) the picture records; 1 when none or anything about it is
// malformed. Reads only the first EXIF block: a JPEG's first "Exif" APP1 segment before the scan
// data, a PNG's eXIf chunk before the image data.
std::uint16_t orientation(Format format, std::span<const std::uint8_t> bytes) noexcept;

// Tag 0x0112 of IFD0 of a TIFF-structured EXIF block ("II*\0" or "MM\0*" first), or 1.
std::uint16_t exifOrientation(std::span<const std::uint8_t> tiff) noexcept;

}  // namespace vidoduro::AppIconImageSource
