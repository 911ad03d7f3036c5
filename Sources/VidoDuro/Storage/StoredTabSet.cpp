#include "VidoDuro/Storage/StoredTabSet.hpp"

#include "VidoDuro/Storage/StoredTab.hpp"

namespace vidoduro {

StoredTabSet StoredTabSet::decode(const json::Decoder& in) {
  DockTabSet set;
  set.id = in.required<Uuid>("id");
  set.primaryTabID = in.required<Uuid>("primaryTabID");
  const auto tabs = in.required<std::vector<StoredTab>>("tabs");
  set.tabs.reserve(tabs.size());
  for (const StoredTab& tab : tabs) set.tabs.push_back(tab.value);
  return StoredTabSet{std::move(set)};
}

}  // namespace vidoduro
