#pragma once

// A benchmark main that also prints, after the usual table, the ratio of each measured path to
// its baseline measured in the same run ("lenientDecode/document4MiB is 2.9x bareSimdjson/...").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vdbench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& times() const { return seconds_; }

 private:
  std::map<std::string, double> seconds_;
};

// pairs: {measured, baseline} benchmark names; prints measured / baseline for each present pair.
inline int runWithRatios(int argc, char** argv,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratios to the baseline of the same run:\n");
  for (const auto& [measured, baseline] : pairs) {
    const auto m = reporter.times().find(measured);
    const auto b = reporter.times().find(baseline);
    if (m == reporter.times().end() || b == reporter.times().end() || b->second <= 0) continue;
    std::printf("  %-40s %6.2fx  %s\n", measured.c_str(), m->second / b->second, baseline.c_str());
  }
  benchmark::Shutdown();
  return 0;
}

// Seconds per call of `body` (which returns something the optimiser must keep) over one batch
// lasting about `batch` and holding at least `minCalls` calls.
template <class Body>
double secondsPerCall(Body&& body, std::chrono::milliseconds batch, int minCalls = 2) {
  int calls = 0;
  const auto start = std::chrono::steady_clock::now();
  auto now = start;
  while (calls < minCalls || now - start < batch) {
    auto result = body();
    benchmark::DoNotOptimize(result);
    ++calls;
    now = std::chrono::steady_clock::now();
  }
  return std::chrono::duration<double>(now - start).count() / calls;
}

inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Seconds per call of `body` (which returns a double the optimiser must keep): the median of 15
// batches of about 40 ms each. For per-item cost ratios printed after the benchmark table.
template <class Body>
double medianSecondsPerCall(Body&& body) {
  std::vector<double> samples;
  for (int r = 0; r < 15; ++r) samples.push_back(secondsPerCall(body, std::chrono::milliseconds(40), 1));
  return median(std::move(samples));
}

// How a measured path compares with its baseline over several turns.
struct TurnRatio {
  double median;       // of the per-turn ratios
  double lowQuartile;  // and the spread of the middle half of them
  double highQuartile;
  double measuredSeconds;  // median seconds per call of each
  double baselineSeconds;
};

// Each turn measures one batch of the measured path and one of its baseline back to back (which
// goes first alternates) and gives one ratio; the result is the median over the turns. A machine
// whose load changes while the program runs then slows both sides of a turn alike instead of
// tilting the comparison, as separate runs of minutes apart do.
template <class Measured, class Baseline>
TurnRatio turnRatio(Measured&& measured, Baseline&& baseline, int turns,
                    std::chrono::milliseconds batch) {
  std::vector<double> ratios, m, b;
  for (int t = 0; t < turns; ++t) {
    double ms = 0, bs = 0;
    if (t % 2 == 0) {
      ms = secondsPerCall(measured, batch);
      bs = secondsPerCall(baseline, batch);
    } else {
      bs = secondsPerCall(baseline, batch);
      ms = secondsPerCall(measured, batch);
    }
    ratios.push_back(ms / bs);
    m.push_back(ms);
    b.push_back(bs);
  }
  std::vector<double> sorted = ratios;
  std::sort(sorted.begin(), sorted.end());
  return {sorted[sorted.size() / 2], sorted[sorted.size() / 4], sorted[(3 * sorted.size()) / 4],
          median(std::move(m)), median(std::move(b))};
}

}  // namespace vdbench
