// Decoding and encoding a whole settings document of about 4 MiB, against a bare simdjson parse of
// the same bytes and a bare write of the same JSON tree, in the same run.
#include <benchmark/benchmark.h>
#include <simdjson.h>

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

void bareSimdjson(benchmark::State& state) {
  simdjson::dom::parser parser;
  const std::string& text = bytes();
  for (auto _ : state) {
    simdjson::dom::document d;
    auto r =
        parser.parse_into_document(d, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    benchmark::DoNotOptimize(r.value_unsafe());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void decodeDocument(benchmark::State& state) {
  const std::string& text = bytes();
  for (auto _ : state) {
    auto decoded = SettingsReader::decodeDocument(text, SettingsReader::unboundSource(), "General");
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void bareWrite(benchmark::State& state) {
  const json::Value tree = document().encode();
  for (auto _ : state) {
    std::string out = json::write(tree, json::WriterOptions::settings);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes().size()));
}

void encodeDocument(benchmark::State& state) {
  const DockSettings& s = document();
  for (auto _ : state) {
    std::string out = json::write(s.encode(), json::WriterOptions::settings);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes().size()));
}

BENCHMARK(bareSimdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(bareWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(encodeDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return vdbench::runWithRatios(
      argc, argv, {{"decodeDocument", "bareSimdjson"}, {"encodeDocument", "bareWrite"}});
}
