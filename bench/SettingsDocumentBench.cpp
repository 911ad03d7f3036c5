// Decoding and encoding a whole settings document of about 4 MiB, against a bare simdjson parse of
// the same bytes and a bare write of the same JSON tree, in the same run. After the table the
// program measures each path against its baseline in turns and fails when decoding costs more than
// 4 times the bare parse or encoding more than 1.5 times the bare write (medians of the turns).
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "BenchRatios.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace {

using namespace vidoduro;

// 64 docks of their own items, each set filled with tiles until the document reaches the size.
DockSettings makeDocument(std::size_t targetBytes) {
  DockSettings s;
  for (int d = 0; d < 64; ++d) {
    const std::string display = "display-" + std::to_string(d);
    DockConfig dock(Uuid::random(), display, DockEdge::bottom, DockAlignment::center, true, true,
                    DockLayout{}, false, 52, std::nullopt, std::nullopt, std::nullopt,
                    RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
    s.docks.push_back(std::move(dock));
    s.knownDisplays[display] = "Display " + std::to_string(d);
  }
  std::size_t n = 0;
  while (json::write(s.encode(), json::WriterOptions::settings).size() < targetBytes) {
    for (int batch = 0; batch < 512; ++batch, ++n) {
      DockConfig& dock = s.docks[n % s.docks.size()];
      DockLayout items = dock.items();
      items.items.push_back(
          DockItem::app("/Applications/Some Application " + std::to_string(n) + ".app",
                        "com.example.application" + std::to_string(n),
                        "Application number " + std::to_string(n)));
      dock.setItems(std::move(items));
    }
  }
  return s;
}

const DockSettings& document() {
  static const DockSettings doc = makeDocument(4u << 20);
  return doc;
}

const std::string& bytes() {
  static const std::string text = json::write(document().encode(), json::WriterOptions::settings);
  return text;
}

// One call of each path, returning something the optimiser must keep.
struct Paths {
  simdjson::dom::parser parser;

  std::size_t bareParse() {
    const std::string& text = bytes();
    simdjson::dom::document d;
    auto r =
        parser.parse_into_document(d, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return r.error() == simdjson::SUCCESS ? d.capacity() : 0;
  }
  static std::size_t decode() {
    auto decoded =
        SettingsReader::decodeDocument(bytes(), SettingsReader::unboundSource(), "General");
    return decoded.settings.docks.size();
  }
  static std::size_t bareWrite(const json::Value& tree) {
    return json::write(tree, json::WriterOptions::settings).size();
  }
  // The document's bytes as storage writes them (without the checks a stored document passes).
  static std::size_t encode() { return document().encoded().size(); }
};

void bareSimdjson(benchmark::State& state) {
  Paths paths;
  for (auto _ : state) benchmark::DoNotOptimize(paths.bareParse());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes().size()));
}

void decodeDocument(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Paths::decode());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes().size()));
}

void bareWrite(benchmark::State& state) {
  const json::Value tree = document().encode();
  for (auto _ : state) benchmark::DoNotOptimize(Paths::bareWrite(tree));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes().size()));
}

void encodeDocument(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Paths::encode());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes().size()));
}

BENCHMARK(bareSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(bareWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeDocument)->Unit(benchmark::kMillisecond);

bool report(const char* what, const char* baseline, const vdbench::TurnRatio& r, double limit) {
  const bool met = r.median <= limit;
  std::printf("  %-8s %6.2f ms, %5.2fx %s (%.2f ms; middle half of the turns %.2f-%.2fx), goal <= %.1fx: %s\n",
              what, r.measuredSeconds * 1e3, r.median, baseline, r.baselineSeconds * 1e3,
              r.lowQuartile, r.highQuartile, limit, met ? "met" : "NOT met");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  constexpr int kTurns = 31;
  const auto batch = std::chrono::milliseconds(60);
  Paths paths;
  const json::Value tree = document().encode();
  std::printf("\n%.2f MiB document, medians of %d turns, each side measured back to back:\n",
              static_cast<double>(bytes().size()) / (1 << 20), kTurns);
  const auto decode = vdbench::turnRatio([] { return Paths::decode(); },
                                         [&] { return paths.bareParse(); }, kTurns, batch);
  const auto encode = vdbench::turnRatio([] { return Paths::encode(); },
                                         [&] { return Paths::bareWrite(tree); }, kTurns, batch);
  const bool decodeMet = report("decode", "a bare simdjson parse", decode, 4.0);
  const bool encodeMet = report("encode", "a bare json::write", encode, 1.5);
  return decodeMet && encodeMet ? 0 : 1;
}
