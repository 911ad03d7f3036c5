// Helper protocol costs: decode and validate a 1 KiB request and encode a 20-window reply,
// against a bare simdjson parse of the same request bytes in the same run.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "VidoDuro/Protocol/HelperProtocol.hpp"

namespace {

using namespace vidoduro;

// An edge-clamp request over several guard zones, the largest request the app sends often,
// grown to about 1 KiB.
std::string kibibyteRequest() {
  std::vector<PinGuardZone> zones;
  std::string json;
  // Appending to finished JSON would break it, so the whole list is encoded again after each added
  // zone. The result is the first encoding of at least 1024 bytes, and the empty string guarantees
  // one zone.
  for (int i = 0; json.size() < 1024; ++i) {
    const double x = 1920.0 * i;
    // The modulo keeps the id's last character a single digit, so its length stays fixed; ids
    // repeat from the eleventh zone. Zones sit side by side 1920 apart, and the second corner
    // starts at 1914 so that its 6 units end at the right edge.
    zones.push_back(PinGuardZone{"37D8832A-2D66-02CA-B9F7-8F30A301B23" + std::to_string(i % 10), DockEdge::bottom,
                                 Rect::make(x, 1078, 1920, 2), 1077, Rect::make(x, 1074, 6, 6),
                                 Rect::make(x + 1914, 1074, 6, 6)});
    json = HelperProtocol::encode(HelperRequest::edgeClamp(zones));
  }
  return json;
}

HelperReply twentyWindows() {
  std::vector<HelperWindow> windows;
  for (std::uint32_t i = 1; i <= 20; ++i) {
    // The escapes are the UTF-8 bytes of an em dash, so titles carry non-ASCII text. The space
    // after them ends the last hex escape.
    windows.push_back(HelperWindow{i, "Project notes " + std::to_string(i) + " \xE2\x80\x94 ~/Documents/Work",
                                   Rect::make(40.0 * i, 25.5 * i, 1280, 800), i % 5 == 0, i == 1, 4000 + i});
  }
  return HelperReply::windows(std::move(windows));
}

void BM_SimdjsonParseRequest(benchmark::State& state) {
  const std::string bytes = kibibyteRequest();
  // Reused between passes; root points into the parser's own document and is valid until the next
  // parse.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(bytes.data(), bytes.size()).get(root) != simdjson::SUCCESS) state.SkipWithError("parse");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SimdjsonParseRequest);

void BM_DecodeValidateRequest(benchmark::State& state) {
  // Built before the loop from fixed inputs, so its cost isn't timed and the text matches the
  // baseline's.
  const std::string bytes = kibibyteRequest();
  for (auto _ : state) {
    HelperRequest request = HelperProtocol::decodeRequest(bytes);
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeValidateRequest);

void BM_EncodeWindowsReply(benchmark::State& state) {
  const HelperReply reply = twentyWindows();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string json = HelperProtocol::encode(reply);
    size = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeWindowsReply);

void BM_DecodeWindowsReply(benchmark::State& state) {
  // The input comes from the encoder itself, so this reads the same form that
  // BM_EncodeWindowsReply produces.
  const std::string bytes = HelperProtocol::encode(twentyWindows());
  for (auto _ : state) {
    HelperReply reply = HelperProtocol::decodeReply(bytes);
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeWindowsReply);

}  // namespace

// No ratios are computed here; the baseline is compared by reading the table.
BENCHMARK_MAIN();
