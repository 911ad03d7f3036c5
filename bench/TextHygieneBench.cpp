// Text hygiene on window and menu titles, against a bare copy of the same text in the same run: the
// common case (nothing to remove or cut) should cost little more than that copy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VidoDuro/Settings/TextHygiene.hpp"

namespace {

using namespace vidoduro;

// A listing's worth of titles of one shape.
std::vector<std::string> titles(int shape) {
  std::vector<std::string> out;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    switch (shape) {
      case 0:  // printable ASCII, within the limit
        out.push_back("Quarterly report " + n + ".numbers - Edited - Documents");
        break;
      case 1:  // non-ASCII, nothing to remove
        out.push_back("R\u00E9sum\u00E9 \u2014 \u65E5\u672C\u8A9E\u306E\u30E1\u30E2 " + n + " \U0001F4DD");
        break;
      case 2:  // one scalar to remove
        out.push_back("\u200EInbox (" + n + ") \u2014 Mail\u200F");
        break;
      default:  // ASCII over the limit
        out.push_back(std::string(300, 'x') + n);
        break;
    }
  }
  return out;
}

const char* const shapeNames[] = {"ascii", "unicode", "removal", "long"};

void BM_CopyBaseline(benchmark::State& state) {
  const auto input = titles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& t : input) {
      std::string copy(t);
      benchmark::DoNotOptimize(copy);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  state.SetLabel(shapeNames[state.range(0)]);
}

void BM_Display(benchmark::State& state) {
  const auto input = titles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& t : input) {
      std::string shown = TextHygiene::display(t);
      benchmark::DoNotOptimize(shown);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  state.SetLabel(shapeNames[state.range(0)]);
}

void BM_Clean(benchmark::State& state) {
  const auto input = titles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& t : input) {
      std::string cleaned = TextHygiene::clean(t);
      benchmark::DoNotOptimize(cleaned);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  state.SetLabel(shapeNames[state.range(0)]);
}

void BM_IsClean(benchmark::State& state) {
  const auto input = titles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& t : input) benchmark::DoNotOptimize(TextHygiene::isClean(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  state.SetLabel(shapeNames[state.range(0)]);
}

BENCHMARK(BM_CopyBaseline)->DenseRange(0, 3);
BENCHMARK(BM_Display)->DenseRange(0, 3);
BENCHMARK(BM_Clean)->DenseRange(0, 3);
BENCHMARK(BM_IsClean)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
