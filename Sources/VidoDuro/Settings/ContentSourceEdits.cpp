// What a dock shows (the shared tab set, its own, or the macOS Dock's items) and the switches
// between them. Switches are kept only when the document still stores.
#include <algorithm>
#include <string>
#include <utility>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro {

namespace {

constexpr std::string_view defaultOwnTabName = "General";

// A kept selection when it names a tab of the set; a stale one falls back to the primary tab id.
std::optional<Uuid> validSelection(const std::optional<Uuid>& selection, const DockTabSet& in) {
  // An absent selection stays absent; it is not turned into the primary tab.
  if (!selection || in.tab(*selection)) return selection;
  return in.primaryTabID;
}

// A new set around one new tab holding `list` (fresh item ids), named from `tabName`.
DockTabSet oneTabSet(const DockLayout& list, std::string_view tabName) {
  DockTab tab;
  tab.id = Uuid::random();
  tab.name = TextHygiene::clipped(TextHygiene::clean(tabName), DockSettings::maxNameLength);
  tab.runningApps = RunningAppsChoice::inherit;
  tab.contentRevision = 0;
  tab.layout = list.withFreshIDs();
  // Braced initialisers run from left to right, so tab.id is read as the primary tab id before the
  // tab is moved into the list.
  return DockTabSet{Uuid::random(), tab.id, {std::move(tab)}};
}

// An index, unlike a pointer, also fits a copy of the document, which is how makeOwnList uses it.
std::optional<std::size_t> indexOf(const std::vector<DockConfig>& docks, const Uuid& id) {
  for (std::size_t i = 0; i < docks.size(); ++i) {
    if (docks[i].id == id) return i;
  }
  return std::nullopt;
}

}  // namespace

// An unknown dock gives an empty layout.
DockLayout DockSettings::sharedSelectionLayout(const Uuid& forDock) const {
  const DockConfig* d = dock(forDock);
  return d ? activeLayout(sharedTabs, d->selectedSharedTabID) : DockLayout{};
}

bool DockSettings::isMirroringSystemDock(const Uuid& dockID) const {
  const DockConfig* d = dock(dockID);
  return d && d->mirrorsSystemDock == true;
}

std::vector<DockConfig> DockSettings::docksShowingSharedList() const {
  std::vector<DockConfig> out;
  for (const DockConfig& d : docks) {
    if (d.contentSource() == DockContentSource::shared) out.push_back(d);
  }
  return out;
}

// Action pads have no say. Two shared docks and a pad give mirrored; one shared and one own dock
// give no mode, and neither do docks that all mirror the macOS Dock, or a document without docks.
std::optional<DockMode> DockSettings::uniformMode() const {
  std::optional<DockContentSource> common;
  for (const DockConfig& d : docks) {
    if (d.isActionPad()) continue;
    if (common && *common != d.contentSource()) return std::nullopt;
    common = d.contentSource();
  }
  if (common == DockContentSource::shared) return DockMode::mirrored;
  if (common == DockContentSource::own) return DockMode::individual;
  return std::nullopt;
}

// Edits in place without testing that the result still stores, so callers run it inside
// commitWholeDocument. The index must be valid.
void DockSettings::applyContentSourceUnchecked(DockContentSource source, std::size_t at,
                                               const std::optional<DockLayout>& systemDock,
                                               std::string_view tabName) {
  DockConfig& d = docks[at];
  if (d.contentSource() == source || d.isActionPad()) return;
  switch (source) {
    case DockContentSource::macOSDock:
      // The own set and the choice between the sets stay, for switching back later.
      d.mirrorsSystemDock = true;
      return;
    case DockContentSource::shared:
      d.mirrorsSystemDock.reset();
      d.usesOwnItems = false;
      return;
    case DockContentSource::own:
      // An own set is built only once. Later switches bring back the existing one and ignore
      // systemDock and tabName. The mirror flag decides what the first set is made from, so it
      // must be read here, before it is reset below.
      if (!d.ownTabs.isInitialized()) {
        DockTabSet own = d.mirrorsSystemDock == true && systemDock ? oneTabSet(*systemDock, tabName)
                                                                   : sharedTabs.withFreshIDs();
        // The selection is checked while the set is still in hand, since the next line moves it
        // away.
        d.selectedOwnTabID = validSelection(d.selectedOwnTabID, own);
        d.ownTabs = OwnTabs::initialized(std::move(own));
      }
      d.mirrorsSystemDock.reset();
      d.usesOwnItems = true;
      return;
  }
}

// The edit runs on a copy and must work through its parameter, not through this object. Encoding
// serves only as a test and its result is dropped. Because the current document is tested first,
// one that does not store is not changed even by an edit that would mend it. Exceptions other than
// Error reach the caller, with the document untouched.
void DockSettings::commitWholeDocument(const std::function<void(DockSettings&)>& edit) {
  try {
    (void)SettingsStore::encode(*this);
    DockSettings copy = *this;
    edit(copy);
    (void)SettingsStore::encode(copy);
    *this = std::move(copy);
  } catch (const Error&) {
    // A document that does not store before or after the edit stays as it was.
  }
}

void DockSettings::setContentSource(DockContentSource source, const Uuid& forDock,
                                    const std::optional<DockLayout>& systemDock,
                                    std::string_view tabName) {
  commitWholeDocument([&](DockSettings& s) {
    if (const auto at = indexOf(s.docks, forDock))
      s.applyContentSourceUnchecked(source, *at, systemDock, tabName);
  });
}

