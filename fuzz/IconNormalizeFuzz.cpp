// Normalises arbitrary bytes into a stored app icon; the first byte picks the dock size. The codec
// refuses with an AppIconImageError and nothing else, and what it makes is always a stored icon of
// the size asked for, within the output limit.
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
  if (size == 0) return 0;
  const bool dockSize = (data[0] & 1) != 0;
  try {
    const vidoduro::Bytes stored = codec::normalize(std::span(data + 1, size - 1), dockSize);
    check(stored.size() <= codec::maxOutputBytes);
    const auto image = codec::decodeStoredPNG(stored);
    check(image.has_value());
    check(image->width == (dockSize ? codec::dockSide : codec::largeSide));
    check(image->height == image->width);
  } catch (const vidoduro::AppIconImageError&) {
  }
  return 0;
}
