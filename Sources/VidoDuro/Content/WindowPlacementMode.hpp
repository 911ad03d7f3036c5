#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Where the dock places the windows it opens or moves (a document-wide option).
enum class WindowPlacementMode { system, clickedDisplay, mainDisplay, specificDisplay };

template <>
struct CaseNames<WindowPlacementMode> {
  static constexpr std::string_view typeName = "WindowPlacementMode";
  static constexpr std::array<std::string_view, 4> names{"system", "clickedDisplay", "mainDisplay",
                                                         "specificDisplay"};
};

}  // namespace vidoduro
