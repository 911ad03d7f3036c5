#pragma once

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "VidoDuro/Protocol/HelperPermission.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// An operation a helper can offer, exchanged by its wire text (the case name) in the version
// handshake. The helper program offers all but windowAvoid and fullScreenMakeRoom.
enum class HelperOperation {
  systemDockRead,
  systemDockHide,
  systemDockRestore,
  systemDockEdgeClamp,
  windowList,
  windowAction,
  windowPlace,
  windowAvoid,
  fullScreenMakeRoom,
  windowPicture,
  mediaControl,
  badges,
  quitApp,
  trashShow,
  trashEmpty,
  keyCommand,
  displayBrightness,
  windowEvents,
  appMenuEntries,
  showAllWindows,
  relaunchFinder,
};

template <>
struct CaseNames<HelperOperation> {
  static constexpr std::string_view typeName = "HelperOperation";
  static constexpr std::array<std::string_view, 21> names{
      "systemDockRead", "systemDockHide",     "systemDockRestore", "systemDockEdgeClamp", "windowList",
      "windowAction",   "windowPlace",        "windowAvoid",       "fullScreenMakeRoom",  "windowPicture",
      "mediaControl",   "badges",             "quitApp",           "trashShow",           "trashEmpty",
      "keyCommand",     "displayBrightness",  "windowEvents",      "appMenuEntries",      "showAllWindows",
      "relaunchFinder"};
};

// A set of operations, ordered by declaration.
using HelperOperationSet = std::set<HelperOperation>;

// The helper permission an operation needs, or none.
constexpr std::optional<HelperPermission> requiredPermission(HelperOperation operation) {
  using Op = HelperOperation;
  switch (operation) {
    case Op::systemDockRead:
    case Op::systemDockRestore:
    case Op::mediaControl:
    case Op::quitApp:
    case Op::trashShow:
    case Op::trashEmpty:
    case Op::displayBrightness:
    case Op::relaunchFinder:
      return std::nullopt;
    case Op::windowPicture:
      return HelperPermission::screenRecording;
    case Op::systemDockHide:
    case Op::systemDockEdgeClamp:
    case Op::windowList:
    case Op::windowAction:
    case Op::windowPlace:
    case Op::windowAvoid:
    case Op::fullScreenMakeRoom:
    case Op::badges:
    case Op::keyCommand:
    case Op::windowEvents:
    case Op::appMenuEntries:
    case Op::showAllWindows:
      return HelperPermission::accessibility;
  }
  return std::nullopt;
}

}  // namespace vidoduro