// With no system dock layout to pass on, a first switch to own items copies the shared tabs, even
// for a dock that was mirroring.
void DockSettings::setUsesOwnItems(bool value, const Uuid& forDock) {
  setContentSource(value ? DockContentSource::own : DockContentSource::shared, forDock,
                   std::nullopt, defaultOwnTabName);
}

// All docks change in one commit: if the result does not store, none of them changes.
void DockSettings::setMode(DockMode mode) {
  const DockContentSource source =
      mode == DockMode::individual ? DockContentSource::own : DockContentSource::shared;
  commitWholeDocument([&](DockSettings& s) {
    for (std::size_t i = 0; i < s.docks.size(); ++i)
      s.applyContentSourceUnchecked(source, i, std::nullopt, defaultOwnTabName);
  });
}

// The dock keeps its own set and its content source; only the shared set is replaced, by a copy
// with fresh ids. Every dock's shared selection is therefore checked against the new set.
void DockSettings::adoptAsShared(const Uuid& dockID) {
  commitWholeDocument([&](DockSettings& s) {
    const DockConfig* d = s.dock(dockID);
    if (!d || !d->ownTabs.isInitialized()) return;
    s.sharedTabs = d->ownTabs.set()->withFreshIDs();
    for (DockConfig& each : s.docks)
      each.selectedSharedTabID = validSelection(each.selectedSharedTabID, s.sharedTabs);
  });
}

// Overwrites the dock's own set with a copy of the shared one, or creates it, but does not change
// which source the dock shows.
void DockSettings::resetToShared(const Uuid& dockID) {
  commitWholeDocument([&](DockSettings& s) {
    const auto at = indexOf(s.docks, dockID);
    if (!at) return;
    DockConfig& d = s.docks[*at];
    DockTabSet copy = s.sharedTabs.withFreshIDs();
    d.selectedOwnTabID = validSelection(d.selectedOwnTabID, copy);
    d.ownTabs = OwnTabs::initialized(std::move(copy));
  });
}

// Acts only on a mirroring dock. Unlike the commitWholeDocument edits, it lets errors through to
// the caller; the document is assigned last, so a failure leaves it as it was.
void DockSettings::makeOwnList(const DockLayout& from, const Uuid& forDock,
                               std::string_view tabName) {
  const auto at = indexOf(docks, forDock);
  if (!at || docks[*at].mirrorsSystemDock != true) return;
  DockSettings copy = *this;
  DockConfig& d = copy.docks[*at];
  if (!d.ownTabs.isInitialized()) {
    DockTabSet own = oneTabSet(from, tabName);
    d.selectedOwnTabID = validSelection(d.selectedOwnTabID, own);
    d.ownTabs = OwnTabs::initialized(std::move(own));
    d.mirrorsSystemDock.reset();
    d.usesOwnItems = true;
    copy.validateTabs();
    (void)SettingsStore::encode(copy);
    *this = std::move(copy);
    return;
  }
  const DockTabSet& own = *d.ownTabs.set();
  const auto tabID = shownTabID(own, d.selectedOwnTabID);
  if (!tabID)
    throw TabError::invalidStructure("docks[" + std::to_string(*at) + "].ownTabs.set.primaryTabID");
  const DockLayout list = from.withFreshIDs();
  // Names the set, the tab and the tab's content revision as they stand in the copy about to be
  // edited.
  const ContentContext context{StoreIdentity{copy.documentID, SettingsReader::unboundSource()},
                               ArrangementScope::current(),
                               own.id,
                               *tabID,
                               own.tab(*tabID)->contentRevision,
                               0};
  copy.updateLayout(context, [&](DockLayout& layout) { layout = list; });
  // Fetched again by index, so nothing depends on updateLayout leaving the earlier references
  // valid.
  DockConfig& edited = copy.docks[*at];
  edited.mirrorsSystemDock.reset();
  edited.usesOwnItems = true;
  (void)SettingsStore::encode(copy);
  *this = std::move(copy);
}

// Runs only while no dock mirrors, uses its own items or holds an own set. It prefers the bottom
// dock on the main display, then the first dock there, then the first dock of the document.
std::optional<Uuid> DockSettings::mirrorSystemDockInFirstDock(
    const std::optional<std::string>& mainDisplayUUID) {
  if (docks.empty()) return std::nullopt;
  const bool allShared = std::all_of(docks.begin(), docks.end(), [](const DockConfig& d) {
    return d.mirrorsSystemDock != true && !d.usesOwnItems && !d.ownTabs.isInitialized();
  });
  if (!allShared) return std::nullopt;
  const DockConfig* chosen = nullptr;
  if (mainDisplayUUID) {
    for (const DockConfig& d : docks) {
      if (!DisplayKeys::same(d.displayUUID, *mainDisplayUUID)) continue;
      if (d.edge == DockEdge::bottom) {
        chosen = &d;
        break;
      }
      // Remembers the first match but keeps looking, as a bottom dock further on still wins.
      if (!chosen) chosen = &d;
    }
  }
  // The id is copied because a successful setContentSource replaces the docks, after which chosen
  // would dangle.
  const Uuid id = chosen ? chosen->id : docks.front().id;
  setContentSource(DockContentSource::macOSDock, id, std::nullopt, defaultOwnTabName);
  // setContentSource does not report failure, so the outcome is read back; a rejected edit or an
  // action pad gives no id.
  return isMirroringSystemDock(id) ? std::optional<Uuid>(id) : std::nullopt;
}

}  // namespace vidoduro
