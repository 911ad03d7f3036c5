// Dock placement: 64 docks of 300 tiles each (the largest document), and the cost per tile as a
// dock grows from 100 to 300 to 1,000 tiles. Placement should grow linearly with the tiles: the
// program prints the per-tile cost ratios against 100 tiles and fails when one exceeds 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchRatios.hpp"
#include "VidoDuro/Displays/DockPlacement.hpp"

namespace {

using namespace vidoduro;

// The arguments of one DockPlacement::compute call. `slots` and `pinned` run in parallel, one
// entry per tile, and docks() fills the fields by position, so their order matters.
struct DockInput {
  DockEdge edge;
  DockAlignment alignment;
  std::vector<TileSlot> slots;
  std::vector<bool> pinned;
  DockMetrics metrics;
  std::optional<double> magnified;
  std::optional<DockGeometry::TabStripMetrics> tabStrip;
  std::optional<DockFloat> floating;
};

// Tiles as a document holds them: mostly apps, a separator now and then, a spacer or two.
std::vector<TileSlot> tiles(int count, int seed) {
  std::vector<TileSlot> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // 7 and 23 share no factor, so any 23 consecutive tiles hold one separator, one small spacer,
    // one large spacer and 20 icons. With seed 0 these fall at tiles 0, 4 and 18; another seed
    // shifts them.
    const int k = (i * 7 + seed) % 23;
    out.push_back(k == 0    ? TileSlot::separator
                  : k == 5  ? TileSlot::smallSpacer
                  : k == 11 ? TileSlot::largeSpacer
                            : TileSlot::icon);
  }
  // Seeds 1, 5, 9 and so on swap the middle tile for a flexible spacer, tile 150 of 300. This
  // needs a count of at least 1.
  if (seed % 4 == 1) out[static_cast<std::size_t>(count / 2)] = TileSlot::flexibleSpacer;
  return out;
}

std::vector<DockInput> docks(int count, int tilesPerDock) {
  std::vector<DockInput> out;
  for (int i = 0; i < count; ++i) {
    // The options repeat with different periods, so docks differ yet every run builds the same
    // ones. Edge and alignment together take 12 docks to go through their combinations. Dock 6,
    // for example, gets edge 2, alignment 0, a magnified value of 96 and a tab strip, but no
    // floating position.
    DockInput d{
        allCases<DockEdge>()[static_cast<std::size_t>(i % 4)],
        allCases<DockAlignment>()[static_cast<std::size_t>(i % 3)],
        tiles(tilesPerDock, i),
        {},
        DockMetrics(40 + i % 30, 4, 0.1, 0.25, 1 + (i % 5 == 0 ? 1 : 0), std::nullopt, false),
        i % 2 == 0 ? std::optional<double>(96) : std::nullopt,
        i % 3 == 0 ? std::optional(DockGeometry::TabStripMetrics{42, 300}) : std::nullopt,
        i % 7 == 0 ? std::optional(DockFloat(0.4, 0.6)) : std::nullopt};
    // Sized from the finished slots to keep both lists equal in length; then tiles 0, 10, 20 and
    // so on are pinned, 30 of 300.
    d.pinned.assign(d.slots.size(), false);
    for (std::size_t j = 0; j < d.pinned.size(); j += 10) d.pinned[j] = true;
    out.push_back(std::move(d));
  }
  return out;
}

const Rect visible = Rect::make(0, 25, 1440, 875);  // AppKit screen space

double placeAll(const std::vector<DockInput>& input) {
  double sink = 0;
  for (const DockInput& d : input) {
    const DockPlacement p =
        DockPlacement::compute(visible, d.edge, d.alignment, d.slots, d.pinned, d.metrics,
                               d.magnified, d.tabStrip, d.floating, std::nullopt);
    // Summing a value from each placement keeps the optimiser from dropping the work.
    sink += p.barFrame.size.width + static_cast<double>(p.keptIndices.size());
  }
  return sink;
}

void BM_Place64Docks(benchmark::State& state) {
  const auto input = docks(64, 300);
  for (auto _ : state) benchmark::DoNotOptimize(placeAll(input));
  // The rate flag gives docks per second and kInvert turns that into seconds per dock: an
  // iteration of 6.4 ms shows as 100 µs.
  state.counters["perDock"] = benchmark::Counter(
      64, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Place64Docks)->Unit(benchmark::kMillisecond);

void BM_PlaceByTiles(benchmark::State& state) {
  const auto input = docks(16, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(placeAll(input));
  state.counters["perTile"] = benchmark::Counter(
      16.0 * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaceByTiles)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Seconds per tile: the median of repeated timed batches.
double perTileSeconds(int tilesPerDock) {
  const auto input = docks(16, tilesPerDock);
  // One call places 16 docks, so its time is divided by all their tiles, 4,800 at 300 tiles per
  // dock.
  return vdbench::medianSecondsPerCall([&] { return placeAll(input); }) / (16.0 * tilesPerDock);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  // Both larger sizes are divided by this one measurement, taken first.
  const double base = perTileSeconds(100);
  bool linear = true;
  std::printf("\nplacement cost per tile (median of 15 batches of 16 docks):\n");
  std::printf("  %5d tiles: %8.1f ns per tile\n", 100, base * 1e9);
  for (int count : {300, 1000}) {
    const double cost = perTileSeconds(count);
    const double ratio = cost / base;
    // One ratio above the limit settles the result, but the remaining sizes are still measured and
    // printed. From a base of 100 ns, 140 ns passes and 160 ns fails; quadratic growth would give
    // about 3 at 300 tiles and 10 at 1,000.
    linear = linear && ratio <= 1.5;
    std::printf("  %5d tiles: %8.1f ns per tile, ratio to 100 tiles %.2f (limit 1.5)\n", count,
                cost * 1e9, ratio);
  }
  std::printf("%s\n", linear ? "linear: yes" : "linear: NO");
  // The exit status lets a script detect the failure.
  return linear ? 0 : 1;
}
