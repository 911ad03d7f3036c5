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

// Seconds per call of `body` (which returns a double the optimiser must keep): the median of 15
// batches of about 40 ms each. For per-item cost ratios printed after the benchmark table.
template <class Body>
double medianSecondsPerCall(Body&& body) {
  std::vector<double> samples;
  for (int r = 0; r < 15; ++r) {
    int calls = 0;
    double sink = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    while (now - start < std::chrono::milliseconds(40)) {
      sink += body();
      ++calls;
      now = std::chrono::steady_clock::now();
    }
    benchmark::DoNotOptimize(sink);
    samples.push_back(std::chrono::duration<double>(now - start).count() / calls);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace vdbench
