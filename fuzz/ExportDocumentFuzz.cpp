// Reads arbitrary bytes as an export document: the reader refuses with an ImportError and nothing
// else, and what it accepts holds a dock, at most 64 displays with distinct keys (non-empty in an
// export document), and portable settings (no known displays). An accepted document is written
// again (refused only as too large) and reads back, and merging it onto a default document never
// throws.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Exchange/SettingsImport.hpp"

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

    try {
      const SettingsExport again = SettingsExport::decode(read.encoded());
      check(!again.isBareSettingsFile && again.displays.size() <= read.displays.size());
    } catch (const SettingsExport::ImportError& error) {
      check(error.kind == SettingsExport::ImportError::Case::tooLarge);
    }

    using namespace vidoduro;
    const ImportContext context(
        {ExportedDisplay{"display-1", "Built-in", true, true, true},
         ExportedDisplay{"display-2", "Studio", false, false, true, 1512.0, 0.0, 2560.0, 1440.0}},
        "/Users/me", "/Users/me/Library/Containers/app/Data", true,
        [](const std::optional<std::string>& path,
           const std::optional<std::string>&) -> std::optional<ResolvedApp> {
          if (!path || path->size() % 2) return std::nullopt;
          return ResolvedApp{*path, std::nullopt, "App"};
        });
    const SettingsImport::Result merged =
        SettingsImport::apply(read, DockSettings(), {}, MissingAppPolicy::drop,
                              UnlistedTargetPolicy::keepKnown, {"presets"}, context);
    check(merged.settings.didInitialImport);
  } catch (const SettingsExport::ImportError&) {
  }
  return 0;
}
