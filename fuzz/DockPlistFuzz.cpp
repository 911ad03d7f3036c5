// Reads arbitrary bytes as the macOS Dock's preference file and mirrors its items: the reader
// either refuses the bytes with its own errors or gives a dictionary, and the mirrored list stays
// within the document's limits with unique IDs. Nothing touches the file system: every target
// counts as missing except those ending in ".app".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "VidoDuro/Support/PropertyList.hpp"
#include "VidoDuro/SystemDock/SystemDockContents.hpp"

namespace {
namespace Contents = vidoduro::SystemDockContents;

void check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vidoduro::json::Value preferences;
  try {
    preferences =
        Contents::preferences(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const vidoduro::PropertyList::ParseError&) {
    return 0;
  } catch (const Contents::ReadError&) {
    return 0;
  }
  check(preferences.isObject());
  const auto exists = [](const std::string& path) { return path.ends_with(".app"); };
  const auto make = [](const vidoduro::URL& url) {
    return vidoduro::DockItem::app(Contents::path(url));
  };
  const std::optional<vidoduro::DockLayout> layout =
      Contents::mirrorLayout(preferences, std::nullopt, true, "/Users/fuzz", exists, make);
  if (!layout) return 0;
  check(layout->items.size() <= 300);
  std::unordered_set<vidoduro::Uuid> ids;
  for (const vidoduro::DockItem& item : layout->allItems()) check(ids.insert(item.id).second);
  return 0;
}
