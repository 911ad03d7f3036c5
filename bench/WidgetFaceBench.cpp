// Building widget faces, which the dock rebuilds at every refresh instant and compares by key,
// against formatting the same instant with strftime in the same run.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "BenchRatios.hpp"
#include "VidoDuro/Content/WidgetContent.hpp"

namespace {

using namespace vidoduro;

// Fixed, so every run formats the same text and timings from separate runs stay comparable.
constexpr double instant = 1797675342;  // a Saturday morning in December 2026
const Calendar utc{"gregorian", "UTC"};

void BM_StrftimeBaseline(benchmark::State& state) {
  const std::time_t t = static_cast<std::time_t>(instant);
  for (auto _ : state) {
    std::tm parts{};
    gmtime_r(&t, &parts);
    // In the C locale this instant gives "Sat 19 December 10:15", 21 bytes, well within the
    // buffer. strftime returns that length without the terminator, which is what the string
    // constructor needs.
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%a %d %B %H:%M", &parts);
    benchmark::DoNotOptimize(std::string(text, n));
  }
}

void BM_Face(benchmark::State& state) {
  const auto widget = static_cast<DockWidget>(state.range(0));
  const SystemLoadReading load(42, 63);
  for (auto _ : state) {
    // Building the face and deriving its key are timed together; the load reading is made before
    // the loop and stays out of the figure.
    benchmark::DoNotOptimize(WidgetContent::face(widget, instant, utc, "en_US",
                                                 BatteryReading(80, false), load, std::nullopt)
                                 .key());
  }
  state.SetLabel(std::string(caseName(widget)));
}

BENCHMARK(BM_StrftimeBaseline);
BENCHMARK(BM_Face)
    ->Arg(static_cast<int>(DockWidget::clock))
    ->Arg(static_cast<int>(DockWidget::date))
    ->Arg(static_cast<int>(DockWidget::cpu))
    ->Arg(static_cast<int>(DockWidget::battery));

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // Each name must match a registered benchmark exactly: the library appends the Arg value after a
  // slash, so the enum's integer is rebuilt here. A widget added to the registration needs an
  // entry here too.
  for (const DockWidget w :
       {DockWidget::clock, DockWidget::date, DockWidget::cpu, DockWidget::battery}) {
    pairs.push_back({"BM_Face/" + std::to_string(static_cast<int>(w)), "BM_StrftimeBaseline"});
  }
  return vdbench::runWithRatios(argc, argv, pairs);
}
