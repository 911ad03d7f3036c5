/*
 * Tallies the contents of a settings document's tabs. It first gathers the ids of the shared tabs
 * that docks show, then walks the shared tabs, each dock's own tabs and the presets, and adds each
 * tab to one tally. Selection plays no part inside presets.
 */
#include "VidoDuro/Exchange/ImportReport.hpp"

#include <algorithm>
#include <optional>

#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {
namespace {

void count(ContentCount& into, const DockTab& tab) {
  into.tabs += 1;
  into.mainItems += static_cast<std::int64_t>(tab.layout.items.size());
  into.members += static_cast<std::int64_t>(tab.layout.memberCount());
}

// The selected tab when the set holds it, else the set's primary tab id (which may name none).
Uuid shownIn(const DockTabSet& set, const std::optional<Uuid>& selected) {
  if (selected && set.tab(*selected)) return *selected;
  return set.primaryTabID;
}

bool mirrors(const DockConfig& dock) { return dock.mirrorsSystemDock == true; }

}  // namespace

TabContentCounts DockSettings::contentCounts() const {
  const DockSettings& settings = *this;
  TabContentCounts out;
  // Ids may repeat when several docks show the same shared tab. The next loop runs over tabs, not
  // docks, so such a tab still counts once.
  std::vector<Uuid> shownShared;
  for (const DockConfig& dock : settings.docks)
    if (!mirrors(dock) && !dock.usesOwnItems)
      shownShared.push_back(shownIn(settings.sharedTabs, dock.selectedSharedTabID));
  for (const DockTab& tab : settings.sharedTabs.tabs) {
    const bool shown =
        std::find(shownShared.begin(), shownShared.end(), tab.id) != shownShared.end();
    count(shown ? out.active : out.dormant, tab);
  }
  for (const DockConfig& dock : settings.docks) {
    const DockTabSet* own = dock.ownTabs.set();
    if (!own) continue;
    // Stays empty for a dock that mirrors or shows the shared set. An empty optional equals no id,
    // so the dock's own tabs then all count as dormant.
    std::optional<Uuid> shown;
    if (!mirrors(dock) && dock.usesOwnItems) shown = shownIn(*own, dock.selectedOwnTabID);
    for (const DockTab& tab : own->tabs) count(shown == tab.id ? out.active : out.dormant, tab);
  }
  for (const DockPreset& preset : settings.presets) {
    for (const DockTab& tab : preset.content.sharedTabs.tabs) count(out.presets, tab);
    for (const DockConfig& dock : preset.content.docks)
      if (const DockTabSet* own = dock.ownTabs.set())
        for (const DockTab& tab : own->tabs) count(out.presets, tab);
  }
  return out;
}

}  // namespace vidoduro
