// The tab operations of the settings document: walking every tab layout, finding one tab, and the
// all-or-nothing edits of one tab.
#include <algorithm>
#include <limits>
#include <new>
#include <numeric>
#include <utility>

#include "VidoDuro/Exchange/AppIconAssignmentError.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {

namespace {

// Rewrites the layouts of one arrangement in place, the shared tabs first and then each dock's own
// tabs in dock order. Docks without a set of their own are skipped.
void mapArrangementTabs(const ArrangementScope& scope, DockTabSet& shared,
                        std::vector<DockConfig>& docks,
                        const DockSettings::LayoutTransform& transform) {
  for (DockTab& tab : shared.tabs) tab.layout = transform(tab.layout, scope, shared.id, tab.id);
  for (DockConfig& dock : docks) {
    DockTabSet* own = dock.ownTabs.set();
    if (!own) continue;
    for (DockTab& tab : own->tabs) tab.layout = transform(tab.layout, scope, own->id, tab.id);
  }
}

}  // namespace

// Gives indices and leaves the presets where they are; presets with the same slot keep their
// document order. Slots 3, 1, 1 give the indices 1, 2, 0.
std::vector<std::size_t> DockSettings::presetOrder() const {
  std::vector<std::size_t> order(presets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return presets[a].slot < presets[b].slot; });
  return order;
}

// The one walk behind both reading and mapping layouts: the current arrangement first, then the
// presets by slot. Without includePresets the presets are still in the returned copy, just not
// transformed.
DockSettings DockSettings::traverseTabLayouts(bool includePresets,
                                              const LayoutTransform& transform) const {
  DockSettings copy = *this;
  mapArrangementTabs(ArrangementScope::current(), copy.sharedTabs, copy.docks, transform);
  if (includePresets) {
    for (const std::size_t i : presetOrder()) {
      PresetContent& content = copy.presets[i].content;
      mapArrangementTabs(ArrangementScope::preset(copy.presets[i].slot), content.sharedTabs,
                         content.docks, transform);
    }
  }
  return copy;
}

DockSettings DockSettings::mapTabLayouts(const LayoutTransform& transform) const {
  return traverseTabLayouts(true, transform);
}

// Reads by way of the mapping walk: the transform records each layout and hands it back unchanged,
// and the resulting copy of the document is thrown away. The records hold copies, so later edits
// do not affect them.
std::vector<TabLayoutRecord> DockSettings::tabLayouts(bool includePresets) const {
  std::vector<TabLayoutRecord> records;
  traverseTabLayouts(includePresets, [&](const DockLayout& layout, const ArrangementScope& scope,
                                         const Uuid& setID, const Uuid& tabID) {
    records.push_back(TabLayoutRecord{scope, setID, tabID, layout});
    return layout;
  });
  return records;
}

// Presets are included, so an icon used only by a preset still counts as referenced.
std::set<std::string> DockSettings::appIconReferences() const {
  std::set<std::string> ids;
  for (const TabLayoutRecord& record : tabLayouts(true)) {
    for (const DockItem& item : record.layout.allItems()) {
      if (item.iconAssetID) ids.insert(*item.iconAssetID);
    }
  }
  return ids;
}

// A given set replaces the document's own references instead of adding to them. An empty set
// therefore drops every asset, while nullopt keeps those the document uses.
void DockSettings::reclaimAppIconAssets(const std::optional<std::set<std::string>>& referencedBy) {
  const std::set<std::string> keep = referencedBy ? *referencedBy : appIconReferences();
  std::erase_if(appIconAssets, [&](const auto& entry) { return keep.count(entry.first) == 0; });
}

void DockSettings::setAppIcon(const std::optional<PreparedAppIconAsset>& asset, const Uuid& itemID,
                              const ContentContext& in) {
  using Case = AppIconAssignmentError::Case;
  // All steps work on a copy that replaces this document only at the end, so a stale context, a
  // missing item or a failed encoding leaves the document as it was. Going through updateLayout
  // also raises the tab's content revision, so the caller's context is stale after success.
  DockSettings copy = *this;
  copy.updateLayout(in, [&](DockLayout& layout) {
    const std::vector<DockItem> all = layout.allItems();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const DockItem& item) { return item.id == itemID; });
    if (found == all.end()) throw AppIconAssignmentError(Case::missingItem);
    if (found->kind != DockItemKind::app) throw AppIconAssignmentError(Case::notAnApp);
    // The same walk as allItems, so the item changed is the one found.
    bool changed = false;
    const auto assign = [&](DockItem& item) {
      // Stops at the first match, so if an id occurred twice only the first item would change, the
      // same one that find_if checked.
      if (changed || item.id != itemID) return;
      if (asset)
        item.iconAssetID = asset->id;
      else
        item.iconAssetID.reset();
      changed = true;
    };
    for (DockItem& item : layout.items) {
      assign(item);
      if (item.members) {
        for (DockItem& member : *item.members) assign(member);
      }
    }
  });
  // Runs after the edit so that the item's former icon goes if nothing else refers to it, and
  // before the insertion so that the new asset is added to the reduced collection.
  copy.reclaimAppIconAssets();
  if (asset) copy.appIconAssets = AppIconAssets::inserting(*asset, copy.appIconAssets);
  (void)SettingsStore::encode(copy);
  *this = std::move(copy);
}

