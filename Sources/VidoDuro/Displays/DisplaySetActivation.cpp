// Switching the document to the display set of the connected displays: the docks' places are
// remembered per set and restored when the set comes back.
#include <algorithm>
#include <unordered_set>

#include "VidoDuro/Displays/DisplaySet.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/SystemDock/DockPlace.hpp"

namespace vidoduro {

namespace {

using Arrangement = DisplayArrangements::Arrangement;

// Puts the arrangement of `displays` last, so `saved` runs from the least to the most recently
// activated set. A set not yet saved gets room: while 32 are saved, the least recently activated
// one other than `leaving` is dropped, so a new set never makes the value exceed the limit.
void makeMostRecent(std::vector<Arrangement>& saved, const std::vector<std::string>& displays,
                    const std::optional<std::vector<std::string>>& leaving) {
  const auto isSet = [](const std::vector<std::string>& set) {
    return [&set](const Arrangement& a) { return DisplayKeys::same(a.displays, set); };
  };
  const auto at = std::find_if(saved.begin(), saved.end(), isSet(displays));
  if (at != saved.end()) {
    std::rotate(at, std::next(at), saved.end());
    return;
  }
  while (static_cast<std::int64_t>(saved.size()) >= DisplayArrangements::maxArrangements) {
    const auto evicted = std::find_if(saved.begin(), saved.end(), [&](const Arrangement& a) {
      return !leaving || !DisplayKeys::same(a.displays, *leaving);
    });
    if (evicted == saved.end()) break;
    saved.erase(evicted);
  }
}

void restore(std::vector<DockConfig>& docks, const Arrangement& from) {
  for (DockConfig& d : docks) {
    const auto p = std::find_if(from.positions.begin(), from.positions.end(),
                                [&](const auto& position) { return position.dockID == d.id; });
    if (p == from.positions.end()) continue;
    d.displayUUID = p->displayUUID;
    d.edge = p->edge;
    d.alignment = p->alignment;
    d.floating = p->floating;
    d.zone = p->zone;
  }
}

bool placesAreDistinct(const std::vector<DockConfig>& docks) {
  std::unordered_set<DockPlace> places;
  for (const DockConfig& d : docks) {
    if (!d.zone && !places.insert(DockPlace(d.displayUUID, d.edge)).second) return false;
  }
  return true;
}

}  // namespace

void DockSettings::activateDisplaySet(const DisplaySet::Fingerprint& fingerprint) {
  const std::vector<std::string>& set = fingerprint.set;
  if (!fingerprint.stable || set.empty() || !DisplayKeys::same(set, DisplaySet::canonical(set))) {
    displayArrangements.active.reset();
    return;
  }
  if (displayArrangements.active && DisplayKeys::same(*displayArrangements.active, set)) return;

  DockSettings copy = *this;
  DisplayArrangements& arrangements = copy.displayArrangements;
  const std::optional<std::vector<std::string>> leaving = arrangements.active;
  arrangements.remember(copy.docks);

  // A preset bound to the set supplies the docks when presets follow the displays.
  const bool presetSupplies = presetSwitching != PresetSwitching::manual && presetSlot(set);
  if (!presetSupplies) {
    const auto saved =
        std::find_if(arrangements.saved.begin(), arrangements.saved.end(),
                     [&](const Arrangement& a) { return DisplayKeys::same(a.displays, set); });
    if (saved != arrangements.saved.end()) {
      restore(copy.docks, *saved);
      if (!placesAreDistinct(copy.docks)) {
        displayArrangements.active.reset();
        throw TabError::invalidStructure("displayArrangements.positions");
      }
    }
  }

  makeMostRecent(arrangements.saved, set, leaving);
  arrangements.active = set;
  arrangements.remember(copy.docks);
  try {
    arrangements.validate();
  } catch (const TabError&) {
    displayArrangements.active.reset();
    throw;
  }
  *this = std::move(copy);
}

}  // namespace vidoduro
