/*
 * Copies a tab set under new identities, looks up its tabs, and moves it to and from JSON by
 * handing each tab to DockTab's own coding.
 */
#include "VidoDuro/Content/DockTabSet.hpp"

#include "VidoDuro/Support/JsonMembers.hpp"

namespace vidoduro {

DockTabSet DockTabSet::withFreshIDs() const {
  DockTabSet copy;
  // A placeholder that the loop replaces once it copies the primary tab; it stays when no tab
  // matches.
  copy.primaryTabID = Uuid::random();
  copy.tabs.reserve(tabs.size());
  for (const DockTab& tab : tabs) {
    DockTab fresh = tab;
    fresh.id = Uuid::random();
    fresh.contentRevision = 0;
    fresh.layout = tab.layout.withFreshIDs();
    // Compares the old id, because fresh already carries its new one.
    if (tab.id == primaryTabID) copy.primaryTabID = fresh.id;
    copy.tabs.push_back(std::move(fresh));
  }
  copy.id = Uuid::random();
  return copy;
}

// The pointer points into `tabs`, so adding or removing tabs, or destroying the set, can leave it
// dangling.
const DockTab* DockTabSet::tab(const Uuid& tabID) const {
  for (const DockTab& t : tabs) {
    if (t.id == tabID) return &t;
  }
  return nullptr;
}

DockTabSet DockTabSet::decode(const json::Decoder& in) {
  DockTabSet set;
  set.id = in.required<Uuid>("id");
  set.primaryTabID = in.required<Uuid>("primaryTabID");
  set.tabs = in.required<std::vector<DockTab>>("tabs");
  return set;
}

json::Value DockTabSet::encode() const {
  return json::treeOf(*this);
}

template <class Members>
void DockTabSet::encodeMembers(Members& out) const {
  out.reserve(3);
  out.add("id", json::encode(id));
  out.add("primaryTabID", json::encode(primaryTabID));
  out.list("tabs", tabs, [](const DockTab& tab, auto& m) { tab.encodeMembers(m); });
}

template void DockTabSet::encodeMembers(json::TreeMembers&) const;
template void DockTabSet::encodeMembers(json::StreamMembers&) const;

}  // namespace vidoduro
