/*
 * Decodes the tabs as StoredTab wrappers, so the stored-tab rules apply to each, then moves the
 * inner values into a plain DockTabSet in the same order.
 */
#include "VidoDuro/Storage/StoredTabSet.hpp"

#include <utility>

#include "VidoDuro/Storage/StoredTab.hpp"

namespace vidoduro {

StoredTabSet StoredTabSet::decode(const json::Decoder& in) {
  DockTabSet set;
  set.id = in.required<Uuid>("id");
  set.primaryTabID = in.required<Uuid>("primaryTabID");
  auto tabs = in.required<std::vector<StoredTab>>("tabs");
  set.tabs.reserve(tabs.size());
  for (StoredTab& tab : tabs) set.tabs.push_back(std::move(tab.value));
  return StoredTabSet{std::move(set)};
}

}  // namespace vidoduro
