// Feeds bytes through the reader and a lenient walk of a list of records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace {
using namespace vidoduro;

// A record that may hold more of itself: decode reads members through lossyList<Entry>, so nesting
// in the input becomes recursion here. The id and kind are read as required, the other fields
// through the lenient or optional readers.
struct Entry {
  Uuid id;
  std::string kind;
  std::optional<std::vector<double>> sizes;
  std::optional<Rect> frame;
  std::optional<Bytes> bookmark;
  std::vector<Entry> members;
  static Entry decode(const json::Decoder& in) {
    Entry e{in.required<Uuid>("id"),
            in.required<std::string>("kind"),
            in.lenient<std::vector<double>>("sizes"),
            in.lenient<Rect>("frame"),
            in.optional<Bytes>("bookmark"),
            {}};
    // When lossyList returns nothing, members stays the empty vector set above.
    if (auto members = lossyList<Entry>(in, "members")) e.members = std::move(*members);
    (void)in.lenient<std::int32_t>("count");
    (void)in.lenient<std::uint64_t>("revision");
    return e;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The context made from this ledger goes to the root decoder, so it is set up before the
  // document is walked.
  auto ledger = std::make_shared<DecodeLedger>();
  const json::Context context = DecodeLedger::makeContext(ledger);
  try {
    const json::Document doc =
        json::Document::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const json::Decoder root = doc.root(&context);
    if (root.kind() == json::Decoder::Kind::object) {
      auto entries = lossyList<Entry>(root, "items");
      if (entries) {
        json::Value::Array out;
        // Only top-level kind strings are written, which takes text from the input through the
        // writer as well.
        for (const auto& e : *entries) out.push_back(json::Value(e.kind));
        (void)json::write(json::Value(std::move(out)), json::WriterOptions::settings);
      }
    }
  } catch (const vidoduro::Error&) {
  }
  return 0;
}
