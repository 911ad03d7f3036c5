#pragma once

#include <vector>

#include "VidoDuro/Content/DockTab.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// An ordered group of tabs, one of which is the primary tab: the one a dock shows when it has no
// valid selection in this set. Neither the number of tabs nor the primary tab is checked here; the
// document validation does that.
struct DockTabSet {
  Uuid id;
  Uuid primaryTabID;
  std::vector<DockTab> tabs;

  bool operator==(const DockTabSet&) const = default;

  // A copy with a new id, every tab with a new id and revision 0, and every tile and member with a
  // new id. The primary tab is the copy of the tab it named; when it named none, a new id that
  // names no tab either. Names, colours, running-apps choices and tiles are kept.
  DockTabSet withFreshIDs() const;

  // The same set with every tab name cleaned and clipped (an empty name stays) and every tile
  // replaced by its withCleanValues(false). Ids, colours, choices and revisions stay.
  DockTabSet withCleanValues() const;

  // The tab with the id, or nullptr (the first one when ids repeat).
  const DockTab* tab(const Uuid& id) const;

  // Strict: "id", "primaryTabID" and "tabs" are required and every tab must read.
  static DockTabSet decode(const json::Decoder& in);
  json::Value encode() const;
  template <class Members>
  void encodeMembers(Members& out) const;
};

}  // namespace vidoduro
