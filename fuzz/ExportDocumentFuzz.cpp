// Reads arbitrary bytes as an export document: the reader refuses with an ImportError and nothing
// else, and what it accepts holds a dock, at most 64 displays with distinct keys (non-empty in an
// export document), and portable settings (no known displays).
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
    // A bare settings file lists the display keys its docks name, and the settings reader keeps a
    // dock whose key is empty, so only an export document's own list is known to hold no empty key.
    std::set<std::string> keys;
    for (const auto& display : read.displays)
      check((read.isBareSettingsFile || !display.uuid.empty()) && keys.insert(display.uuid).second);
    check(read.settings.knownDisplays.empty());
    bool docks = !read.settings.docks.empty();
    for (const auto& preset : read.settings.presets) docks |= !preset.content.docks.empty();
    check(docks);
  } catch (const SettingsExport::ImportError&) {
  }
  return 0;
}
