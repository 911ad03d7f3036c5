#pragma once

#include <cstdint>
#include <string>

#include "VidoDuro/Support/CodingPath.hpp"

namespace vidoduro {

// One audit entry of a read: what was found at a path and how many tiles it cost.
struct SettingsReadIssue {
  std::string path;
  std::string reason;
  std::int64_t droppedItems = 0;

  bool operator==(const SettingsReadIssue&) const = default;

  // The text form of a coding path: "docks[2].ownTabs.set.tabs[0].layout".
  // (C++ cannot name this "path" beside the member of that name.)
  static std::string pathText(const CodingPath& codingPath) {
    return vidoduro::pathText(codingPath);
  }
};

}  // namespace vidoduro
