#pragma once

#include <cstdint>
#include <optional>

#include "VidoDuro/Support/Png.hpp"

// The drawing half of the icon codec: the thumbnail of a decoded picture and the square canvas
// it is fitted onto. Bitmaps are RGBA8 rows top to bottom. Internal to the codec.
namespace vidoduro::AppIconCanvas {

// Whether a bitmap is what it claims to be: each side from 1 to `maximumSide`, at most
// `maximumPixels`, and pixel bytes for every pixel. Checked before a bitmap is read.
bool backingHolds(const png::Image& bitmap, std::uint32_t maximumSide,
                  std::uint64_t maximumPixels) noexcept;

// The size of the thumbnail of a width x height picture: the longer side becomes `side` when it
// is longer, the shorter one scaled with it, rounded and at least 1 (384 x 129 at 128 gives
// 128 x 43); a picture that fits stays as it is.
png::Header thumbnailSize(std::uint32_t width, std::uint32_t height, std::uint32_t side) noexcept;

// The straight-alpha thumbnail of a decoded picture with the EXIF orientation (1 to 8) applied:
// scaled down, alpha-aware, to thumbnailSize, then turned upright. None when scaling fails.
std::optional<png::Image> thumbnail(const png::Image& decoded, std::uint16_t orientation,
                                    std::uint32_t side);

// The side x side canvas (alpha premultiplied, transparent ground) with the straight-alpha
// thumbnail drawn at scale min(side / w, side / h), centred: it keeps its aspect ratio, touches
// two opposite edges and is enlarged when smaller. The picture is filtered (bilinear), and edge
// pixels that a fractional origin covers partly are covered in proportion.
png::Image fit(const png::Image& thumbnail, std::uint32_t side);

// Between straight and premultiplied alpha, in place. Unpremultiplying makes every fully
// transparent pixel (0, 0, 0, 0), so equal pictures give equal bytes.
void premultiply(png::Image& bitmap) noexcept;
void unpremultiply(png::Image& bitmap) noexcept;

}  // namespace vidoduro::AppIconCanvas
