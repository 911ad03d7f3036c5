#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/Png.hpp"

namespace vidoduro {

// Why a picture cannot become a custom app icon.
struct AppIconImageError : Error {
  enum class Case {
    emptySource,
    sourceTooLarge,
    unsupportedFormat,
    invalidImage,
    sourceDimensions,
    outputTooLarge,
    encodingFailed,
  };
  Case kind;

  explicit AppIconImageError(Case kind);
  bool operator==(const AppIconImageError& other) const { return kind == other.kind; }
};

template <>
struct CaseNames<AppIconImageError::Case> {
  static constexpr std::string_view typeName = "AppIconImageError";
  static constexpr std::array<std::string_view, 7> names{
      "emptySource",      "sourceTooLarge", "unsupportedFormat", "invalidImage",
      "sourceDimensions", "outputTooLarge", "encodingFailed"};
};

// Turns a user's picture into the stored form of a custom app icon, and decodes that form again.
// The stored form is a square PNG of 128 pixels (the dock size) or 512, the picture centred at its
// own aspect ratio on a transparent ground, never more than 0x100000 bytes. Pictures are taken as
// sRGB: no colour profile is applied. Pure; any thread.
namespace AppIconImageCodec {

inline constexpr std::size_t maxSourceBytes = 0x1400000;  // 20,971,520
inline constexpr std::uint32_t maxSourceSide = 8192;
inline constexpr std::uint64_t maxSourcePixels = 16000000;
inline constexpr std::size_t maxOutputBytes = 0x100000;
inline constexpr std::uint32_t maxBitmapSide = 512;  // a thumbnail or a stored bitmap
inline constexpr std::uint64_t maxBitmapPixels = 0x40000;
inline constexpr std::uint32_t dockSide = 128;
inline constexpr std::uint32_t largeSide = 512;

// The stored PNG of a PNG or JPEG picture: 128 pixels a side when `dockSize`, else 512. Each
// refusal is the first step that fails, in this order: no bytes (emptySource), more than
// maxSourceBytes (sourceTooLarge), both before anything is read; a picture recognised by its
// content as neither PNG nor JPEG (unsupportedFormat: GIF, TIFF, HEIC, HEIF, AVIF, WebP, BMP) or
// not recognised at all (invalidImage); a declared size that is unreadable, has a side above 8192
// or an area above 16,000,000 pixels (sourceDimensions), tested before any pixel is decoded; a
// decode that fails, is cut short, has a CRC error or differs from the declared size, and a CMYK
// JPEG (invalidImage; of an animated PNG the default image is taken); a PNG over
// `maximumOutputBytes` (outputTooLarge). The orientation the file records (EXIF tag 0x0112 of a
// JPEG's APP1 segment or a PNG's eXIf chunk) is applied; a malformed record is ignored. The same
// source always gives the same bytes. `maximumOutputBytes` exists so that tests can reach the
// output limit.
Bytes normalize(std::span<const std::uint8_t> source, bool dockSize,
                std::size_t maximumOutputBytes = maxOutputBytes);

// The stored PNG decoded into a fresh bitmap on the icon canvas (RGBA8, alpha premultiplied), or
// none for anything else: empty or more than 0x100000 bytes, not one PNG, a declared size other
// than 128 x 128 or 512 x 512 (checked before any pixel is decoded), or a decode that does not
// give exactly that size. Never throws.
std::optional<png::Image> decodeStoredPNG(std::span<const std::uint8_t> bytes) noexcept;

}  // namespace AppIconImageCodec

}  // namespace vidoduro
