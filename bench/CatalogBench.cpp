// Window catalog projection: one round as the app runs it (join n Accessibility records with n
// window-server records, then judge every evidence with `state` and `matches`, and ask
// `runningApp` for every app) at 100, 1,000 and 10,000 windows, spread over apps as on a desktop
// and once all in one app. A round should grow linearly with the windows: the program prints the
// per-window cost ratios against 100 windows (sizes measured in turns, medians) and fails when one
// exceeds 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

#include "VidoDuro/Windows/WindowCatalogProjection.hpp"

namespace {

using namespace vidoduro;
namespace P = WindowCatalogProjection;

constexpr double kNow = 5000;
const CatalogStamp kStamp{1, 1, 1, 1};
const std::vector<CatalogDisplay> kDisplays{{"main", Rect::make(0, 0, 1920, 1080)},
                                            {"side", Rect::make(1920, 0, 2560, 1440)}};
const WindowSpatialFilter kFilter{"main", true};

Uuid numbered(std::uint64_t n) {
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i)
    bytes[static_cast<std::size_t>(15 - i)] = static_cast<std::uint8_t>(n >> (8 * i));
  bytes[0] = 0x42;
  return Uuid::fromBytes(bytes);
}

struct Desktop {
  std::vector<ProcessInstanceID> apps;
  std::vector<AXWindowRecord> ax;
  std::vector<CGWindowRecord> cg;
  // The window-server records of each app, as the catalog keeps them beside its listing, so that
  // each app is judged on its own records and a round stays linear however many apps there are.
  std::vector<std::vector<CGWindowRecord>> cgByApp;
};

// `windows` windows over `appCount` apps: a few apps hold many windows, most hold a handful (a
// skewed spread), at positions and sizes scattered over both displays; Accessibility sees each
// frame within a point of the window server's. Every tenth window is off screen.
Desktop desktop(int windows, int appCount) {
  std::mt19937_64 random(static_cast<std::uint64_t>(windows) * 31 +
                         static_cast<std::uint64_t>(appCount));
  std::uniform_real_distribution<double> x(0, 4200), y(0, 1300), w(200, 1400), h(150, 1000),
      jitter(-1, 1);
  Desktop d;
  for (int a = 0; a < appCount; ++a) d.apps.emplace_back(numbered(static_cast<std::uint64_t>(a)));
  d.ax.reserve(static_cast<std::size_t>(windows));
  d.cg.reserve(static_cast<std::size_t>(windows));
  std::geometric_distribution<int> pick(appCount > 1 ? 4.0 / appCount : 1.0);
  for (int i = 0; i < windows; ++i) {
    const ProcessInstanceID app =
        d.apps[static_cast<std::size_t>(std::min(pick(random), appCount - 1))];
    const Rect frame = Rect::make(x(random), y(random), w(random), h(random));
    d.cg.push_back(
        CGWindowRecord{static_cast<std::uint32_t>(i), app, frame, i % 10 != 0, kNow - 0.2});
    const Rect seen = Rect::make(frame.origin.x + jitter(random), frame.origin.y + jitter(random),
                                 frame.size.width + jitter(random), frame.size.height);
    d.ax.push_back(
        AXWindowRecord{WindowActionToken(numbered(1000000 + static_cast<std::uint64_t>(i))), app,
                       "Window", seen, false, i % 7 == 0, kNow - 0.5});
  }
  std::shuffle(d.cg.begin(), d.cg.end(), random);
  std::unordered_map<ProcessInstanceID, std::size_t> index;
  for (std::size_t a = 0; a < d.apps.size(); ++a) index.emplace(d.apps[a], a);
  d.cgByApp.resize(d.apps.size());
  for (const CGWindowRecord& r : d.cg) d.cgByApp[index.at(r.process)].push_back(r);
  return d;
}

