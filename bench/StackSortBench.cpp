// Sorting a folder stack in Finder order (locale collation, numeric digit runs, case ignored)
// against a plain byte-order sort of the same entries in the same run, at 100, 1,000 and 10,000
// entries: opening a large folder as a stack sorts it once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchRatios.hpp"
#include "VidoDuro/Content/StackSorter.hpp"

namespace {

using namespace vidoduro;

std::vector<StackEntry> folder(std::int64_t count) {
  static const char* const stems[] = {"Invoice",          "photo",      "Report",
                                      "r\u00E9sum\u00E9", "Screenshot", "notes"};
  std::vector<StackEntry> out;
  for (std::int64_t i = 0; i < count; ++i) {
    // Scrambled numbers so the input is not already in order.
    const std::string name =
        std::string(stems[i % 6]) + " " + std::to_string((i * 7919) % (count + 13));
    out.push_back(StackEntry{"/Users/me/Downloads/" + name, name, false, false, false, "Document",
                             static_cast<double>((i * 104729) % 100000), std::nullopt,
                             std::nullopt});
  }
  return out;
}

void BM_ByteOrderBaseline(benchmark::State& state) {
  const auto entries = folder(state.range(0));
  for (auto _ : state) {
    auto copy = entries;
    std::stable_sort(copy.begin(), copy.end(), [](const StackEntry& a, const StackEntry& b) {
      return a.name != b.name ? a.name < b.name : a.path < b.path;
    });
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FinderOrderByName(benchmark::State& state) {
  const auto entries = folder(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(StackSorter::sorted(entries, StackSortKey::name, true, "en_US"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DateAdded(benchmark::State& state) {
  const auto entries = folder(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(StackSorter::sorted(entries, StackSortKey::dateAdded, false, "en_US"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ByteOrderBaseline)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FinderOrderByName)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_DateAdded)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const char* n : {"100", "1000", "10000"}) {
    pairs.push_back(
        {std::string("BM_FinderOrderByName/") + n, std::string("BM_ByteOrderBaseline/") + n});
    pairs.push_back({std::string("BM_DateAdded/") + n, std::string("BM_ByteOrderBaseline/") + n});
  }
  return vdbench::runWithRatios(argc, argv, pairs);
}
