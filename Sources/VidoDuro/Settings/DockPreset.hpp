#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockItem.hpp"
#include "VidoDuro/Settings/PresetContent.hpp"

namespace vidoduro {

// One saved preset: the slot it is held in (1 to 3 in a valid document), its name, the display
// sets it is bound to, its stored arrangement and the tiles opened when it is loaded.
// Member-wise construction stores everything as given.
struct DockPreset {
  std::int64_t slot = 1;
  std::string name;
  std::vector<std::vector<std::string>> displaySets;  // each a canonical list of display keys
  PresetContent content;
  std::vector<DockItem> openOnLoad;

  bool operator==(const DockPreset&) const = default;
};

}  // namespace vidoduro
