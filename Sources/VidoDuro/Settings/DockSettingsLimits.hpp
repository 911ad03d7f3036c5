#pragma once

#include <cstdint>

namespace vidoduro {

// The document limits that every dock list and tile of the settings document keeps. List edits
// refuse what would break them; the document's validation and sanitizing enforce them on the whole.
struct DockSettingsLimits {
  static constexpr int maxItemsPerList = 300;             // tiles in one list
  static constexpr int maxGroupMembers = 64;              // members of one group
  static constexpr int maxGroupMembersPerList = 600;      // group members of one list together
  static constexpr std::int64_t maxNameLength = 200;      // UTF-8 bytes of a tile name
  static constexpr std::int64_t maxPathLength = 4096;     // UTF-8 bytes of a target path
  static constexpr std::int64_t maxBookmarkSize = 16384;  // bytes of bookmark data
};

}  // namespace vidoduro
