#include "VidoDuro/Support/Png.hpp"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace vidoduro::png {
namespace {

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// No single chunk of a document we accept comes near this; the cache bounds ancillary chunks.
constexpr std::size_t chunkLimit = 8 * 1024 * 1024;

Context decoderOf(std::span<const std::uint8_t> bytes) {
  Context ctx(nullptr, &spng_ctx_free);
  if (bytes.size() < sizeof signature ||
      std::memcmp(bytes.data(), signature, sizeof signature) != 0)
    return ctx;
  ctx.reset(spng_ctx_new(0));
  if (!ctx) return ctx;
  if (spng_set_chunk_limits(ctx.get(), chunkLimit, chunkLimit) != 0 ||
      spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) {
    ctx.reset();
  }
  return ctx;
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The PNG without its eXIf chunks, or none when it has none. The library refuses a whole file
// over a malformed EXIF block, which is metadata we read ourselves and ignore when damaged. The
// walk follows the chunk lengths; where the layout breaks off, the rest is kept as it is for the
// decoder to judge.
std::optional<Bytes> withoutExif(std::span<const std::uint8_t> bytes) {
  std::vector<std::pair<std::size_t, std::size_t>> drop;  // offset, length of each eXIf chunk
  std::size_t at = sizeof signature;
  while (bytes.size() - at >= 12) {
    const std::uint32_t length = be32(bytes.data() + at);
    if (length > bytes.size() - at - 12) break;
    const std::string_view name(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    if (name == "eXIf") drop.emplace_back(at, std::size_t{length} + 12);
    if (name == "IEND") break;
    at += std::size_t{length} + 12;
  }
  if (drop.empty()) return std::nullopt;
  Bytes out;
  out.reserve(bytes.size());
  std::size_t from = 0;
  for (const auto& [offset, length] : drop) {
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    from = offset + length;
  }
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
  return out;
}

}  // namespace

std::optional<Bytes> encodeRgba(std::uint32_t width, std::uint32_t height,
                                std::span<const std::uint8_t> rgba) {
  if (width == 0 || height == 0) return std::nullopt;
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (rgba.size() != expected) return std::nullopt;

  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
  if (!ctx) return std::nullopt;
  if (spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0) return std::nullopt;
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) !=
      0) {
    return std::nullopt;
  }
  std::size_t size = 0;
  int error = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &size, &error);
  if (!buffer || error != 0) return std::nullopt;
  std::unique_ptr<void, decltype(&std::free)> owned(buffer, &std::free);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  return Bytes(bytes, bytes + size);
}

std::optional<Header> header(std::span<const std::uint8_t> bytes) {
  Context ctx = decoderOf(bytes);
  if (!ctx) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  return Header{ihdr.width, ihdr.height};
}

std::optional<Image> decodeRgba(std::span<const std::uint8_t> bytes, std::uint32_t maximumSide,
                                std::uint64_t maximumPixels) {
  if (bytes.size() < sizeof signature ||
      std::memcmp(bytes.data(), signature, sizeof signature) != 0)
    return std::nullopt;
  const std::optional<Bytes> stripped = withoutExif(bytes);
  if (stripped) bytes = *stripped;
  Context ctx = decoderOf(bytes);
  if (!ctx) return std::nullopt;
  if (maximumSide == 0 || spng_set_image_limits(ctx.get(), maximumSide, maximumSide) != 0)
    return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  if (ihdr.width == 0 || ihdr.height == 0 || ihdr.width > maximumSide ||
      ihdr.height > maximumSide || std::uint64_t{ihdr.width} * ihdr.height > maximumPixels) {
    return std::nullopt;
  }
  std::size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0 ||
      size != std::uint64_t{ihdr.width} * ihdr.height * 4) {
    return std::nullopt;
  }
  Image image{ihdr.width, ihdr.height, Bytes(size)};
  if (spng_decode_image(ctx.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
    return std::nullopt;
  // The image can be complete before the last IDAT chunk is: reading on to IEND checks its CRC
  // and the chunks after it, so a damaged or cut-off file is never taken as whole.
  if (spng_decode_chunks(ctx.get()) != 0) return std::nullopt;
  return image;
}

std::optional<std::span<const std::uint8_t>> chunkBeforeImageData(
    std::span<const std::uint8_t> bytes, std::string_view type) {
  if (type.size() != 4 || bytes.size() < sizeof signature ||
      std::memcmp(bytes.data(), signature, sizeof signature) != 0) {
    return std::nullopt;
  }
  std::size_t at = sizeof signature;
  // Each chunk: 4-byte big-endian length, 4-byte type, data, 4-byte CRC.
  while (bytes.size() - at >= 12) {
    const std::uint32_t length = std::uint32_t{bytes[at]} << 24 |
                                 std::uint32_t{bytes[at + 1]} << 16 |
                                 std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    const std::string_view name(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    if (name == "IDAT" || name == "IEND") return std::nullopt;
    if (length > bytes.size() - at - 12) return std::nullopt;
    if (name == type) return bytes.subspan(at + 8, length);
    at += std::size_t{length} + 12;
  }
  return std::nullopt;
}

}  // namespace vidoduro::png
