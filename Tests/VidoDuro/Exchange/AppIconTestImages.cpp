/*
 * Builds PNG and JPEG bytes for tests in three ways: encoding a colour pattern, assembling a PNG
 * from chunks with zlib, and editing a finished file. The PNG builders and edits share chunk(),
 * which works out length and CRC, so a changed file still has matching checksums. The JPEG edits
 * go through withSegment() or patch the frame header in place. The edit functions work at fixed
 * offsets and therefore need an input that starts with a complete signature and header.
 */
#include "AppIconTestImages.hpp"

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "VidoDuro/Support/Png.hpp"

namespace vidoduro::testimages {
namespace {

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) out.push_back(b);
}

// Big-endian, the byte order of PNG: 258 becomes 00 00 01 02.
void put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put16(Bytes& out, std::uint16_t v, bool bigEndian) {
  if (bigEndian) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  } else {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
}

// For TIFF data, where the byte order is chosen per file: 8 becomes 00 00 00 08 or 08 00 00 00.
void put32(Bytes& out, std::uint32_t v, bool bigEndian) {
  if (bigEndian) return put32(out, v);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

Pattern solid(Rgba colour) {
  return [colour](std::uint32_t, std::uint32_t) { return colour; };
}

Pattern quadrants(std::uint32_t width, std::uint32_t height) {
  return [width, height](std::uint32_t x, std::uint32_t y) -> Rgba {
    // Halves round down, so with width 5 columns 0 and 1 are left and 2 to 4 are right. At 1 x 1
    // the only pixel counts as bottom right and is white.
    const bool right = x >= width / 2, bottom = y >= height / 2;
    if (!bottom) return right ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
    return right ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 255, 255};
  };
}

Bytes pngImage(std::uint32_t width, std::uint32_t height, const Pattern& pattern) {
  Bytes rgba;
  rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba c = pattern(x, y);
      append(rgba, {c.r, c.g, c.b, c.a});
    }
  }
  auto encoded = png::encodeRgba(width, height, rgba);
  if (!encoded) throw std::runtime_error("test PNG not encoded");
  return *encoded;
}

// The type must have four characters: all of them are written, but the CRC reads exactly four.
Bytes chunk(std::string_view type, const Bytes& data) {
  Bytes out;
  // The 12 extra bytes are length, type and CRC at four bytes each. The length field counts the
  // data only.
  out.reserve(data.size() + 12);
  put32(out, static_cast<std::uint32_t>(data.size()));
  for (const char c : type) out.push_back(static_cast<std::uint8_t>(c));
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  // An empty vector may return a null pointer, and zlib's crc32 answers null with its start value,
  // which would discard the CRC of the type. An empty IEND depends on this check.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  put32(out, static_cast<std::uint32_t>(crc));
  return out;
}

Bytes zlibOfZeros(std::size_t count) {
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("zlib");
  // One block of at most 1 MiB is fed again and again, so memory stays small whatever the count.
  const Bytes zeros(std::min<std::size_t>(count, 1u << 20), 0);
  Bytes packed, out(1u << 16);
  std::size_t left = count;
  // Runs at least once, so a count of 0 still yields a complete, empty stream. For 2.5 MiB the
  // pieces are 1, 1 and 0.5 MiB, and only the last is sent with Z_FINISH.
  do {
    const std::size_t piece = std::min(left, zeros.size());
    left -= piece;
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(piece);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer means deflate may hold more, so it is called again until space is left
    // over. Only then has the piece been used up and may next_in be replaced.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      packed.insert(packed.end(), out.data(), z.next_out);
    } while (z.avail_out == 0);
  } while (left > 0);
  deflateEnd(&z);
  return packed;
}

