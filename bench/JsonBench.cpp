// JSON layer costs against a bare simdjson parse of the same bytes, in the same run.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <memory>
#include <string>

#include "BenchRatios.hpp"
#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace {

using namespace vidoduro;

struct Record {
  Uuid id;
  std::string kind;
  std::optional<std::string> name;
  std::optional<std::string> path;
  std::optional<double> size;
  std::optional<bool> pinned;

  static Record decode(const json::Decoder& in) {
    // The braces fill the fields by position, so this order must follow the declaration. It is
    // also the order in which the members are read.
    return {in.required<Uuid>("id"), in.required<std::string>("kind"), in.lenient<std::string>("name"),
            in.optional<std::string>("path"), in.lenient<double>("size"), in.lenient<bool>("pinned")};
  }
  json::Value encode() const {
    json::Value v = json::Value::object();
    v.set("id", json::encode(id)).set("kind", kind).setIfPresent("name", name).setIfPresent("path", path);
    v.setIfPresent("size", size).setIfPresent("pinned", pinned);
    return v;
  }
};

// Holds just the item lists. The schema and dock names that encode writes are constants, which
// decode doesn't read back.
struct Doc {
  std::vector<std::vector<Record>> docks;
  static Doc decode(const json::Decoder& in) {
    Doc d;
    in.nested("docks").forEachElement(
        [&](const json::Decoder& dock) { d.docks.push_back(lossyList<Record>(dock, "items").value_or(std::vector<Record>{})); });
    return d;
  }
  json::Value encode() const {
    json::Value list = json::Value::array();
    for (const auto& dock : docks) {
      json::Value items = json::Value::array();
      for (const auto& r : dock) items.push(r.encode());
      json::Value d = json::Value::object();
      d.set("items", std::move(items)).set("name", "Dock");
      list.push(std::move(d));
    }
    json::Value v = json::Value::object();
    v.set("schema", "pelmora-tabs").set("docks", std::move(list));
    return v;
  }
};

// Size is estimated at 230 bytes a record, not measured, so the written text only approximates the
// target. A target of 900 gives 4 records (920) in one dock; 4 MiB gives 18237 records in 61
// docks.
std::string makeDocument(std::size_t targetBytes) {
  Doc doc;
  std::size_t approx = 0;
  std::size_t n = 0;
  while (approx < targetBytes) {
    // True at n = 0, so a dock exists before the first docks.back() below; after that a new one
    // starts every 300 records.
    if (n % 300 == 0) doc.docks.emplace_back();
    // Optional fields are all filled, so decoding meets every member. Records 0, 7, 14 and so on
    // are folders, and sizes cycle from 48.5 to 67.5.
    Record r{Uuid::random(), n % 7 ? "app" : "folder", "Application number " + std::to_string(n),
             "/Applications/Some Application " + std::to_string(n) + ".app", 48.5 + double(n % 20), n % 2 == 0};
    doc.docks.back().push_back(r);
    approx += 230;
    ++n;
  }
  return json::write(doc.encode(), json::WriterOptions::settings);
}

// The ids are random, so the bytes differ between runs. Keeping one static copy is what lets the
// benchmarks of this size be compared within a run.
const std::string& document4MiB() {
  static const std::string doc = makeDocument(4u << 20);
  return doc;
}

const std::string& request1KiB() {
  static const std::string doc = makeDocument(900);
  return doc;
}

void bareSimdjson(benchmark::State& state, const std::string& bytes) {
  // The parser outlives the loop and reuses its working buffers, while the document is new per
  // pass, so allocating the parsed tree is timed.
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::document d;
    auto r = parser.parse_into_document(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    benchmark::DoNotOptimize(r.value_unsafe());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void lenientDecode(benchmark::State& state, const std::string& bytes) {
  for (auto _ : state) {
    // A fresh ledger per pass keeps one decode's records out of the next, and its cost counts
    // towards the measurement.
    auto ledger = std::make_shared<DecodeLedger>();
    const json::Context context = DecodeLedger::makeContext(ledger);
    Doc d = json::decode<Doc>(bytes, &context);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void writeSortedPretty(benchmark::State& state, const std::string& bytes) {
  // Decoding and building the tree happen once, before timing starts, so the loop measures the
  // writer alone.
  const json::Value value = json::decode<Doc>(bytes).encode();
  std::size_t written = 0;
  for (auto _ : state) {
    std::string out = json::write(value, json::WriterOptions::settings);
    written = out.size();
    benchmark::DoNotOptimize(out);
  }
  // Throughput counts the bytes written, not the input's length, because the output is the work
  // done here.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
}

BENCHMARK_CAPTURE(bareSimdjson, document4MiB, document4MiB())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lenientDecode, document4MiB, document4MiB())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeSortedPretty, document4MiB, document4MiB())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bareSimdjson, request1KiB, request1KiB());
BENCHMARK_CAPTURE(lenientDecode, request1KiB, request1KiB());
BENCHMARK_CAPTURE(writeSortedPretty, request1KiB, request1KiB());

}  // namespace

int main(int argc, char** argv) {
  // The names join function and capture label with a slash. Writing the small document has no
  // pair, so it appears without a ratio.
  return vdbench::runWithRatios(argc, argv,
                                {{"lenientDecode/document4MiB", "bareSimdjson/document4MiB"},
                                 {"writeSortedPretty/document4MiB", "bareSimdjson/document4MiB"},
                                 {"lenientDecode/request1KiB", "bareSimdjson/request1KiB"}});
}
