#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What a dock shows: its apps and items (`dock`, the same as no choice) or one tile per open
// window (`windows`, the window view).
enum class DockViewMode { dock, windows };

template <>
struct CaseNames<DockViewMode> {
  static constexpr std::string_view typeName = "DockViewMode";
  static constexpr std::array<std::string_view, 2> names{"dock", "windows"};
};

}  // namespace vidoduro
