#include "VidoDuro/Content/DockTabSet.hpp"

namespace vidoduro {

DockTabSet DockTabSet::withFreshIDs() const {
  DockTabSet copy;
  copy.primaryTabID = Uuid::random();
  copy.tabs.reserve(tabs.size());
  for (const DockTab& tab : tabs) {
    DockTab fresh = tab;
    fresh.id = Uuid::random();
    fresh.contentRevision = 0;
    fresh.layout = tab.layout.withFreshIDs();
    if (tab.id == primaryTabID) copy.primaryTabID = fresh.id;
    copy.tabs.push_back(std::move(fresh));
  }
  copy.id = Uuid::random();
  return copy;
}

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
  json::Value out = json::Value::object();
  out.set("id", json::encode(id));
  out.set("primaryTabID", json::encode(primaryTabID));
  out.set("tabs", json::encode(tabs));
  return out;
}

}  // namespace vidoduro
