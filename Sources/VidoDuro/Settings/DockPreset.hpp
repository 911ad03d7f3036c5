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

  // The most open-on-load targets one preset keeps.
  static constexpr std::size_t maxOpenOnLoad = 12;

  bool operator==(const DockPreset&) const = default;

  // The open-on-load targets worth keeping: apps, folders and files with a path and links in
  // their stored URL form, each target once (the first wins), at most 12, each rebuilt with only
  // its id, kind, cleaned name and target fields (a bookmark only up to 16384 bytes).
  static std::vector<DockItem> cleanedTargets(const std::vector<DockItem>& items);

  // "slot" (required), "name" (absent: empty), "displaySets" (absent: none), "content"
  // (required), "openOnLoad" (absent or unreadable: empty). Nothing read is cleaned.
  static DockPreset decode(const json::Decoder& in, bool ignoringWindowSettings);
  static DockPreset decode(const json::Decoder& in) { return decode(in, false); }
  // "openOnLoad" only when not empty.
  json::Value encode() const;
};

// A preset of a document written before the window settings existed: read with them ignored.
// Never written.
struct PreWindowDockPreset {
  DockPreset value;
  static PreWindowDockPreset decode(const json::Decoder& in) {
    return PreWindowDockPreset{DockPreset::decode(in, true)};
  }
};

}  // namespace vidoduro
