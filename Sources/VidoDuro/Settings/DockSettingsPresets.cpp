// Normalising the stored presets and the display keys they and the docks name.
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {

// Works on each preset in place and leaves its display sets as they are.
void DockSettings::normalizePresets() {
  for (DockPreset& preset : presets) {
    preset.content = preset.content.normalized();
    preset.openOnLoad = DockPreset::cleanedTargets(preset.openOnLoad);
  }
}

// Collects keys from docks, window placement, preset contents and the display sets of presets.
// Being listed in the display registry does not by itself count as a reference.
std::set<std::string> DockSettings::referencedDisplayUUIDs() const {
  std::set<std::string> out;
  for (const DockConfig& d : docks) out.insert(d.displayUUID);
  if (windowPlacementDisplayUUID) out.insert(*windowPlacementDisplayUUID);
  for (const DockPreset& preset : presets) {
    const auto keys = preset.content.displayUUIDs();
    out.insert(keys.begin(), keys.end());
    for (const auto& set : preset.displaySets) out.insert(set.begin(), set.end());
  }
  return out;
}

}  // namespace vidoduro
