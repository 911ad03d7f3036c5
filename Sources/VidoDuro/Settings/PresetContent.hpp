#pragma once

#include <vector>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"

namespace vidoduro {

// The arrangement a preset stores: its docks and shared tab set, and the global size options its
// docks are written against. (The record grows to the rest of the document's global options the
// preset keeps as well.)
struct PresetContent {
  std::vector<DockConfig> docks;
  DockTabSet sharedTabs;
  // The preset's own global icon size (points) and magnification: a preset dock's older size keys
  // are projected against these, not against the document's current options.
  double iconSize = 52;
  bool magnification = true;

  bool operator==(const PresetContent&) const = default;
};

}  // namespace vidoduro
