/*
 * Settles what a click or scroll on an app's icon does, from the arguments alone and with no state
 * kept between calls. `resolve` has no sandbox argument, so that limit reaches it only through the
 * action and `canControlWindows` the caller passes in.
 */
#include "VidoDuro/Windows/ClickPolicy.hpp"

namespace vidoduro::ClickPolicy {

AppClickResolution resolve(ActiveAppClickAction action, bool isRunning, bool isActive,
                           bool isHidden, bool canControlWindows,
                           std::optional<std::int64_t> openWindows,
                           std::optional<bool> hasOnScreenWindow) {
  if (!isRunning || !isActive || isHidden) return AppClickResolution::activate;
  // An absent count fails every threshold, so an unknown number of windows acts like too few.
  const auto knownAtLeast = [&](std::int64_t count) {
    return openWindows && *openWindows >= count;
  };
  switch (action) {
    case ActiveAppClickAction::activate:
      return AppClickResolution::activate;
    case ActiveAppClickAction::hide:
      // An optional equals false only when it holds false. An absent value therefore still hides,
      // whereas `!hasOnScreenWindow` would test for absence.
      return hasOnScreenWindow == false ? AppClickResolution::activate : AppClickResolution::hide;
    case ActiveAppClickAction::minimize:
      return canControlWindows && knownAtLeast(1) ? AppClickResolution::minimizeAll
                                                  : AppClickResolution::activate;
    case ActiveAppClickAction::cycleWindows:
      return canControlWindows && knownAtLeast(2) ? AppClickResolution::cycle
                                                  : AppClickResolution::activate;
  }
  // Reached only by a value that is none of the enumerators.
  return AppClickResolution::activate;
}

ActiveAppClickAction effective(ActiveAppClickAction action, bool sandboxed) {
  if (sandboxed &&
      (action == ActiveAppClickAction::minimize || action == ActiveAppClickAction::cycleWindows)) {
    return ActiveAppClickAction::activate;
  }
  return action;
}

IconScrollAction effective(IconScrollAction action, bool sandboxed) {
  if (sandboxed && action == IconScrollAction::cycleWindows) return IconScrollAction::none;
  return action;
}

}  // namespace vidoduro::ClickPolicy