// One round.
double round(const Desktop& d) {
  double sink = 0;
  const auto joined = P::join(d.ax, d.cg, kStamp, kDisplays, kNow);
  for (const auto& [token, evidence] : joined) {
    sink += static_cast<double>(P::state(evidence, kStamp, kNow)) +
            (P::matches(evidence, kFilter) ? 1 : 0);
  }
  for (std::size_t a = 0; a < d.apps.size(); ++a) {
    sink += static_cast<double>(P::runningApp(
        d.apps[a], d.cgByApp[a], CatalogSourceStatus::complete, kStamp, kDisplays, kFilter, kNow));
  }
  return sink + static_cast<double>(joined.size());
}

int appsFor(int windows, bool oneApp) { return oneApp ? 1 : std::max(1, windows / 6); }

void BM_ProjectionRound(benchmark::State& state) {
  const int windows = static_cast<int>(state.range(0));
  const bool oneApp = state.range(1) != 0;
  const Desktop d = desktop(windows, appsFor(windows, oneApp));
  for (auto _ : state) benchmark::DoNotOptimize(round(d));
  state.SetLabel(oneApp ? "one app" : "desktop");
  state.counters["perWindow"] = benchmark::Counter(
      windows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProjectionRound)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->ArgNames({"windows", "oneApp"})
    ->Unit(benchmark::kMicrosecond);

// Seconds per window of one round, averaged over a batch of rounds that lasts about `batch` (and
// holds at least two rounds).
double secondsPerWindow(const Desktop& d, std::chrono::milliseconds batch) {
  int calls = 0;
  double sink = 0;
  const auto start = std::chrono::steady_clock::now();
  auto now = start;
  while (calls < 2 || now - start < batch) {
    sink += round(d);
    ++calls;
    now = std::chrono::steady_clock::now();
  }
  benchmark::DoNotOptimize(sink);
  return std::chrono::duration<double>(now - start).count() / calls /
         static_cast<double>(d.ax.size());
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The per-window cost of each size and its ratio to the first size's. Every turn measures one batch
// of each size, one after the other, and gives one ratio per size; the reported ratio is the
// median over the turns. A machine whose load changes while the program runs then slows all sizes
// of a turn alike instead of tilting the comparison.
struct Linearity {
  std::vector<double> perWindow;  // median seconds per window, by size
  std::vector<double> ratio;      // median ratio to the first size, by size
};

Linearity linearity(const std::vector<int>& sizes, bool oneApp, int turns) {
  std::vector<Desktop> desktops;
  for (int n : sizes) desktops.push_back(desktop(n, appsFor(n, oneApp)));
  std::vector<std::vector<double>> costs(sizes.size()), ratios(sizes.size());
  for (int t = 0; t < turns; ++t) {
    std::vector<double> turn;
    for (const Desktop& d : desktops)
      turn.push_back(secondsPerWindow(d, std::chrono::milliseconds(30)));
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      costs[s].push_back(turn[s]);
      ratios[s].push_back(turn[s] / turn[0]);
    }
  }
  Linearity out;
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    out.perWindow.push_back(median(costs[s]));
    out.ratio.push_back(median(ratios[s]));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  constexpr int kTurns = 31;
  const std::vector<int> sizes{100, 1000, 10000};
  bool linear = true;
  for (bool oneApp : {false, true}) {
    const Linearity l = linearity(sizes, oneApp, kTurns);
    std::printf("\nprojection round cost per window, %s (medians of %d turns):\n",
                oneApp ? "all in one app" : "spread over apps", kTurns);
    std::printf("  %6d windows: %8.1f ns per window\n", sizes[0], l.perWindow[0] * 1e9);
    for (std::size_t s = 1; s < sizes.size(); ++s) {
      linear = linear && l.ratio[s] <= 1.5;
      std::printf("  %6d windows: %8.1f ns per window, ratio to %d windows %.2f (limit 1.5)\n",
                  sizes[s], l.perWindow[s] * 1e9, sizes[0], l.ratio[s]);
    }
  }
  std::printf("%s\n", linear ? "linear: yes" : "linear: NO");
  return linear ? 0 : 1;
}
