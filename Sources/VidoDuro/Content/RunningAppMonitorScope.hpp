#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Which running apps one dock lists: those of every display, or only those on the dock's own
// display. A new dock uses `allDisplays`; `dockDisplay` counts as a customised dock.
enum class RunningAppMonitorScope { allDisplays, dockDisplay };

template <>
struct CaseNames<RunningAppMonitorScope> {
  static constexpr std::string_view typeName = "RunningAppMonitorScope";
  static constexpr std::array<std::string_view, 2> names{"allDisplays", "dockDisplay"};
};

}  // namespace vidoduro
