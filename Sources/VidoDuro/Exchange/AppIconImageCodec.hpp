#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/Png.hpp"

// The stored form of a custom app icon: a square PNG of 128 or 512 pixels, never more than
// 0x100000 bytes. Pure; any thread.
namespace vidoduro::AppIconImageCodec {

inline constexpr std::size_t maxOutputBytes = 0x100000;
inline constexpr std::uint32_t maxBitmapSide = 512;
inline constexpr std::uint64_t maxBitmapPixels = 0x40000;
inline constexpr std::uint32_t dockSide = 128;
inline constexpr std::uint32_t largeSide = 512;

// The stored PNG decoded into a fresh bitmap on the icon canvas (RGBA8, alpha premultiplied), or
// none for anything else: empty or more than 0x100000 bytes, not one PNG, a declared size other
// than 128 x 128 or 512 x 512 (checked before any pixel is decoded), or a decode that does not
// give exactly that size. Never throws.
std::optional<png::Image> decodeStoredPNG(const Bytes& bytes);

}  // namespace vidoduro::AppIconImageCodec
