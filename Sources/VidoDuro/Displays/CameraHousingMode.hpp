#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// How top docks treat a display's camera housing: `show` centres the dock on the housing (the dock
// runs on both sides of it), `hide` keeps the dock to one side of it. Stored as "show" / "hide".
enum class CameraHousingMode { show, hide };

template <>
struct CaseNames<CameraHousingMode> {
  static constexpr std::string_view typeName = "CameraHousingMode";
  static constexpr std::array<std::string_view, 2> names{"show", "hide"};
};

}  // namespace vidoduro
