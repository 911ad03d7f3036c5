// Presets bound to display sets: claiming, adopting and releasing a set, the lookup of the preset
// bound to a set, and the decision taken when the connected displays change.
#include <algorithm>

#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {

namespace {

bool holdsSet(const DockPreset& p, const std::vector<std::string>& set) {
  return std::any_of(p.displaySets.begin(), p.displaySets.end(),
                     [&](const auto& held) { return DisplayKeys::same(held, set); });
}

void removeSet(DockPreset& p, const std::vector<std::string>& set) {
  std::erase_if(p.displaySets, [&](const auto& held) { return DisplayKeys::same(held, set); });
}

DockPreset* firstWithSlot(std::vector<DockPreset>& presets, std::int64_t slot) {
  const auto at = std::find_if(presets.begin(), presets.end(),
                               [&](const DockPreset& p) { return p.slot == slot; });
  return at == presets.end() ? nullptr : &*at;
}

}  // namespace

std::optional<std::int64_t> DockSettings::presetSlot(
    const std::vector<std::string>& matching) const {
  const std::vector<std::string> set = DisplaySet::canonical(matching);
  if (set.empty()) return std::nullopt;
  for (const DockPreset& p : presets) {
    if (holdsSet(p, set)) return p.slot;
  }
  return std::nullopt;
}

bool DockSettings::claimDisplaySet(const DisplaySet::Fingerprint& fingerprint,
                                   std::int64_t forPreset) {
  const std::vector<std::string> set = DisplaySet::canonical(fingerprint.set);
  if (!fingerprint.stable || set.empty()) return false;
  DockPreset* target = firstWithSlot(presets, forPreset);
  if (!target) return false;
  if (holdsSet(*target, set)) return true;
  if (static_cast<std::int64_t>(target->displaySets.size()) >= maxDisplaySetsPerPreset)
    return false;
  for (DockPreset& p : presets) removeSet(p, set);
  target->displaySets.push_back(set);
  return true;
}

bool DockSettings::adoptDisplaySetOnSave(const DisplaySet::Fingerprint& fingerprint,
                                         std::int64_t forPreset) {
  if (presetSwitching == PresetSwitching::manual) return false;
  const DockPreset* p = preset(forPreset);
  // A preset is adopted once, while it has no set, and never takes a set from another preset.
  if (!p || !p->displaySets.empty() || presetSlot(fingerprint.set)) return false;
  return claimDisplaySet(fingerprint, forPreset);
}

void DockSettings::releaseDisplaySet(const std::vector<std::string>& keys,
                                     std::int64_t fromPreset) {
  if (DockPreset* p = firstWithSlot(presets, fromPreset))
    removeSet(*p, DisplaySet::canonical(keys));
}

PresetDecision DockSettings::presetDecision(
    const DisplaySet::Fingerprint& connected,
    const std::optional<std::vector<std::string>>& lastEvaluated) const {
  if (presetSwitching == PresetSwitching::manual || !connected.stable || presets.empty())
    return PresetDecision::stay();
  const std::vector<std::string> set = DisplaySet::canonical(connected.set);
  if (set.empty()) return PresetDecision::stay();
  if (lastEvaluated && DisplayKeys::same(DisplaySet::canonical(*lastEvaluated), set))
    return PresetDecision::stay();
  const auto bound = presetSlot(set);
  if (!bound) return PresetDecision::stay();
  const auto loaded = loadedPresetSlot();
  if (loaded == bound) return PresetDecision::stay();
  // Loading automatically is safe only when the current settings are saved in some preset.
  if (presetSwitching == PresetSwitching::automatic && loaded) return PresetDecision::load(*bound);
  return PresetDecision::ask(*bound);
}

}  // namespace vidoduro
