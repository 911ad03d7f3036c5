// Feeds bytes through a lenient read of a list of dock tiles and checks what must hold of every
// tile that was read: it writes and reads back to itself, its canonical form is stable, and the
// same-target test is symmetric. The raw bytes also go through the link and path parsers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "VidoDuro/Content/ApplicationFolders.hpp"
#include "VidoDuro/Content/DockItem.hpp"
#include "VidoDuro/Content/DockLink.hpp"
#include "VidoDuro/Content/Lossy.hpp"

namespace {
using namespace vidoduro;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void checkTile(const DockItem& item, const DockItem& previous) {
  const std::string text = json::encodeToString(item);
  check(json::decode<DockItem>(text) == item);
  const DockItem canonical = item.canonicalized();
  check(canonical.canonicalized() == canonical);
  check(item.sameTarget(previous) == previous.sameTarget(item));
  if (auto url = item.linkURL()) check(DockLink::isValid(url->absoluteString()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto url = DockLink::url(bytes)) {
    check(DockLink::url(url->absoluteString()) == url);
    (void)DockLink::monogram(*url);
    (void)DockLink::colorIndex(*url, 7);
  }
  (void)ApplicationFolders::contains(bytes, "/Users/fuzz");

  auto ledger = std::make_shared<DecodeLedger>();
  const json::Context context = DecodeLedger::makeContext(ledger);
  try {
    const json::Document doc = json::Document::parse(bytes);
    const json::Decoder root = doc.root(&context);
    if (root.kind() != json::Decoder::Kind::object) return 0;
    auto items = lossyList<DockItem>(root, "items");
    if (!items) return 0;
    for (std::size_t i = 0; i < items->size(); ++i)
      checkTile((*items)[i], (*items)[i == 0 ? 0 : i - 1]);
  } catch (const vidoduro::Error&) {
  }
  return 0;
}
