#include "VidoDuro/Exchange/AppIconImageCodec.hpp"

namespace vidoduro::AppIconImageCodec {

std::optional<png::Image> decodeStoredPNG(const Bytes& bytes) {
  if (bytes.empty() || bytes.size() > maxOutputBytes) return std::nullopt;
  const auto declared = png::header(bytes);
  if (!declared || declared->width != declared->height ||
      (declared->width != dockSide && declared->width != largeSide)) {
    return std::nullopt;
  }
  auto image = png::decodeRgba(bytes, maxBitmapSide, maxBitmapPixels);
  if (!image || image->width != declared->width || image->height != declared->height)
    return std::nullopt;
  // The canvas holds premultiplied alpha: draw the decoded pixels onto it.
  for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
    const unsigned alpha = image->rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      image->rgba[i + c] = static_cast<std::uint8_t>((image->rgba[i + c] * alpha + 127) / 255);
  }
  return image;
}

}  // namespace vidoduro::AppIconImageCodec
