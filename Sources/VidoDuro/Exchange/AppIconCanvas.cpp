/*
 * Scales a decoded picture down to a thumbnail, turns it upright and draws it centred on a square
 * canvas. The thumbnail step works on straight alpha, whereas the canvas comes out premultiplied,
 * so a caller that needs straight alpha must convert it afterwards. Pixel buffers are indexed as
 * tightly packed rows of four bytes per pixel. The functions share no state; the two alpha
 * conversions alter the bitmap they are given, and the others return new values.
 */
#include "VidoDuro/Exchange/AppIconCanvas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace vidoduro::AppIconCanvas {

bool backingHolds(const png::Image& bitmap, std::uint32_t maximumSide,
                  std::uint64_t maximumPixels) noexcept {
  if (bitmap.width < 1 || bitmap.height < 1 || bitmap.width > maximumSide ||
      bitmap.height > maximumSide)
    return false;
  // Widening one side first makes the product 64-bit; two 32-bit sides could overflow otherwise.
  const std::uint64_t pixels = std::uint64_t{bitmap.width} * bitmap.height;
  // Dividing the byte count, rather than multiplying the pixels by 4, avoids overflow when the
  // caller passes very large limits.
  return pixels <= maximumPixels && bitmap.rgba.size() / 4 >= pixels;
}

png::Header thumbnailSize(std::uint32_t width, std::uint32_t height, std::uint32_t side) noexcept {
  const std::uint32_t longer = std::max(width, height);
  if (longer <= side) return {width, height};
  const std::uint32_t shorter = std::min(width, height);
  // The floor of 1 matters for thin pictures: 1000 x 3 at side 128 gives 0.384, which rounds to 0
  // and is raised to 1.
  const auto scaled = static_cast<std::uint32_t>(
      std::max(1.0, std::round(static_cast<double>(shorter) * side / longer)));
  return width >= height ? png::Header{side, scaled} : png::Header{scaled, side};
}

