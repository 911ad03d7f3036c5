// Decodes arbitrary bytes as a stored app icon: never throws, and what it accepts is a square
// bitmap of a stored side on the premultiplied canvas (no colour above its alpha).
#include <cstddef>
#include <cstdint>
#include <span>

#include "VidoDuro/Exchange/AppIconImageCodec.hpp"

namespace {
void check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace codec = vidoduro::AppIconImageCodec;
  const auto image = codec::decodeStoredPNG(std::span(data, size));
  if (!image) return 0;
  check(image->width == codec::dockSide || image->width == codec::largeSide);
  check(image->height == image->width);
  check(image->rgba.size() == std::size_t{image->width} * image->height * 4);
  for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) check(image->rgba[i + c] <= image->rgba[i + 3]);
  }
  return 0;
}
