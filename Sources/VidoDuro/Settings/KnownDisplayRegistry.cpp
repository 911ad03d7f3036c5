// The registry of known displays: recording a connected display and moving everything the
// document holds for one display key onto another.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "VidoDuro/Displays/DisplaySet.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"

namespace vidoduro {

namespace {

struct MergedDocks {
  std::vector<DockConfig> docks;
  std::map<Uuid, Uuid> collapsedIDs;  // removed dock id -> the id of the dock that took its edge
};

// The docks with every dock on `from` moved to `into`. Two edge docks meeting on one edge of
// `into` refuse the merge unless collapsing is allowed and one of them is a default dock, which
// then disappears (its id recorded with the survivor's).
std::optional<MergedDocks> mergeDocks(std::vector<DockConfig> docks, std::string_view from,
                                      const std::string& into, bool collapse) {
  const auto isCustom = DockSettings::hasCustomDockConfiguration;
  // Removals are only marked while the loops run, so the indexes i and j stay valid; the surviving
  // docks are gathered at the end in their old order.
  std::set<std::size_t> removed;
  std::map<Uuid, Uuid> collapsed;
  for (std::size_t i = 0; i < docks.size(); ++i) {
    if (!DisplayKeys::same(docks[i].displayUUID, from)) continue;
    // A zone dock moves without a collision test, as only edge docks compete for an edge.
    if (docks[i].zone) {
      docks[i].displayUUID = into;
      continue;
    }
    bool dropped = false;
    // Looks for an edge dock that already holds this edge on `into`, including one moved there
    // earlier in this loop. The dock at i cannot meet itself, because mergeDisplay has ruled out
    // `from` and `into` being the same key. With collapsing allowed, a default bottom dock from
    // `from` meeting a custom bottom dock on `into` is dropped and its id mapped to the custom
    // one. If the moving dock is the custom one, the default dock on `into` goes instead; two
    // custom docks refuse the merge.
    for (std::size_t j = 0; j < docks.size(); ++j) {
      const DockConfig& other = docks[j];
      if (removed.count(j) != 0 || other.zone || other.edge != docks[i].edge ||
          !DisplayKeys::same(other.displayUUID, into)) {
        continue;
      }
      if (!collapse) return std::nullopt;
      // The moving dock is tested first, so when both are default docks the one already on `into`
      // stays.
      if (!isCustom(docks[i])) {
        collapsed[docks[i].id] = other.id;
        removed.insert(i);
        dropped = true;
      } else if (!isCustom(other)) {
        collapsed[other.id] = docks[i].id;
        removed.insert(j);
      } else {
        return std::nullopt;
      }
      break;
    }
    if (!dropped) docks[i].displayUUID = into;
  }
  MergedDocks out;
  out.collapsedIDs = std::move(collapsed);
  for (std::size_t i = 0; i < docks.size(); ++i) {
    if (removed.count(i) == 0) out.docks.push_back(std::move(docks[i]));
  }
  return out;
}

// A key list with `from` replaced by `into`, in canonical form.
std::vector<std::string> rewritten(std::vector<std::string> keys, std::string_view from,
                                   const std::string& into) {
  // Replacing can leave `into` in the list twice or out of order, so the canonical form is made
  // afterwards.
  for (std::string& key : keys) {
    if (DisplayKeys::same(key, from)) key = into;
  }
  return DisplaySet::canonical(keys);
}

bool containsList(const std::vector<std::vector<std::string>>& lists,
                  const std::vector<std::string>& list) {
  return std::any_of(lists.begin(), lists.end(),
                     [&](const auto& other) { return DisplayKeys::same(other, list); });
}

void rewriteKey(std::optional<std::string>& key, std::string_view from, const std::string& into) {
  if (key && DisplayKeys::same(*key, from)) key = into;
}

// The saved arrangements after the merge: lists rewritten (emptied ones dropped), positions of
// collapsed docks handed to their survivors, and entries that now name one set joined.
std::vector<DisplayArrangements::Arrangement> mergedArrangements(
    const std::vector<DisplayArrangements::Arrangement>& saved, std::string_view from,
    const std::string& into, const std::map<Uuid, Uuid>& collapsed) {
  using Position = DisplayArrangements::Position;
  std::vector<DisplayArrangements::Arrangement> out;
  for (const auto& entry : saved) {
    std::vector<std::string> displays = rewritten(entry.displays, from, into);
    if (displays.empty()) continue;
    // The docks that keep a position of their own in this entry are collected first, so that a
    // survivor's own position wins wherever it stands in the list.
    std::set<Uuid> kept;
    for (const Position& p : entry.positions) {
      if (collapsed.count(p.dockID) == 0) kept.insert(p.dockID);
    }
    std::vector<Position> positions;
    std::set<Uuid> taken;
    for (Position p : entry.positions) {
      if (DisplayKeys::same(p.displayUUID, from)) p.displayUUID = into;
      if (const auto survivor = collapsed.find(p.dockID); survivor != collapsed.end()) {
        // With d1 collapsed into d2, a position of d1 is discarded if d2 has its own here; if only
        // d1 has one, d2 inherits it.
        if (kept.count(survivor->second) != 0) continue;
        p.dockID = survivor->second;
      }
      // Several docks can collapse into one survivor, so the first position for an id is kept and
      // later ones are dropped.
      if (!taken.insert(p.dockID).second) continue;
      positions.push_back(std::move(p));
    }
    // When A is merged into B, entries saved for {A, C} and {B, C} both come to name B and C, so
    // the second has to join the first.
    const auto earlier = std::find_if(out.begin(), out.end(), [&](const auto& e) {
      return DisplayKeys::same(e.displays, displays);
    });
    if (earlier == out.end()) {
      out.push_back({std::move(displays), std::move(positions)});
      continue;
    }
    // The later entry's positions win, and the earlier entry only adds docks the later one lacks,
    // until the limit is reached. The joined entry keeps the earlier one's place in the list.
    for (const Position& p : earlier->positions) {
      if (positions.size() >= static_cast<std::size_t>(DisplayArrangements::maxPositions)) break;
      if (taken.insert(p.dockID).second) positions.push_back(p);
    }
    earlier->displays = std::move(displays);
    earlier->positions = std::move(positions);
  }
  return out;
}

}  // namespace

// Tells whether a dock carries anything a user would lose if it vanished. mergeDocks lets only a
// dock for which this is false disappear, so a new per-dock setting has to be tested here too, or
// a merge could drop it silently.
bool DockSettings::hasCustomDockConfiguration(const DockConfig& d) {
  if (d.zone || d.edge != DockEdge::bottom || d.alignment != DockAlignment::center || !d.enabled ||
      d.usesOwnItems || d.mirrorsSystemDock == true || d.actionPad == true) {
    return true;
  }
  // usesOwnItems is false by now, but a dock can still hold its own tabs, and they would be lost
  // with it. A single tab with no items, no color and inherited running apps does not count.
  if (const DockTabSet* own = d.ownTabs.set()) {
    if (own->tabs.size() > 1) return true;
    if (own->tabs.size() == 1) {
      const DockTab& only = own->tabs.front();
      if (!only.layout.items.empty() || only.color ||
          only.runningApps != RunningAppsChoice::inherit) {
        return true;
      }
    }
  }
  if (d.usesOwnIconSize() || d.magnification()) return true;
  // Overrides that are present but empty change nothing, so they leave the dock a default one.
  if (d.appearanceOverrides && !d.appearanceOverrides->isEmpty()) return true;
  if (d.fullScreenBehavior || d.autohide || d.floating || d.rows || d.columns || d.captions ||
      d.viewMode || d.windowGrouping || d.tabStripVisibility || d.tabSwitcher) {
    return true;
  }
  return d.runningAppMonitorScope != RunningAppMonitorScope::allDisplays ||
         d.runningAppsOnCurrentDesktops;
}

// Does all the work on a copy and assigns it back as the last step, so each refusal returns false
// with the document untouched.
bool DockSettings::mergeDisplay(const std::string& from, const std::string& into,
                                bool collapseDefaultEdgeCollisions) {
  if (DisplayKeys::same(from, into)) return false;
  DockSettings copy = *this;
  auto merged = mergeDocks(copy.docks, from, into, collapseDefaultEdgeCollisions);
  if (!merged) return false;
  copy.docks = std::move(merged->docks);
  rewriteKey(copy.windowPlacementDisplayUUID, from, into);
  rewriteKey(copy.pinSystemDockDisplayUUID, from, into);

  // A set two presets would share after the rewrite stays with the lower slot.
  std::vector<std::vector<std::string>> claimed;
  // Each set that is kept is added to `claimed`, and later presets are checked against it. Merging
  // A into B with {A} in slot 1 and {B} in slot 2 gives slot 1 the set {B} and leaves slot 2
  // without it. Duplicates within one preset go the same way.
  for (const std::size_t i : presetOrder()) {
    DockPreset& preset = copy.presets[i];
    // Each preset's docks are checked on their own, and a collision in one preset refuses the
    // whole merge. The ids collapsed here are not passed on; the saved arrangements follow the
    // document's own docks.
    auto presetDocks = mergeDocks(preset.content.docks, from, into, collapseDefaultEdgeCollisions);
    if (!presetDocks) return false;
    preset.content.docks = std::move(presetDocks->docks);
    rewriteKey(preset.content.windowPlacementDisplayUUID, from, into);
    std::vector<std::vector<std::string>> sets;
    for (const auto& set : preset.displaySets) {
      std::vector<std::string> keys = rewritten(set, from, into);
      if (keys.empty() || containsList(claimed, keys)) continue;
      claimed.push_back(keys);
      sets.push_back(std::move(keys));
    }
    preset.displaySets = std::move(sets);
  }

  DisplayArrangements& arrangements = copy.displayArrangements;
  if (arrangements.active) arrangements.active = rewritten(*arrangements.active, from, into);
  arrangements.saved = mergedArrangements(arrangements.saved, from, into, merged->collapsedIDs);

  if (auto name = DisplayKeys::find(copy.knownDisplays, from); name != copy.knownDisplays.end()) {
    // The name is moved out before the erase, which invalidates the iterator. `into` keeps a name
    // of its own and takes the old one only if it has none or an empty one.
    std::string removed = std::move(name->second);
    copy.knownDisplays.erase(name);
    const auto own = DisplayKeys::find(copy.knownDisplays, into);
    if (own == copy.knownDisplays.end() || own->second.empty())
      DisplayKeys::assign(copy.knownDisplays, into, std::move(removed));
  }
  if (auto identity = DisplayKeys::find(copy.displayIdentities, from);
      identity != copy.displayIdentities.end()) {
    // Unlike the name, an identity already recorded for `into` is kept whatever it holds.
    DisplayDeviceIdentity removed = std::move(identity->second);
    copy.displayIdentities.erase(identity);
    if (DisplayKeys::find(copy.displayIdentities, into) == copy.displayIdentities.end())
      copy.displayIdentities.emplace(into, std::move(removed));
  }

  try {
    // Checks the merged result as a whole; an Error becomes a plain refusal.
    copy.validateTabs();
  } catch (const Error&) {
    return false;
  }
  *this = std::move(copy);
  return true;
}

// Records a display and, when its key is new, first looks for a known but disconnected display
// that seems to be the same device. A single match has its docks, presets and arrangements moved
// to the new key; otherwise the display is recorded as new and may get a default dock.
void DockSettings::registerDisplay(std::string_view uuid, std::string_view name,
                                   const std::optional<DisplayDeviceIdentity>& identity,
                                   const std::optional<std::vector<std::string>>& connectedUUIDs) {
  const std::string key = TextHygiene::limited(uuid);
  const std::string cleanName = TextHygiene::limited(name);
  // Read before the key is stored below. It also keeps a known display whose docks were removed
  // from getting a new one each time it is registered.
  const bool isNew = DisplayKeys::find(knownDisplays, key) == knownDisplays.end();

  // Without the list of connected displays there is no telling which known ones are absent, so no
  // match is tried.
  if (isNew && connectedUUIDs) {
    DisplayKeys::KeySet connected{key};
    for (const std::string& k : *connectedUUIDs) connected.insert(TextHygiene::limited(k));
    std::vector<std::string> candidates;
    for (std::string& k : DisplayKeys::sortedKeys(knownDisplays)) {
      // A display that is still connected cannot be the old form of this one, so two identical
      // monitors in use together stay separate.
      if (!DisplayKeys::contains(connected, k)) candidates.push_back(std::move(k));
    }
    std::vector<std::string> matches;
    if (identity) {
      for (const std::string& k : candidates) {
        const auto recorded = DisplayKeys::find(displayIdentities, k);
        if (recorded != displayIdentities.end() && recorded->second.matches(*identity))
          matches.push_back(k);
      }
    }
    // The name is a fallback for displays with no recorded identity. One whose identity was
    // recorded and did not match is not accepted on its name alone.
    if (matches.empty() && !cleanName.empty()) {
      for (const std::string& k : candidates) {
        if (DisplayKeys::find(displayIdentities, k) == displayIdentities.end() &&
            DisplayKeys::same(DisplayKeys::find(knownDisplays, k)->second, cleanName)) {
          matches.push_back(k);
        }
      }
    }
    // Two or more matches are ambiguous and count as none. Collapsing is off, so a dock collision
    // refuses the merge and the display is recorded as new below.
    if (matches.size() == 1 && mergeDisplay(matches.front(), key, false)) {
      // The merge may have brought over the old name and identity, so the values reported now
      // replace them.
      DisplayKeys::assign(knownDisplays, key, cleanName);
      if (identity) DisplayKeys::assign(displayIdentities, key, *identity);
      return;
    }
  }

  DisplayKeys::assign(knownDisplays, key, cleanName);
  if (identity) DisplayKeys::assign(displayIdentities, key, *identity);
  // addDock refuses a document that is already full, as storing it would.
  if (isNew && addDockForNewDisplays &&
      std::none_of(docks.begin(), docks.end(),
                   [&](const DockConfig& d) { return DisplayKeys::same(d.displayUUID, key); })) {
    addDock(key, DockEdge::bottom);
  }
}

}  // namespace vidoduro
