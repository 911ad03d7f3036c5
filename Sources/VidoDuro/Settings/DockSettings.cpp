/*
 * Builds the default settings document and answers what a given dock shows and how it looks and
 * behaves. Dock ids are resolved through `dock()`, and the per-dock queries then either take the
 * dock's own value or fall back to the global option. `shownTabID` makes the choice of tab for
 * both `layoutFor` and `shownTab`, so the items and the tab identity reported for a dock agree.
 * Apart from the constructor, `setSharedLayout` alone changes the document here.
 */
#include "VidoDuro/Settings/DockSettings.hpp"

#include <utility>

namespace vidoduro {

// The list edits keep the same limits as the document check.
static_assert(DockSettingsLimits::maxItemsPerList == DockSettings::maxItemsPerList);
static_assert(DockSettingsLimits::maxGroupMembers == DockSettings::maxGroupMembers);
static_assert(DockSettingsLimits::maxGroupMembersPerList == DockSettings::maxGroupMembersPerList);
static_assert(DockSettingsLimits::maxNameLength == DockSettings::maxNameLength);
static_assert(DockSettingsLimits::maxPathLength == DockSettings::maxPathLength);
static_assert(DockSettingsLimits::maxBookmarkSize == DockSettings::maxBookmarkSize);

// An id is returned only after it was found in `set`, which callers rely on. A selection naming no
// tab of the set is passed over, not cleared.
std::optional<Uuid> DockSettings::shownTabID(const DockTabSet& set,
                                             const std::optional<Uuid>& selected) {
  if (selected && set.tab(*selected)) return selected;
  if (set.tab(set.primaryTabID)) return set.primaryTabID;
  return std::nullopt;
}

DockSettings::DockSettings() : documentID(Uuid::random()) {
  // One id serves as both the set's primary tab ID and the tab's own id; with two different ids
  // the new document would show no tab.
  const Uuid tabID = Uuid::random();
  sharedTabs = DockTabSet{Uuid::random(),
                          tabID,
                          {DockTab{.id = tabID,
                                   .name = std::string(defaultTabName),
                                   .color = std::nullopt,
                                   .runningApps = RunningAppsChoice::inherit,
                                   .contentRevision = 0,
                                   .layout = {}}}};
}

DockLayout DockSettings::sharedLayout() const {
  const auto index = DockConfig::primaryIndex(sharedTabs);
  return index ? sharedTabs.tabs[*index].layout : DockLayout{};
}

// Because the revision stays, a ContentContext read earlier is not made stale by this write.
void DockSettings::setSharedLayout(DockLayout layout) {
  if (const auto index = DockConfig::primaryIndex(sharedTabs))
    sharedTabs.tabs[*index].layout = std::move(layout);
}

// The pointer refers into `docks`, so adding, removing or reassigning docks can leave it dangling;
// null when no dock has the id.
const DockConfig* DockSettings::dock(const Uuid& id) const {
  for (const DockConfig& d : docks) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

// Returns copies: changing them does not touch the document.
std::vector<DockConfig> DockSettings::docksOn(std::string_view displayKey) const {
  std::vector<DockConfig> out;
  for (const DockConfig& d : docks) {
    if (d.displayUUID == displayKey) out.push_back(d);
  }
  return out;
}

DockLayout DockSettings::activeLayout(const DockTabSet& in, const std::optional<Uuid>& selected) {
  const auto tabID = shownTabID(in, selected);
  if (!tabID) return {};
  // The lookup needs no check, since `shownTabID` has just found this id in the same set.
  return in.tab(*tabID)->layout;
}

DockLayout DockSettings::layoutFor(const Uuid& dockID) const {
  const DockConfig* d = dock(dockID);
  if (!d || d->mirrorsSystemDock == true) return {};
  // Shared and own sets have separate selections, so each is paired with its own set.
  if (!d->usesOwnItems) return activeLayout(sharedTabs, d->selectedSharedTabID);
  const DockTabSet* own = d->ownTabs.set();
  return own ? activeLayout(*own, d->selectedOwnTabID) : DockLayout{};
}

EffectiveDockAppearance DockSettings::globalAppearance() const {
  return EffectiveDockAppearance{.iconSize = iconSize,
                                 .magnification = magnification,
                                 .magnifiedSize = magnifiedSize,
                                 .spacing = spacing,
                                 .edgeMargin = edgeMargin,
                                 .appearance = appearance,
                                 .backgroundOpacity = backgroundOpacity,
                                 .backgroundTint = backgroundTint,
                                 .fadeWhenOverlapped = fadeWhenOverlapped,
                                 .roundness = roundness,
                                 .showIndicators = showIndicators,
                                 .showLabels = showLabels,
                                 .showBadges = showBadges};
}

EffectiveDockAppearance DockSettings::effectiveAppearance(
    const std::optional<Uuid>& forDock) const {
  return EffectiveDockAppearance::resolve(globalAppearance(), forDock ? dock(*forDock) : nullptr);
}

FullScreenBehavior DockSettings::fullScreenBehaviorFor(const Uuid& dockID) const {
  const DockConfig* d = dock(dockID);
  return d && d->fullScreenBehavior ? *d->fullScreenBehavior : fullScreenBehavior;
}

TabStripVisibility DockSettings::tabStripVisibilityFor(const Uuid& dockID) const {
  const DockConfig* d = dock(dockID);
  return d && d->tabStripVisibility ? *d->tabStripVisibility : tabStripVisibility;
}

bool DockSettings::autohideFor(const Uuid& dockID) const {
  const DockConfig* d = dock(dockID);
  // The condition tests whether an override is present, not its value: a dock with `autohide`
  // false stays false even when the global option is true.
  return d && d->autohide ? *d->autohide : autohide;
}

std::optional<DockSettings::ShownTab> DockSettings::shownTab(const Uuid& ofDock) const {
  const DockConfig* d = dock(ofDock);
  // Mirroring is tested before `usesOwnItems`, so it wins when both are set, as in `layoutFor`.
  if (!d || d->mirrorsSystemDock == true) return std::nullopt;
  const DockTabSet* set = &sharedTabs;
  std::optional<Uuid> selected = d->selectedSharedTabID;
  if (d->usesOwnItems) {
    set = d->ownTabs.set();
    if (!set) return std::nullopt;
    selected = d->selectedOwnTabID;
  }
  const auto tabID = shownTabID(*set, selected);
  if (!tabID) return std::nullopt;
  return ShownTab{set->id, *tabID};
}

}  // namespace vidoduro