namespace {

// The stored pixel shown at (x, y) of the upright picture, for a stored picture of sw x sh.
std::size_t storedIndex(std::uint16_t orientation, std::uint32_t x, std::uint32_t y,
                        std::uint32_t sw, std::uint32_t sh) {
  // The mapping runs backwards, from upright to stored position, so that each output pixel is
  // filled exactly once.
  std::uint32_t sx = x, sy = y;
  switch (orientation) {
    case 2:  // mirrored left to right
      sx = sw - 1 - x;
      break;
    case 3:  // turned half way
      sx = sw - 1 - x;
      sy = sh - 1 - y;
      break;
    case 4:  // mirrored top to bottom
      sy = sh - 1 - y;
      break;
    case 5:  // transposed
      sx = y;
      sy = x;
      break;
    // Example: upright (0, 0) reads stored (0, sh - 1), so the bottom left corner moves to the top
    // left.
    case 6:  // to be turned clockwise
      sx = y;
      sy = sh - 1 - x;
      break;
    case 7:  // transversed
      sx = sw - 1 - y;
      sy = sh - 1 - x;
      break;
    case 8:  // to be turned anticlockwise
      sx = sw - 1 - y;
      sy = x;
      break;
    default:
      break;
  }
  return (std::size_t{sy} * sw + sx) * 4;
}

png::Image upright(const png::Image& stored, std::uint16_t orientation) {
  // Orientation 1 and values outside the range give an unturned copy.
  if (orientation < 2 || orientation > 8) return stored;
  // Orientations 5 to 8 exchange the axes, so a 128 x 43 picture becomes 43 x 128.
  const bool swaps = orientation >= 5;
  png::Image out{swaps ? stored.height : stored.width, swaps ? stored.width : stored.height, {}};
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x, at += 4) {
      const std::size_t from = storedIndex(orientation, x, y, stored.width, stored.height);
      std::copy_n(stored.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  out.rgba.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return out;
}

// The overlap of pixel [i, i + 1) with the drawn span [origin, origin + length).
double coverage(std::uint32_t i, double origin, double length) {
  // With origin 42.5 and length 43, pixels 42 and 85 are half covered and those between fully;
  // pixels outside the span give 0 instead of a negative overlap.
  return std::max(0.0, std::min(i + 1.0, origin + length) - std::max<double>(i, origin));
}

}  // namespace

std::optional<png::Image> thumbnail(const png::Image& decoded, std::uint16_t orientation,
                                    std::uint32_t side) {
  // The limits are at their maximum here, so this tests only for empty sides and missing pixel
  // bytes.
  if (!backingHolds(decoded, UINT32_MAX, UINT64_MAX)) return std::nullopt;
  const png::Header size = thumbnailSize(decoded.width, decoded.height, side);
  png::Image scaled;
  if (size.width == decoded.width && size.height == decoded.height) {
    scaled = decoded;
  } else {
    scaled = png::Image{size.width, size.height, Bytes(std::size_t{size.width} * size.height * 4)};
    // sRGB-aware, with channel 3 as alpha so that colour under transparency does not bleed.
    // Reductions of 2x and more average whole areas (box filter): no ringing, and a cost that
    // grows with the ratio far more slowly than the default filter's wider kernel.
    const bool large = decoded.width >= 2 * size.width && decoded.height >= 2 * size.height;
    // The zero strides mean tightly packed rows, and a result of 1 means success.
    if (stbir_resize_uint8_generic(
            decoded.rgba.data(), static_cast<int>(decoded.width), static_cast<int>(decoded.height),
            0, scaled.rgba.data(), static_cast<int>(size.width), static_cast<int>(size.height), 0,
            4, 3, 0, STBIR_EDGE_CLAMP, large ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT,
            STBIR_COLORSPACE_SRGB, nullptr) != 1) {
      return std::nullopt;
    }
  }
  // Turning after scaling moves fewer pixels, and the size stays right because the longer side is
  // limited whichever axis it lies on.
  return upright(scaled, orientation);
}

png::Image fit(const png::Image& thumbnail, std::uint32_t side) {
  const double w = thumbnail.width, h = thumbnail.height;
  // The smaller ratio makes the whole picture fit: 128 x 43 at side 128 gives scale 1 and a
  // vertical origin of 42.5.
  const double scale = std::min(side / w, side / h);
  const double drawnW = w * scale, drawnH = h * scale;
  const double originX = (side - drawnW) * 0.5, originY = (side - drawnH) * 0.5;

  // Premultiplied source samples, so that filtering never mixes in the colour of clear pixels.
  std::vector<float> source(thumbnail.rgba.size());
  for (std::size_t i = 0; i + 3 < thumbnail.rgba.size(); i += 4) {
    const float alpha = thumbnail.rgba[i + 3] / 255.0f;
    for (std::size_t c = 0; c < 3; ++c) source[i + c] = thumbnail.rgba[i + c] * alpha;
    source[i + 3] = thumbnail.rgba[i + 3];
  }
  const auto sample = [&](std::uint32_t x, std::uint32_t y, std::size_t c) {
    return source[(std::size_t{y} * thumbnail.width + x) * 4 + c];
  };

  // The zero fill matters, since pixels outside the drawn span are skipped below and must stay
  // transparent.
  png::Image canvas{side, side, Bytes(std::size_t{side} * side * 4, 0)};
  for (std::uint32_t y = 0; y < side; ++y) {
    const double coverY = coverage(y, originY, drawnH);
    if (coverY <= 0) continue;
    // Maps the pixel's centre back to source rows and clamps at the edges. At scale 2 with origin
    // 0, y = 3 gives 1.25: three quarters of row 1 and one quarter of row 2.
    const double v = std::clamp((y + 0.5 - originY) / scale - 0.5, 0.0, h - 1);
    const auto y0 = static_cast<std::uint32_t>(v);
    // On the last row both neighbours are the same, which keeps the read inside the source.
    const std::uint32_t y1 = std::min(y0 + 1, thumbnail.height - 1);
    const double fy = v - y0;
    for (std::uint32_t x = 0; x < side; ++x) {
      const double cover = coverage(x, originX, drawnW) * coverY;
      if (cover <= 0) continue;
      const double u = std::clamp((x + 0.5 - originX) / scale - 0.5, 0.0, w - 1);
      const auto x0 = static_cast<std::uint32_t>(u);
      const std::uint32_t x1 = std::min(x0 + 1, thumbnail.width - 1);
      const double fx = u - x0;
      std::uint8_t* out = &canvas.rgba[(std::size_t{y} * side + x) * 4];
      for (std::size_t c = 0; c < 4; ++c) {
        const double top = sample(x0, y0, c) * (1 - fx) + sample(x1, y0, c) * fx;
        const double bottom = sample(x0, y1, c) * (1 - fx) + sample(x1, y1, c) * fx;
        // Coverage scales colour and alpha alike, so a partly covered edge pixel stays correctly
        // premultiplied.
        const double value = (top * (1 - fy) + bottom * fy) * cover;
        out[c] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
      }
    }
  }
  return canvas;
}

void premultiply(png::Image& bitmap) noexcept {
  for (std::size_t i = 0; i + 3 < bitmap.rgba.size(); i += 4) {
    const unsigned alpha = bitmap.rgba[i + 3];
    // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255, which is 100.
    for (std::size_t c = 0; c < 3; ++c)
      bitmap.rgba[i + c] = static_cast<std::uint8_t>((bitmap.rgba[i + c] * alpha + 127) / 255);
  }
}

void unpremultiply(png::Image& bitmap) noexcept {
  for (std::size_t i = 0; i + 3 < bitmap.rgba.size(); i += 4) {
    const unsigned alpha = bitmap.rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      // Zero alpha is handled first to avoid dividing by zero. The cap stops a colour above its
      // alpha from wrapping: 101 at alpha 100 gives 258, stored as 255.
      bitmap.rgba[i + c] = alpha == 0 ? 0
                                      : static_cast<std::uint8_t>(std::min(
                                            255u, (bitmap.rgba[i + c] * 255u + alpha / 2) / alpha));
    }
  }
}

}  // namespace vidoduro::AppIconCanvas
