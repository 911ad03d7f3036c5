// Normalising a 1024 x 1024 photo-like PNG and JPEG into a stored app icon (128 and 512 pixels),
// each against a bare decode of the same bytes to RGBA8 in the same run.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <turbojpeg.h>

#include <cmath>
#include <memory>

#include "AppIconTestImages.hpp"
#include "BenchRatios.hpp"
#include "VidoDuro/Exchange/AppIconImageCodec.hpp"

namespace {

using namespace vidoduro;

// Smooth colour fields with a little deterministic grain, so neither codec has it easy.
testimages::Rgba photo(std::uint32_t x, std::uint32_t y) {
  // The product wraps modulo 2^32 and the shift keeps its top four bits, so grain is 0 to 15: (0,
  // 0) gives 0 and (1, 0) gives 9.
  const std::uint32_t grain = (x * 2654435761u ^ y * 40503u) >> 28;
  // The wave spans 20 to 200 and grain lifts the top to 215, so the cast to a byte can't wrap. At
  // (0, 0) with phase 0 the sine is 0 and the value is 110.
  const auto channel = [&](double phase) {
    return static_cast<std::uint8_t>(
        std::lround(110 + 90 * std::sin(x / 97.0 + phase) * std::cos(y / 131.0 - phase) + grain));
  };
  return {channel(0), channel(1.7), channel(3.1), 255};
}

// Encoded on the first call and kept for the process, so the bare decode and normalizePng read
// identical bytes.
const Bytes& png1024() {
  static const Bytes bytes = testimages::pngImage(1024, 1024, photo);
  return bytes;
}

const Bytes& jpeg1024() {
  static const Bytes bytes = testimages::jpegImage(1024, 1024, photo);
  return bytes;
}

void barePngDecode(benchmark::State& state) {
  const Bytes& bytes = png1024();
  for (auto _ : state) {
    // An spng context decodes a single image, so a new one is made per pass and its setup and
    // release are part of the baseline.
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), &spng_ctx_free);
    spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    std::size_t size = 0;
    spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    Bytes out(size);
    if (spng_decode_image(ctx.get(), out.data(), size, SPNG_FMT_RGBA8, 0) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
}

void bareJpegDecode(benchmark::State& state) {
  const Bytes& bytes = jpeg1024();
  // A TurboJPEG handle can be reused, so unlike the PNG context it is created once, outside the
  // timed loop.
  std::unique_ptr<void, decltype(&tjDestroy)> handle(tjInitDecompress(), &tjDestroy);
  for (auto _ : state) {
    Bytes out(std::size_t{1024} * 1024 * 4);
    // The pitch of 0 means tightly packed rows, here 1024 * 4 = 4096 bytes, which is what the
    // buffer size assumes.
    if (tjDecompress2(handle.get(), bytes.data(), bytes.size(), out.data(), 1024, 0, 1024,
                      TJPF_RGBA, 0) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
}

void normalizePng(benchmark::State& state) {
  const bool dockSize = state.range(0) == 128;
  for (auto _ : state) benchmark::DoNotOptimize(AppIconImageCodec::normalize(png1024(), dockSize));
}

void normalizeJpeg(benchmark::State& state) {
  const bool dockSize = state.range(0) == 128;
  for (auto _ : state) benchmark::DoNotOptimize(AppIconImageCodec::normalize(jpeg1024(), dockSize));
}

// Registered ahead of normalizePng, so in a full run this builds the cached PNG before
// normalizePng asks for it inside its timed loop.
BENCHMARK(barePngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(normalizePng)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(bareJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(normalizeJpeg)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Names must match the registered ones, including the "/128" or "/512" that Arg appends.
  return vdbench::runWithRatios(argc, argv,
                                {{"normalizePng/128", "barePngDecode"},
                                 {"normalizePng/512", "barePngDecode"},
                                 {"normalizeJpeg/128", "bareJpegDecode"},
                                 {"normalizeJpeg/512", "bareJpegDecode"}});
}
