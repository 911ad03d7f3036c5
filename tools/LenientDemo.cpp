// Reads a settings-like JSON document leniently and prints what it kept and what it left out.
// A small stand-in for the main job until the helper agent exists.
#include <fmt/core.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace {

using namespace vidoduro;

// The id and kind are required, while name is optional, so an item without a name can still be
// kept and is printed without one.
struct DemoItem {
  Uuid id;
  std::string kind;
  std::optional<std::string> name;

  static DemoItem decode(const json::Decoder& in) {
    return {in.required<Uuid>("id"), in.required<std::string>("kind"), in.lenient<std::string>("name")};
  }
};

struct DemoDock {
  Uuid id;
  DockEdge edge;
  std::vector<DemoItem> items;

  static DemoDock decode(const json::Decoder& in) {
    // A dock whose item list yields nothing becomes a dock with 0 items.
    return {in.required<Uuid>("id"), in.required<DockEdge>("edge"), lossyList<DemoItem>(in, "items").value_or(std::vector<DemoItem>{})};
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The exit status is 2 for a wrong argument count and 1 for a file that cannot be opened or read
  // as a document. Entries left out do not change the 0 of a finished run.
  if (argc != 2) {
    fmt::print(stderr, "usage: {} <settings.json>\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    fmt::print(stderr, "cannot open {}\n", argv[1]);
    return 1;
  }
  // The extra parentheses around the first iterator keep C++ from taking this line for a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The context hands this ledger to the decoders, and this pointer is kept to read it afterwards.
  // Its totals are complete only once lossyList has returned.
  auto ledger = std::make_shared<DecodeLedger>();
  const json::Context context = DecodeLedger::makeContext(ledger);
  try {
    const json::Document document = json::Document::parse(bytes);
    const json::Decoder root = document.root(&context);
    const auto docks = lossyList<DemoDock>(root, "docks").value_or(std::vector<DemoDock>{});
    for (const auto& dock : docks) {
      fmt::print("kept dock {} on the {} edge with {} items\n", dock.id.text(), caseName(dock.edge), dock.items.size());
      for (const auto& item : dock.items) {
        fmt::print("  kept {} {}{}\n", item.kind, item.id.text(), item.name ? " \"" + *item.name + "\"" : "");
      }
    }
    fmt::print("left out {} entries\n", ledger->dropped());
    for (const auto& issue : ledger->issues()) fmt::print("  {}: {}\n", issue.path, issue.reason);
  } catch (const std::exception& e) {
    fmt::print(stderr, "the document cannot be read: {}\n", e.what());
    return 1;
  }
  return 0;
}
