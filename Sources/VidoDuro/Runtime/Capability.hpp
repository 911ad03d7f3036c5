#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Protocol/HelperOperation.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// One platform-dependent feature of the dock. Stored and exchanged by case name; the
// declaration order is the order of every capability table.
enum class Capability {
  systemDockRead,
  systemDockControl,
  badges,
  windowList,
  windowPresence,
  windowPlacement,
  windowAvoidance,
  quitOtherApps,
  trash,
  emptyTrash,
  itemsByPath,
  globalShortcut,
  keyboardNavigation,
  keyboardCommands,
  loginItem,
  fullScreenMakeRoom,
  windowPictures,
  systemDockRelocation,
  pointerGuardTap,
  pointerGuardWarp,
  folderThumbnails,
  dropIntoFolders,
  dragOutOfPanels,
  hideOtherApps,
  windowTracking,
};

template <>
struct CaseNames<Capability> {
  static constexpr std::string_view typeName = "Capability";
  static constexpr std::array<std::string_view, 25> names{
      "systemDockRead",     "systemDockControl",   "badges",          "windowList",       "windowPresence",
      "windowPlacement",    "windowAvoidance",     "quitOtherApps",   "trash",            "emptyTrash",
      "itemsByPath",        "globalShortcut",      "keyboardNavigation", "keyboardCommands", "loginItem",
      "fullScreenMakeRoom", "windowPictures",      "systemDockRelocation", "pointerGuardTap", "pointerGuardWarp",
      "folderThumbnails",   "dropIntoFolders",     "dragOutOfPanels", "hideOtherApps",    "windowTracking"};
};

// The helper operations a capability needs when the helper is to provide it; empty for a
// capability the helper cannot provide. The runtime counts the helper in only when every
// operation of the set is offered.
HelperOperationSet helperOperations(Capability capability);

}  // namespace vidoduro
