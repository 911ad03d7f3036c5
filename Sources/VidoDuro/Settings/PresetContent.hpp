#pragma once

#include <vector>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"

namespace vidoduro {

// The arrangement a preset stores: its docks and shared tab set. (The record grows to the
// document's global options the preset keeps as well; the tab model reads only these two.)
struct PresetContent {
  std::vector<DockConfig> docks;
  DockTabSet sharedTabs;

  bool operator==(const PresetContent&) const = default;
};

}  // namespace vidoduro
