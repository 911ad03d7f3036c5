// Reads arbitrary bytes as an export document: the reader refuses with an ImportError and nothing
// else, and what it accepts holds a dock, at most 64 displays with non-empty distinct keys, and
// portable settings (no known displays).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "VidoDuro/Exchange/SettingsExport.hpp"

namespace {
void check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vidoduro::SettingsExport;
  try {
    const SettingsExport read =
        SettingsExport::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    check(read.displays.size() <= SettingsExport::maxDisplays);
    std::set<std::string> keys;
    for (const auto& display : read.displays)
      check(!display.uuid.empty() && keys.insert(display.uuid).second);
    check(read.settings.knownDisplays.empty());
    bool docks = !read.settings.docks.empty();
    for (const auto& preset : read.settings.presets) docks |= !preset.content.docks.empty();
    check(docks);
  } catch (const SettingsExport::ImportError&) {
  }
  return 0;
}