Bytes rawPng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType,
             std::uint8_t bitDepth, std::uint8_t interlace, std::uint8_t value) {
  // Type 2 is RGB, 4 is grey with alpha, 6 is RGBA; grey (0) and palette (3) have one channel.
  const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  // Rows are padded to whole bytes: ten 1-bit grey pixels take (10 + 7) / 8 = 2 bytes.
  const std::uint64_t rowBytes = (std::uint64_t{width} * channels * bitDepth + 7) / 8;
  // Both interlaced and plain images are filled with one value, so the scanlines of every Adam7
  // pass can be over-provided: extra bytes after the image data are ignored by decoders.
  const std::uint64_t raw = (rowBytes + 1) * height * (interlace ? 2 : 1) + (interlace ? 64 : 0);
  Bytes scan(raw, value);
  // Each scanline starts with its filter type, which must be 0 here because the fill value would
  // be read as a filter. For 2 x 2 RGBA8 a line is 1 + 8 bytes, so offsets 0 and 9 are cleared.
  // Interlaced passes have other line lengths and are handled below.
  for (std::uint64_t at = 0; at < raw && !interlace; at += rowBytes + 1) scan[at] = 0;
  if (interlace) std::memset(scan.data(), 0, scan.size());  // filter 0 and value 0 everywhere
  uLongf packedSize = compressBound(static_cast<uLong>(scan.size()));
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, scan.data(), static_cast<uLong>(scan.size()), 6) !=
      Z_OK)
    throw std::runtime_error("zlib");
  // compress2 has replaced the upper bound in packedSize with the real length.
  packed.resize(packedSize);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  put32(ihdr, width);
  put32(ihdr, height);
  append(ihdr, {bitDepth, colourType, 0, 0, interlace});
  // PLTE has to come before IDAT. For other colour types its place holds an empty vector, which
  // adds nothing to the output.
  const Bytes parts[] = {chunk("IHDR", ihdr),
                         colourType == 3 ? chunk("PLTE", {200, 40, 40}) : Bytes{},
                         chunk("IDAT", packed), chunk("IEND", {})};
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Insertion is always directly after IHDR, so of two chunks added in turn the later one comes
// first in the file.
Bytes withChunk(const Bytes& png, std::string_view type, const Bytes& data) {
  const Bytes piece = chunk(type, data);
  Bytes out = png;
  out.insert(out.begin() + 33, piece.begin(), piece.end());  // signature 8 + IHDR chunk 25
  return out;
}

Bytes pngWithDeclaredSize(const Bytes& png, std::uint32_t width, std::uint32_t height) {
  // The 13 data bytes of IHDR start at 16, after the signature (8), length (4) and type (4). Bytes
  // 8 to 12, such as depth and colour type, are kept.
  Bytes ihdr(png.begin() + 16, png.begin() + 29);
  ihdr[0] = static_cast<std::uint8_t>(width >> 24);
  ihdr[1] = static_cast<std::uint8_t>(width >> 16);
  ihdr[2] = static_cast<std::uint8_t>(width >> 8);
  ihdr[3] = static_cast<std::uint8_t>(width);
  ihdr[4] = static_cast<std::uint8_t>(height >> 24);
  ihdr[5] = static_cast<std::uint8_t>(height >> 16);
  ihdr[6] = static_cast<std::uint8_t>(height >> 8);
  ihdr[7] = static_cast<std::uint8_t>(height);
  const Bytes piece = chunk("IHDR", ihdr);
  Bytes out = png;
  // The new chunk is 25 bytes like the old one, so it overwrites in place and nothing behind it
  // moves.
  std::copy(piece.begin(), piece.end(), out.begin() + 8);
  return out;
}

