/*
 * Builds a dock value, keeps its older size fields in step with its appearance overrides, and
 * derives what the dock shows from its stored options. The size and magnification setters write
 * the older field first and then carry it to the overrides, if the dock has any. Reading and
 * editing the dock's own list both go through the primary tab, which is looked up by its ID on
 * each call and not remembered.
 */
#include "VidoDuro/Content/DockConfig.hpp"

#include <algorithm>
#include <cmath>

#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"

namespace vidoduro {

DockConfig::DockConfig(Uuid id, std::string displayUUID, DockEdge edge, DockAlignment alignment,
                       bool enabled, bool usesOwnItems, std::optional<DockLayout> items,
                       bool usesOwnIconSize, double iconSize,
                       std::optional<FullScreenBehavior> fullScreenBehavior,
                       std::optional<bool> autohide, std::optional<bool> mirrorsSystemDock,
                       RunningAppMonitorScope runningAppMonitorScope,
                       bool runningAppsOnCurrentDesktops, std::optional<DockZone> zone,
                       std::optional<bool> magnification)
    : id(id),
      displayUUID(std::move(displayUUID)),
      edge(edge),
      alignment(alignment),
      enabled(enabled),
      usesOwnItems(usesOwnItems),
      ownTabs(items ? OwnTabs::initialized(singleTabSet(std::move(*items)))
                    : OwnTabs::uninitialized()),
      mirrorsSystemDock(mirrorsSystemDock == true ? std::optional<bool>(true) : std::nullopt),
      appearanceOverrides(DockAppearanceOverrides{}),
      usesOwnIconSize_(usesOwnIconSize),
      iconSize_(iconSize),
      fullScreenBehavior(fullScreenBehavior),
      autohide(autohide),
      runningAppMonitorScope(runningAppMonitorScope),
      runningAppsOnCurrentDesktops(runningAppsOnCurrentDesktops),
      zone(std::move(zone)),
      magnification_(magnification) {
  // The initializer list has just made the override set present, so it can be dereferenced here
  // without a check.
  if (usesOwnIconSize) appearanceOverrides->iconSize = iconSize;
  appearanceOverrides->magnification = magnification;
}

void DockConfig::setUsesOwnIconSize(bool value) {
  usesOwnIconSize_ = value;
  if (appearanceOverrides) {
    // `iconSize_` survives switching the flag off, so off and on again brings the same size back,
    // replacing whatever size override was set in between.
    appearanceOverrides->iconSize = value ? std::optional<double>(iconSize_) : std::nullopt;
  }
}

void DockConfig::setIconSize(double value) {
  const double old = iconSize_;
  iconSize_ = value;
  // An equal size leaves the override alone even if the two have drifted apart: with 200 stored
  // and the override normalised to 128, setting 200 keeps 128, while setting 100 makes both 100.
  const bool changed = std::isnan(old) || std::isnan(value) || old != value;
  if (changed && usesOwnIconSize_ && appearanceOverrides) appearanceOverrides->iconSize = value;
}

void DockConfig::setMagnification(std::optional<bool> value) {
  magnification_ = value;
  if (appearanceOverrides) appearanceOverrides->magnification = value;
}

DockContentSource DockConfig::contentSource() const {
  // Mirroring wins over `usesOwnItems`, which keeps its value and counts again once mirroring
  // ends.
  if (mirrorsSystemDock == true) return DockContentSource::macOSDock;
  return usesOwnItems ? DockContentSource::own : DockContentSource::shared;
}

std::int64_t DockConfig::rowCount() const {
  if (!rows) return 1;
  return std::clamp<std::int64_t>(*rows, 1, 4);
}

bool DockConfig::wantsWindowView() const {
  return viewMode == DockViewMode::windows && actionPad != true && mirrorsSystemDock != true;
}

bool DockConfig::showsWindowView(const RuntimeEnvironment& environment) const {
  return wantsWindowView() && environment.usable(Capability::windowTracking).isAvailable();
}

void DockConfig::setEffectiveTabSwitcher(TabSwitcherPlacement placement) {
  // Equality is member-wise, so a present `start` would make this dock differ from one that never
  // had a switcher set.
  tabSwitcher = placement == TabSwitcherPlacement::start ? std::nullopt : std::optional(placement);
}

std::optional<DockTabSelectionStyle> DockConfig::tabSelectionStyle() const {
  if (tabStripVisibility == TabStripVisibility::always &&
      tabSwitcher == TabSwitcherPlacement::off) {
    return DockTabSelectionStyle::strip;
  }
  return std::nullopt;
}

void DockConfig::setTabSelectionStyle(std::optional<DockTabSelectionStyle> style) {
  if (style == DockTabSelectionStyle::strip) {
    tabStripVisibility = TabStripVisibility::always;
    tabSwitcher = TabSwitcherPlacement::off;
  } else {
    // This clears every other combination too, such as a strip shown `onDemand`.
    tabStripVisibility.reset();
    tabSwitcher.reset();
  }
}

DockLayout DockConfig::items() const {
  const DockTabSet* set = ownTabs.set();
  if (!set) return DockLayout{};
  const std::optional<std::size_t> primary = primaryIndex(*set);
  // The layout is returned by value; a change to it reaches the dock only through `setItems`.
  return primary ? set->tabs[*primary].layout : DockLayout{};
}

void DockConfig::setItems(DockLayout list) {
  DockTabSet* set = ownTabs.set();
  if (!set) {
    ownTabs = OwnTabs::initialized(singleTabSet(std::move(list)));
    return;
  }
  const std::optional<std::size_t> primary = primaryIndex(*set);
  // Dropping the list here would lose the caller's edit without a word: refuse it instead.
  if (!primary) throw TabError::invalidStructure("ownTabs.set.primaryTabID");
  DockTab& tab = set->tabs[*primary];
  // Comes before the overflow check, so storing an equal list succeeds even at the highest
  // revision.
  if (tab.layout == list) return;
  // Checked before the list is moved in, so that the throw leaves the tab as it was.
  if (tab.contentRevision == DockTab::maxRevision) throw TabError::revisionOverflow();
  tab.layout = std::move(list);
  tab.contentRevision += 1;
}

std::optional<std::int64_t> DockConfig::storedRows(std::optional<std::int64_t> rows) {
  // A count of 1 or less becomes absent, which `rowCount()` reads as 1 again; 7 becomes 4, as it
  // does there.
  if (!rows || *rows < 2) return std::nullopt;
  return std::min<std::int64_t>(*rows, 4);
}

std::optional<std::int64_t> DockConfig::storedColumns(std::optional<std::int64_t> columns) {
  if (!columns || *columns < 2) return std::nullopt;
  return std::min<std::int64_t>(*columns, 12);
}

DockTabSet DockConfig::singleTabSet(DockLayout list) {
  DockTab tab;
  tab.id = Uuid::random();
  tab.name = std::string(singleTabName);
  tab.color = std::nullopt;
  tab.runningApps = RunningAppsChoice::inherit;
  tab.contentRevision = 0;
  tab.layout = std::move(list);
  DockTabSet set;
  set.id = Uuid::random();
  // Copied before the tab is moved into the set on the next line.
  set.primaryTabID = tab.id;
  set.tabs.push_back(std::move(tab));
  return set;
}

std::optional<std::size_t> DockConfig::primaryIndex(const DockTabSet& in) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < in.tabs.size(); ++i) {
    if (in.tabs[i].id != in.primaryTabID) continue;
    // The scan goes on after the first match to find a duplicate: IDs A, B, A with primary A give
    // none, not 0.
    if (found) return std::nullopt;
    found = i;
  }
  return found;
}

}  // namespace vidoduro
