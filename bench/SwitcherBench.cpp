// Window switcher search: filtering 100, 1,000 and 10,000 windows with a two-word query, beside a
// bare byte substring search of the same words over the same texts in the same run (no folding,
// no splitting). Filtering should grow linearly with the windows: the program prints the
// per-window cost ratios against 100 windows and the ratio to the bare search, and fails when a
// per-window ratio exceeds 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BenchRatios.hpp"
#include "VidoDuro/Windows/WindowSwitcherSearch.hpp"

namespace {

using namespace vidoduro;

struct Window {
  std::string appName;
  std::string title;
};

// What the user typed, and the same words for the bare search, spelt as the texts spell them so
// that both searches find the same windows.
constexpr std::string_view kQuery = "mail inbox";
const std::array<std::string_view, 2> kWords{"Mail", "Inbox"};

// `count` windows of a desktop: app names and titles drawn from mixed ASCII and accented words,
// so that both the plain and the Unicode folding paths run; about one window in twelve matches.
// With `accented` false the words are those without accents (titles keep their dash), the texts
// most desktops show.
std::vector<Window> windows(int count, bool accented = true) {
  static const std::vector<std::string> apps = {"Mail",
                                                "Safari",
                                                "Notes",
                                                "Terminal",
                                                "\u00C9diteur de texte",
                                                "Finder",
                                                "Calendrier",
                                                "Photos",
                                                "Musique",
                                                "Aper\u00E7u",
                                                "Messages",
                                                "Pr\u00E9f\u00E9rences Syst\u00E8me"};
  static const std::vector<std::string> words = {
      "Inbox",       "Sent",     "Draft",      "R\u00E9sum\u00E9", "Projet",    "Caf\u00E9",
      "Report",      "Untitled", "\u00C9cran", "Budget",           "2026",      "Notes",
      "Stra\u00DFe", "Invoice",  "Na\u00EFve", "Meeting",          "Documents", "Archive"};
  const auto plain = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  std::vector<std::string> appPool, wordPool;
  std::copy_if(apps.begin(), apps.end(), std::back_inserter(appPool),
               [&](const std::string& a) { return accented || plain(a); });
  std::copy_if(words.begin(), words.end(), std::back_inserter(wordPool),
               [&](const std::string& w) { return accented || plain(w); });
  std::mt19937 random(static_cast<unsigned>(count));
  std::uniform_int_distribution<std::size_t> app(0, appPool.size() - 1),
      word(0, wordPool.size() - 1), length(2, 6);
  std::vector<Window> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string title;
    for (std::size_t n = length(random); n > 0; --n) {
      if (!title.empty()) title += ' ';
      title += wordPool[word(random)];
    }
    out.push_back({appPool[app(random)], title + " \u2014 " + std::to_string(i)});
  }
  return out;
}

double filter(const std::vector<Window>& list) {
  double hits = 0;
  for (const Window& w : list) {
    hits += WindowSwitcherSearch::matches(w.appName, w.title, kQuery) ? 1 : 0;
  }
  return hits;
}

double bareSubstring(const std::vector<Window>& list) {
  double hits = 0;
  for (const Window& w : list) {
    bool all = true;
    for (std::string_view word : kWords) {
      if (w.appName.find(word) == std::string::npos && w.title.find(word) == std::string::npos) {
        all = false;
        break;
      }
    }
    hits += all ? 1 : 0;
  }
  return hits;
}

void BM_SwitcherFilter(benchmark::State& state) {
  const std::vector<Window> list = windows(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(filter(list));
  state.counters["perWindow"] = benchmark::Counter(
      static_cast<double>(list.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwitcherFilter)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SwitcherFilterUnaccented(benchmark::State& state) {
  const std::vector<Window> list = windows(static_cast<int>(state.range(0)), false);
  for (auto _ : state) benchmark::DoNotOptimize(filter(list));
  state.counters["perWindow"] = benchmark::Counter(
      static_cast<double>(list.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwitcherFilterUnaccented)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

void BM_BareSubstring(benchmark::State& state) {
  const std::vector<Window> list = windows(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bareSubstring(list));
  state.counters["perWindow"] = benchmark::Counter(
      static_cast<double>(list.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareSubstring)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Seconds per window of `body` over `count` windows: the median of repeated timed batches.
template <class Body>
double perWindowSeconds(int count, Body body) {
  const std::vector<Window> list = windows(count);
  return vdbench::medianSecondsPerCall([&] { return body(list); }) / count;
}

}  // namespace

int main(int argc, char** argv) {
  const int status =
      vdbench::runWithRatios(argc, argv,
                             {{"BM_SwitcherFilter/100", "BM_BareSubstring/100"},
                              {"BM_SwitcherFilter/1000", "BM_BareSubstring/1000"},
                              {"BM_SwitcherFilter/10000", "BM_BareSubstring/10000"},
                              {"BM_SwitcherFilterUnaccented/100", "BM_BareSubstring/100"},
                              {"BM_SwitcherFilterUnaccented/10000", "BM_BareSubstring/10000"}});
  if (status != 0) return status;

  bool linear = true;
  const double base = perWindowSeconds(100, filter);
  const double bareBase = perWindowSeconds(100, bareSubstring);
  std::printf("\nswitcher filter cost per window (median of 15 batches), query \"%s\":\n",
              std::string(kQuery).c_str());
  std::printf("  %6d windows: %8.1f ns per window (bare substring %6.1f ns, %.1fx)\n", 100,
              base * 1e9, bareBase * 1e9, base / bareBase);
  for (int count : {1000, 10000}) {
    const double cost = perWindowSeconds(count, filter);
    const double bare = perWindowSeconds(count, bareSubstring);
    const double ratio = cost / base;
    linear = linear && ratio <= 1.5;
    std::printf(
        "  %6d windows: %8.1f ns per window, ratio to 100 windows %.2f (limit 1.5); bare "
        "substring %6.1f ns, ratio to 100 windows %.2f; filter %.1fx bare\n",
        count, cost * 1e9, ratio, bare * 1e9, bare / bareBase, cost / bare);
  }
  std::printf("%s\n", linear ? "linear: yes" : "linear: NO");
  return linear ? 0 : 1;
}
