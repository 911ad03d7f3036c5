/*
 * Passes an image's size and pixels to the PNG codec and returns its answer.
 */
#include "Platform/ScreenCapture/ScreenCapture.hpp"
#include "VidoDuro/Support/Png.hpp"

namespace platform {

std::optional<vidoduro::Bytes> encodePng(const Image& image) {
  return vidoduro::png::encodeRgba(image.width, image.height, image.rgba);
}

}  // namespace platform