// The stored text is validated again before it is decoded. An asset error or a lack of memory
// counts as having no icon, while other exceptions reach the caller.
std::optional<Bytes> DockSettings::appIconPNG(const DockItem& item) const {
  if (item.kind != DockItemKind::app || !item.iconAssetID) return std::nullopt;
  const auto stored = appIconAssets.find(*item.iconAssetID);
  if (stored == appIconAssets.end()) return std::nullopt;
  try {
    (void)AppIconAssets::validateImport({{stored->first, stored->second}}, {stored->first});
    return base64::decode(stored->second);
  } catch (const AppIconAssetError&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// ---- finding one tab

DockSettings::BoundTabLocation DockSettings::locateBoundTab(const ArrangementScope& arrangement,
                                                            const Uuid& setID,
                                                            const Uuid& tabID) const {
  // An empty presetIndex stands for the current arrangement and an empty dockIndex for the shared
  // set; boundSet and setBoundTab read the location the same way.
  BoundTabLocation location{};
  const DockTabSet* shared = &sharedTabs;
  const std::vector<DockConfig>* arrangementDocks = &docks;
  if (const auto slot = arrangement.slot()) {
    // Every preset is looked at, so that a slot held twice is reported instead of the first holder
    // being taken.
    std::vector<std::size_t> holders;
    for (std::size_t i = 0; i < presets.size(); ++i) {
      if (presets[i].slot == *slot) holders.push_back(i);
    }
    if (holders.empty()) throw TabError::missingSet();
    if (holders.size() > 1) throw TabError::invalidStructure("presets.slot");
    location.presetIndex = holders.front();
    shared = &presets[holders.front()].content.sharedTabs;
    arrangementDocks = &presets[holders.front()].content.docks;
  }
  // Pairs each set carrying the id with its dock index, or with none for the shared set. If the
  // shared set and dock 1 both carry it, there are two candidates and the lookup fails with
  // "sets.id".
  std::vector<std::pair<std::optional<std::size_t>, const DockTabSet*>> candidates;
  if (shared->id == setID) candidates.emplace_back(std::nullopt, shared);
  for (std::size_t d = 0; d < arrangementDocks->size(); ++d) {
    const DockTabSet* own = (*arrangementDocks)[d].ownTabs.set();
    if (own && own->id == setID) candidates.emplace_back(d, own);
  }
  if (candidates.empty()) throw TabError::missingSet();
  if (candidates.size() > 1) throw TabError::invalidStructure("sets.id");
  location.dockIndex = candidates.front().first;
  const DockTabSet& set = *candidates.front().second;
  std::optional<std::size_t> found;
  for (std::size_t t = 0; t < set.tabs.size(); ++t) {
    if (set.tabs[t].id != tabID) continue;
    // The loop goes on after a match to catch a second tab with the same id.
    if (found) throw TabError::invalidStructure("tabs.id");
    found = t;
  }
  if (!found) throw TabError::missingTab();
  location.tabIndex = *found;
  return location;
}

// The location must come from locateBoundTab on a document with the same presets, docks and tabs,
// since the indices and the dock's own set are used without further checks. The result refers into
// this document and copies nothing.
const DockTabSet& DockSettings::boundSet(const BoundTabLocation& at) const {
  const DockTabSet& shared =
      at.presetIndex ? presets[*at.presetIndex].content.sharedTabs : sharedTabs;
  const std::vector<DockConfig>& arrangementDocks =
      at.presetIndex ? presets[*at.presetIndex].content.docks : docks;
  return at.dockIndex ? *arrangementDocks[*at.dockIndex].ownTabs.set() : shared;
}

// Replaces the whole tab, id and revision included; checking the result is left to commitTabEdit.
void DockSettings::setBoundTab(DockTab tab, const BoundTabLocation& at) {
  DockTabSet& shared = at.presetIndex ? presets[*at.presetIndex].content.sharedTabs : sharedTabs;
  std::vector<DockConfig>& arrangementDocks =
      at.presetIndex ? presets[*at.presetIndex].content.docks : docks;
  DockTabSet& set = at.dockIndex ? *arrangementDocks[*at.dockIndex].ownTabs.set() : shared;
  set.tabs[at.tabIndex] = std::move(tab);
}

// Records the tab's content revision as it is now. A successful edit of that tab raises the
// revision, so a context serves for one edit and a new one has to be taken for the next.
ContentContext DockSettings::context(const Uuid& setID, const Uuid& tabID,
                                     const ArrangementScope& arrangement, const URL& storeURL,
                                     std::uint64_t arrangementGeneration) const {
  const BoundTabLocation at = locateBoundTab(arrangement, setID, tabID);
  return ContentContext{StoreIdentity{documentID, storeURL},
                        arrangement,
                        setID,
                        tabID,
                        boundSet(at).tabs[at.tabIndex].contentRevision,
                        arrangementGeneration};
}

DockSettings::BoundTabLocation DockSettings::resolveCurrent(const ContentContext& c) const {
  // Tested first, so that a context of another document reports wrongDocument and not a missing
  // set or tab. The store URL and the arrangement generation are not compared.
  if (c.store.documentID != documentID) throw TabError::wrongDocument();
  const BoundTabLocation at = locateBoundTab(c.arrangement, c.setID, c.tabID);
  if (boundSet(at).tabs[at.tabIndex].contentRevision != c.contentRevision)
    throw TabError::staleContent();
  return at;
}

DockLayout DockSettings::layout(const ContentContext& in) const {
  const BoundTabLocation at = resolveCurrent(in);
  return boundSet(at).tabs[at.tabIndex].layout;
}

// Counts only tabs of the same set as the bound one. With tabs of 4, 7 and 2 items and the second
// one bound, items is 6.
DockSettings::Usage DockSettings::usageOfOtherTabs(const ContentContext& in) const {
  const BoundTabLocation at = resolveCurrent(in);
  const DockTabSet& set = boundSet(at);
  Usage usage;
  for (std::size_t t = 0; t < set.tabs.size(); ++t) {
    if (t == at.tabIndex) continue;
    usage.items += static_cast<std::int64_t>(set.tabs[t].layout.items.size());
    usage.members += static_cast<std::int64_t>(set.tabs[t].layout.memberCount());
  }
  return usage;
}

// ---- editing one tab

void DockSettings::commitTabEdit(const ContentContext& in,
                                 const std::function<DockTab(const DockTab&)>& edit) {
  // Checks the document before the edit too, so that a fault it already had is reported before the
  // edit runs. The encoded value is discarded; the call only has to succeed.
  validateTabs();
  (void)SettingsStore::encode(*this);
  const BoundTabLocation at = resolveCurrent(in);
  const DockTab& current = boundSet(at).tabs[at.tabIndex];
  // Tested before the edit runs, so the increment below cannot pass maxRevision.
  if (current.contentRevision == DockTab::maxRevision) throw TabError::revisionOverflow();
  // The edit receives a reference into this document, and it is read again afterwards, so the edit
  // must return a new tab and leave the document alone.
  DockTab edited = edit(current);
  // Overrides whatever revision the edit returned: 7 becomes 8 even if the edit changed nothing.
  edited.contentRevision = current.contentRevision + 1;
  DockSettings copy = *this;
  // The location was found in this document but holds in the copy as well, because it consists of
  // indices. Nothing is assigned to this document until the copy has been validated and encoded.
  copy.setBoundTab(std::move(edited), at);
  copy.validateTabs();
  (void)SettingsStore::encode(copy);
  *this = std::move(copy);
}

// The body is given the layout alone, so it cannot touch the rest of the tab. An exception from it
// ends the edit with the document unchanged.
void DockSettings::updateLayout(const ContentContext& in,
                                const std::function<void(DockLayout&)>& body) {
  commitTabEdit(in, [&](const DockTab& current) {
    DockTab edited = current;
    body(edited.layout);
    edited.id = current.id;
    return edited;
  });
}

void DockSettings::updateTab(const ContentContext& in, const std::function<void(DockTab&)>& body) {
  commitTabEdit(in, [&](const DockTab& current) {
    DockTab edited = current;
    body(edited);
    // The body has the whole tab in hand, so a changed id or revision is refused here. Left to
    // commitTabEdit, a changed revision would be overwritten without notice.
    if (edited.id != current.id) throw TabError::invalidStructure("tab.id");
    if (edited.contentRevision != current.contentRevision)
      throw TabError::invalidStructure("tab.contentRevision");
    return edited;
  });
}

// Edits the tab a dock shows in the current arrangement, for callers that hold no context. The
// revision is read on the spot, so the edit applies to the tab as it is now, whatever the caller
// saw earlier.
void DockSettings::updateShownTab(const Uuid& ofDock,
                                  const std::function<void(DockLayout&)>& body) {
  if (!dock(ofDock)) throw TabError::missingDock();
  const auto shown = shownTab(ofDock);
  if (!shown) throw TabError::missingSet();
  const BoundTabLocation at =
      locateBoundTab(ArrangementScope::current(), shown->setID, shown->tabID);
  // The source URL and the generation of 0 only fill their fields, as resolveCurrent compares
  // neither.
  const ContentContext c{StoreIdentity{documentID, SettingsReader::unboundSource()},
                         ArrangementScope::current(),
                         shown->setID,
                         shown->tabID,
                         boundSet(at).tabs[at.tabIndex].contentRevision,
                         0};
  updateLayout(c, body);
}

}  // namespace vidoduro
