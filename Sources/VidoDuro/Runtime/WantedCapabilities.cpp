/*
 * Turns a settings document into a map from each wanted capability to the setting keys that ask
 * for it, and holds that map against the runtime environment. unmetWishes keeps the entries that
 * usable() does not report as available, and missingPermissions narrows those to the ones that
 * fail for want of a permission. permissionsInUse starts from the full map instead, so it also
 * names permissions already granted. The map is built anew on each call, so the answers follow the
 * settings passed in.
 */
#include <algorithm>
#include <set>

#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

// What a settings document wants of the runtime: the capabilities its options need, and what of
// that the current environment cannot give.

namespace vidoduro {

namespace {

using C = Capability;

bool anyDock(const DockSettings& settings, bool (*matches)(const DockConfig&)) {
  return std::any_of(settings.docks.begin(), settings.docks.end(), matches);
}

// Whether some tile of the current tab layouts (presets excluded; only each layout's own tiles,
// neither group members nor sequence steps) matches.
template <class Matches>
bool anyCurrentTile(const DockSettings& settings, Matches matches) {
  for (const TabLayoutRecord& record : settings.tabLayouts(false)) {
    if (std::any_of(record.layout.items.begin(), record.layout.items.end(), matches)) return true;
  }
  return false;
}

// The set has already dropped duplicates and sorted by enumerator value, which is declaration
// order as long as Permission numbers its cases in ascending order.
std::vector<Permission> inDeclarationOrder(const std::set<Permission>& permissions) {
  return {permissions.begin(), permissions.end()};
}

}  // namespace

// One key may stand under several capabilities, and one capability may collect several keys in the
// order of the checks below. With both shortcuts set, globalShortcut holds
// "windowSwitcherShortcut" and then "launcherShortcut".
std::map<Capability, std::vector<std::string>> DockSettings::wantedCapabilities() const {
  std::map<Capability, std::vector<std::string>> wanted;
  const auto want = [&wanted](Capability capability, const char* key) {
    // The entry is created by its first key, so a capability that no setting asks for is absent
    // from the map and no key list is empty.
    wanted[capability].emplace_back(key);
  };

  if (showBadges) want(C::badges, "showBadges");
  if (windowSwitcherShortcut) {
    want(C::windowTracking, "windowSwitcherShortcut");
    want(C::globalShortcut, "windowSwitcherShortcut");
  }
  if (launcherShortcut) want(C::globalShortcut, "launcherShortcut");
  if (anyDock(*this, [](const DockConfig& d) {
        return d.runningAppMonitorScope == RunningAppMonitorScope::dockDisplay;
      })) {
    want(C::windowPresence, "docks.runningAppMonitorScope");
  }
  if (anyDock(*this, [](const DockConfig& d) { return d.runningAppsOnCurrentDesktops; })) {
    want(C::windowPresence, "docks.runningAppsOnCurrentDesktops");
  }
  if (anyDock(*this, [](const DockConfig& d) { return d.wantsWindowView(); }))
    want(C::windowTracking, "docks.viewMode");
  if (focusShortcut) want(C::keyboardNavigation, "focusShortcut");
  if (keepWindowsClear) want(C::windowAvoidance, "keepWindowsClear");
  if (magicSwitch) want(C::windowPlacement, "magicSwitch");
  if (windowPlacement != WindowPlacementMode::system) want(C::windowPlacement, "windowPlacement");
  if (windowPreviews) want(C::windowPictures, "windowPreviews");
  switch (scrollOnIcon) {
    case IconScrollAction::cycleWindows:
      want(C::windowList, "scrollOnIcon");
      break;
    case IconScrollAction::showHide:
      want(C::hideOtherApps, "scrollOnIcon");
      break;
    case IconScrollAction::none:
      break;
  }
  switch (clickOnActiveApp) {
    case ActiveAppClickAction::hide:
      want(C::hideOtherApps, "clickOnActiveApp");
      break;
    case ActiveAppClickAction::minimize:
    case ActiveAppClickAction::cycleWindows:
      want(C::windowList, "clickOnActiveApp");
      break;
    case ActiveAppClickAction::activate:
      break;
  }
  // The document's value and the docks' own values are tested apart, so both can add a key: the
  // list is then "fullScreenBehavior", "docks".
  if (fullScreenBehavior == FullScreenBehavior::makeRoom)
    want(C::fullScreenMakeRoom, "fullScreenBehavior");
  if (anyDock(*this, [](const DockConfig& d) {
        return d.fullScreenBehavior == FullScreenBehavior::makeRoom;
      })) {
    want(C::fullScreenMakeRoom, "docks");
  }
  if (hideSystemDock) want(C::systemDockControl, "hideSystemDock");
  if (stackThumbnails) want(C::folderThumbnails, "stackThumbnails");
  if (dropIntoFolders) want(C::dropIntoFolders, "dropIntoFolders");
  if (anyCurrentTile(*this, [](const DockItem& tile) {
        return tile.action && requiresKeyboardCommands(tile.action->kind);
      })) {
    want(C::keyboardCommands, "docks");
  }
  const bool trashTile =
      anyCurrentTile(*this, [](const DockItem& tile) { return tile.kind == DockItemKind::trash; });
  // A mirroring dock counts even when no tab layout holds a trash tile. Joining both conditions in
  // one test keeps "docks" from being added twice.
  if (trashTile ||
      anyDock(*this, [](const DockConfig& d) { return d.mirrorsSystemDock == true; })) {
    want(C::trash, "docks");
    want(C::emptyTrash, "docks");
  }
  return wanted;
}

std::vector<RuntimeEnvironment::UnmetWish> RuntimeEnvironment::unmetWishes(
    const DockSettings& settings) const {
  std::vector<UnmetWish> unmet;
  // The loop owns the temporary map, so the key lists can be moved out of it; the capability is
  // the map's constant key and is copied.
  for (auto& [capability, keys] : settings.wantedCapabilities()) {  // keyed in declaration order
    Availability answer = usable(capability);
    if (!answer.isAvailable()) unmet.push_back({capability, std::move(answer), std::move(keys)});
  }
  return unmet;
}

std::vector<Permission> RuntimeEnvironment::missingPermissions(const DockSettings& settings) const {
  std::set<Permission> missing;
  for (const UnmetWish& wish : unmetWishes(settings)) {
    // Wishes refused for another reason are passed over, since granting a permission would not
    // meet them.
    if (const auto* needs = std::get_if<Availability::NeedsPermission>(&wish.availability.value)) {
      missing.insert(needs->permission);
    }
  }
  return inDeclarationOrder(missing);
}

std::vector<Permission> RuntimeEnvironment::permissionsInUse(const DockSettings& settings) const {
  std::set<Permission> inUse;
  for (const auto& [capability, keys] : settings.wantedCapabilities()) {
    // A capability with no permission behind it adds nothing, and two that share one add it once.
    if (const auto behind = permission(capability)) inUse.insert(*behind);
  }
  return inDeclarationOrder(inUse);
}

}  // namespace vidoduro
