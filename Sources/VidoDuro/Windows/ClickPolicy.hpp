#pragma once

#include <cstdint>
#include <optional>

#include "VidoDuro/Windows/ActiveAppClickAction.hpp"
#include "VidoDuro/Windows/AppClickResolution.hpp"
#include "VidoDuro/Windows/IconScrollAction.hpp"

namespace vidoduro::ClickPolicy {

// What a click on an app's icon does under the user's choice `action` for the frontmost app. Any
// click on an app that is not running, not active or hidden brings it forward. For the active,
// visible app: `hide` hides it unless it is known to have no window on screen; `minimize` needs
// window control and at least one known open window, `cycleWindows` window control and at least
// two; otherwise the click activates. `openWindows` and `hasOnScreenWindow` are absent when the
// caller cannot tell; a negative count counts as none open.
AppClickResolution resolve(ActiveAppClickAction action, bool isRunning, bool isActive,
                           bool isHidden, bool canControlWindows,
                           std::optional<std::int64_t> openWindows,
                           std::optional<bool> hasOnScreenWindow);

// The click action that applies when the dock runs `sandboxed`: a sandboxed dock cannot act on
// other apps' windows, so `minimize` and `cycleWindows` become `activate`. Unchanged otherwise.
ActiveAppClickAction effective(ActiveAppClickAction action, bool sandboxed);
// The scroll action that applies when the dock runs `sandboxed`: `cycleWindows` becomes `none`.
IconScrollAction effective(IconScrollAction action, bool sandboxed);

}  // namespace vidoduro::ClickPolicy
