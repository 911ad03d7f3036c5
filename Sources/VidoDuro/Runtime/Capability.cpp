/*
 * Translates a capability into the set of helper operations it depends on. Capabilities built on
 * the window list name that operation beside their own, so windowPlacement yields windowList,
 * windowPlace and windowAction. An empty set means that the helper has no part in the capability,
 * not that it needs nothing and is ready.
 */
#include "VidoDuro/Runtime/Capability.hpp"

namespace vidoduro {

HelperOperationSet helperOperations(Capability capability) {
  using Op = HelperOperation;
  // There is no default label, so a compiler that checks enumeration switches can point out a
  // newly added capability that has no case here.
  switch (capability) {
    case Capability::systemDockControl:
      return {Op::systemDockRead, Op::systemDockHide, Op::systemDockRestore, Op::systemDockEdgeClamp};
    case Capability::badges: return {Op::badges};
    case Capability::windowList: return {Op::windowList, Op::windowAction};
    case Capability::windowPlacement: return {Op::windowList, Op::windowPlace, Op::windowAction};
    case Capability::windowAvoidance: return {Op::windowList, Op::windowAvoid};
    case Capability::quitOtherApps: return {Op::quitApp};
    case Capability::trash: return {Op::trashShow};
    case Capability::emptyTrash: return {Op::trashEmpty};
    case Capability::keyboardCommands: return {Op::keyCommand};
    case Capability::fullScreenMakeRoom: return {Op::windowList, Op::fullScreenMakeRoom};
    case Capability::windowPictures: return {Op::windowList, Op::windowPicture};
    case Capability::windowTracking: return {Op::windowList, Op::windowAction, Op::windowEvents};
    // Capabilities the helper cannot provide: the app alone decides them.
    case Capability::systemDockRead:
    case Capability::windowPresence:
    case Capability::itemsByPath:
    case Capability::globalShortcut:
    case Capability::keyboardNavigation:
    case Capability::loginItem:
    case Capability::systemDockRelocation:
    case Capability::pointerGuardTap:
    case Capability::pointerGuardWarp:
    case Capability::folderThumbnails:
    case Capability::dropIntoFolders:
    case Capability::dragOutOfPanels:
    case Capability::hideOtherApps:
      return {};
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; it counts
  // as not provided by the helper.
  return {};
}

}  // namespace vidoduro