Bytes jpegImage(std::uint32_t width, std::uint32_t height, const Pattern& pattern, JpegKind kind,
                int quality) {
  std::unique_ptr<void, decltype(&tjDestroy)> handle(tjInitCompress(), &tjDestroy);
  if (!handle) throw std::runtime_error("tjInitCompress");
  const bool cmyk = kind == JpegKind::cmyk;
  Bytes pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba c = pattern(x, y);
      // CMYK is the plain complement with K at 0: red (255, 0, 0) becomes 0, 255, 255, 0. Alpha is
      // dropped for every kind.
      if (cmyk)
        append(pixels, {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
                        static_cast<std::uint8_t>(255 - c.b), 0});
      else
        append(pixels, {c.r, c.g, c.b});
    }
  }
  // A null buffer with size 0 makes TurboJPEG allocate the output, which has to be released with
  // tjFree once it is copied.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The grey kind is also fed RGB pixels; TJSAMP_GRAY makes the compressor leave out the colour
  // components.
  const int subsampling = kind == JpegKind::grey ? TJSAMP_GRAY : TJSAMP_444;
  const int flags = kind == JpegKind::progressive ? TJFLAG_PROGRESSIVE : 0;
  if (tjCompress2(handle.get(), pixels.data(), static_cast<int>(width), 0, static_cast<int>(height),
                  cmyk ? TJPF_CMYK : TJPF_RGB, &out, &size, subsampling, quality, flags) != 0)
    throw std::runtime_error(tjGetErrorStr2(handle.get()));
  Bytes result(out, out + size);
  tjFree(out);
  return result;
}

Bytes exifTiff(std::uint16_t orientation, bool bigEndian) {
  Bytes tiff;
  if (bigEndian)
    append(tiff, {'M', 'M', 0, 42});
  else
    append(tiff, {'I', 'I', 42, 0});
  put32(tiff, 8, bigEndian);            // offset of IFD0
  put16(tiff, 1, bigEndian);            // one entry
  put16(tiff, 0x0112, bigEndian);       // orientation
  put16(tiff, 3, bigEndian);            // SHORT
  put32(tiff, 1, bigEndian);            // one value
  put16(tiff, orientation, bigEndian);  // value, left-justified in the 4-byte field
  // Fills the rest of the value field, so orientation 6 in big-endian order reads 00 06 00 00. The
  // whole block is 26 bytes.
  put16(tiff, 0, bigEndian);
  put32(tiff, 0, bigEndian);  // no next IFD
  return tiff;
}

Bytes withSegment(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload) {
  Bytes segment = {0xFF, marker};
  // The length counts its own two bytes but not the marker, and JPEG stores it big-endian whatever
  // order the payload uses. The payload may therefore have at most 65533 bytes.
  put16(segment, static_cast<std::uint16_t>(payload.size() + 2), true);
  segment.insert(segment.end(), payload.begin(), payload.end());
  Bytes out = jpeg;
  out.insert(out.begin() + 2, segment.begin(), segment.end());
  return out;
}

Bytes withExifOrientation(const Bytes& jpeg, std::uint16_t orientation, bool bigEndian) {
  Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiff = exifTiff(orientation, bigEndian);
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return withSegment(jpeg, 0xE1, payload);
}

Bytes jpegWithDeclaredSize(const Bytes& jpeg, std::uint16_t width, std::uint16_t height) {
  Bytes out = jpeg;
  // Walks the segments from just after SOI. The bound keeps the highest offset used, at + 8,
  // inside the data.
  for (std::size_t at = 2; at + 9 < out.size();) {
    if (out[at] != 0xFF) break;
    const std::uint8_t marker = out[at + 1];
    const std::size_t length = std::size_t{out[at + 2]} << 8 | out[at + 3];
    // SOF0, SOF1 and SOF2 cover baseline, extended and progressive frames. Behind marker, length
    // and one precision byte the height comes before the width.
    if (marker >= 0xC0 && marker <= 0xC2) {
      out[at + 5] = static_cast<std::uint8_t>(height >> 8);
      out[at + 6] = static_cast<std::uint8_t>(height);
      out[at + 7] = static_cast<std::uint8_t>(width >> 8);
      out[at + 8] = static_cast<std::uint8_t>(width);
      return out;
    }
    // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by one
    // at 20.
    at += 2 + length;
  }
  throw std::runtime_error("no SOF");
}

}  // namespace vidoduro::testimages
