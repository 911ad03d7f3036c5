/*
 * Turns picture bytes into a square PNG and reads such a PNG back into a premultiplied bitmap.
 * Encoding goes through sniffing, the declared size, decoding, a thumbnail and the canvas, and
 * each stage must pass before the next one runs. Both directions read the declared size before
 * decoding, then require the decoded bitmap to match it. Encoding reports failure by throwing,
 * decoding by returning nothing.
 */
#include "VidoDuro/Exchange/AppIconImageCodec.hpp"

#include <new>

#include "VidoDuro/Exchange/AppIconCanvas.hpp"
#include "VidoDuro/Exchange/AppIconImageSource.hpp"

namespace vidoduro {

AppIconImageError::AppIconImageError(Case kind) : Error(std::string(caseName(kind))), kind(kind) {}

namespace AppIconImageCodec {

Bytes normalize(std::span<const std::uint8_t> source, bool dockSize,
                std::size_t maximumOutputBytes) {
  using Case = AppIconImageError::Case;
  using AppIconImageSource::Format;
  const std::uint32_t side = dockSize ? dockSide : largeSide;
  if (source.empty()) throw AppIconImageError(Case::emptySource);
  if (source.size() > maxSourceBytes) throw AppIconImageError(Case::sourceTooLarge);

  const Format format = AppIconImageSource::sniff(source);
  if (format == Format::unknown) throw AppIconImageError(Case::invalidImage);
  if (format == Format::unsupported) throw AppIconImageError(Case::unsupportedFormat);

  const auto declared = AppIconImageSource::declaredSize(format, source);
  // The area needs its own test: 8192 x 8192 passes both side limits but has 67,108,864 pixels.
  if (!declared || declared->width < 1 || declared->height < 1 || declared->width > maxSourceSide ||
      declared->height > maxSourceSide ||
      std::uint64_t{declared->width} * declared->height > maxSourcePixels) {
    throw AppIconImageError(Case::sourceDimensions);
  }

  std::optional<png::Image> thumbnail;
  {
    const auto decoded = AppIconImageSource::decode(format, source, maxSourceSide, maxSourcePixels);
    // The header and the decoder must agree, as the limits above were tested on the declared size
    // only.
    if (!decoded || decoded->width != declared->width || decoded->height != declared->height ||
        !AppIconCanvas::backingHolds(*decoded, maxSourceSide, maxSourcePixels)) {
      throw AppIconImageError(Case::invalidImage);
    }
    thumbnail =
        AppIconCanvas::thumbnail(*decoded, AppIconImageSource::orientation(format, source), side);
  }  // the full-size bitmap is released here
  if (!thumbnail || thumbnail->width > side || thumbnail->height > side ||
      !AppIconCanvas::backingHolds(*thumbnail, maxBitmapSide, maxBitmapPixels)) {
    throw AppIconImageError(Case::invalidImage);
  }

  png::Image canvas = AppIconCanvas::fit(*thumbnail, side);
  // `fit` returns premultiplied colour while PNG stores straight alpha, so this must come before
  // encoding.
  AppIconCanvas::unpremultiply(canvas);
  auto encoded = png::encodeRgba(canvas.width, canvas.height, canvas.rgba);
  if (!encoded) throw AppIconImageError(Case::encodingFailed);
  if (encoded->size() > maximumOutputBytes) throw AppIconImageError(Case::outputTooLarge);
  // Moves the bytes out of the optional instead of copying them.
  return std::move(*encoded);
}

std::optional<png::Image> decodeStoredPNG(std::span<const std::uint8_t> bytes) noexcept {
  try {
    if (bytes.empty() || bytes.size() > maxOutputBytes) return std::nullopt;
    const auto declared = png::header(bytes);
    // Only the two stored sizes pass, so other sizes cost no pixel decoding.
    if (!declared || declared->width != declared->height ||
        (declared->width != dockSide && declared->width != largeSide)) {
      return std::nullopt;
    }
    auto image = png::decodeRgba(bytes, maxBitmapSide, maxBitmapPixels);
    if (!image || image->width != declared->width || image->height != declared->height ||
        !AppIconCanvas::backingHolds(*image, maxBitmapSide, maxBitmapPixels)) {
      return std::nullopt;
    }
    // The result is a fresh rendering on the premultiplied canvas, never the decoded bitmap.
    AppIconCanvas::premultiply(*image);
    return image;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace AppIconImageCodec

}  // namespace vidoduro
